#pragma once

#include <string>
#include <utility>

namespace jex_studio {

// What every command answers: one success text or one error text. Nothing is thrown across the
// bridge; the shell resolves or rejects the page's promise with `text`.
struct Outcome {
    bool ok = false;
    std::string text;

    static Outcome success(std::string text) { return {true, std::move(text)}; }
    static Outcome error(std::string text) { return {false, std::move(text)}; }

    bool operator==(const Outcome&) const = default;
};

}  // namespace jex_studio
