#pragma once

// Asking the page, for every backend: a question is answered exactly once, by the page's answer
// or by the time limit, whichever comes first; never before ask() returns; and with nothing once
// the view is gone. The backend only calls the function and hands back what it returned.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/backend.h"

namespace jex_studio::shell {

// Why the page gave no text.
enum class PageSilence {
    TimedOut,  // no answer within the limit: the page is busy, or its process has stopped
    NoText,    // it answered something other than a text, or the script failed
    NoPage,    // the view is gone
};

// "the page did not answer within 3 s (it is busy, or its process has stopped)", …
std::string silence_reason(PageSilence silence, std::chrono::milliseconds limit);

struct PageAnswer {
    std::optional<std::string> text;
    PageSilence silence = PageSilence::NoText;  // when there is no text
};

class PageQuestions {
  public:
    using Done = std::function<void(PageAnswer)>;

    explicit PageQuestions(Backend& backend);
    ~PageQuestions();
    PageQuestions(const PageQuestions&) = delete;
    PageQuestions& operator=(const PageQuestions&) = delete;

    // Calls `body` in the private world with `message` as its data (Backend::call_in_page).
    void ask(const std::string& body, const std::string& message, std::chrono::milliseconds limit,
             Done done);
    // The same without waiting for anything.
    void tell(const std::string& body, const std::string& message);
    // Answers every open question with nothing; every later one too.
    void view_closed();

  private:
    struct Open {
        Done done;
        Backend::TimerId timer = 0;
    };
    struct State {
        Backend& backend;
        std::map<std::uint64_t, Open> open;
        std::uint64_t next = 1;
        std::uint64_t asking = 0;  // the question whose ask() has not returned yet
        bool view_gone = false;
        explicit State(Backend& backend_) : backend(backend_) {}
        void finish(std::uint64_t id, PageAnswer answer);
    };
    std::shared_ptr<State> state_;
};

}  // namespace jex_studio::shell
