#pragma once

#include <string>
#include <utility>

namespace jex_studio {

// What a command tells the page beside its answer, never inside it: the answer stays exactly the
// command's success or error text, and the page shows these with it.
struct AnswerNotes {
    // What a successful encoder run printed on standard error (its warnings), capped.
    std::string warnings;
    // The open document's name, which the page shows where a location names the scratch copy.
    std::string source_name;
    // One line of the studio's own for the log (a temporary folder that cannot be used).
    std::string notice;

    bool empty() const { return warnings.empty() && source_name.empty() && notice.empty(); }
    bool operator==(const AnswerNotes&) const = default;
};

// What every command answers: one success text or one error text. Nothing is thrown across the
// bridge; the shell resolves or rejects the page's promise with `text`.
struct Outcome {
    bool ok = false;
    std::string text;
    AnswerNotes notes;

    static Outcome success(std::string text) { return {true, std::move(text), {}}; }
    static Outcome error(std::string text) { return {false, std::move(text), {}}; }

    bool operator==(const Outcome&) const = default;
};

}  // namespace jex_studio
