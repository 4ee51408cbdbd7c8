/*
 * Each ask() gets an id and an entry in the shared State's `open` map, which holds the callback
 * and a timeout timer. Whichever of the page's reply, the timer or view_closed reaches finish()
 * first runs the callback and erases the entry. Any later arrival finds no entry and does nothing.
 * Callbacks hold only a weak_ptr to State, so any that fire after destruction are dropped.
 */
#include "shell/document/page_questions.h"

namespace jex_studio::shell {

std::string silence_reason(PageSilence silence, std::chrono::milliseconds limit) {
    switch (silence) {
        case PageSilence::TimedOut: {
            // Rounds up to whole seconds: 2500 ms gives 3 s and 1000 ms gives 1 s.
            const auto seconds = (limit.count() + 999) / 1000;
            return "the page did not answer within " + std::to_string(seconds) +
                   " s (it is busy, or its process has stopped)";
        }
        case PageSilence::NoText:
            return "the page gave no text";
        case PageSilence::NoPage:
            return "the page is gone";
    }
    return {};
}

PageQuestions::PageQuestions(Backend& backend) : state_(std::make_shared<State>(backend)) {}

// Cancels the timers. Open callbacks are dropped without being called.
PageQuestions::~PageQuestions() {
    for (auto& [id, open] : state_->open)
        if (open.timer != 0)
            state_->backend.cancel_timer(open.timer);
    state_->open.clear();
}

void PageQuestions::State::finish(std::uint64_t id, PageAnswer answer) {
    auto found = open.find(id);
    if (found == open.end())
        return;  // answered already: a late answer or a second one
    // Reached when finish() runs inside ask(), either because the view is gone or because the
    // backend replied before returning. The answer is posted to the main loop instead of being
    // called at once.
    if (id == asking) {
        // Never before ask() returns: the caller's state is settled first.
        backend.post_to_main([done = std::move(found->second.done),
                              answer = std::move(answer)]() mutable { done(std::move(answer)); });
        if (found->second.timer != 0)
            backend.cancel_timer(found->second.timer);
        open.erase(found);
        return;
    }
    // Moved out and erased before the call, so `done` may ask again without touching this entry.
    Done done = std::move(found->second.done);
    if (found->second.timer != 0)
        backend.cancel_timer(found->second.timer);
    open.erase(found);
    done(std::move(answer));
}

void PageQuestions::ask(const std::string& body, const std::string& message,
                        std::chrono::milliseconds limit, Done done) {
    const std::uint64_t id = state_->next++;
    state_->open.emplace(id, Open{std::move(done), 0});
    state_->asking = id;
    std::weak_ptr<State> weak = state_;
    // Still answered through finish() while asking == id, so the caller gets NoPage on the main
    // loop after ask() returns.
    if (state_->view_gone) {
        state_->finish(id, PageAnswer{std::nullopt, PageSilence::NoPage});
        state_->asking = 0;
        return;
    }
    // Started before call_in_page, so a reply that comes back before call_in_page returns finds
    // the timer and cancels it.
    state_->open[id].timer = state_->backend.start_timer(limit, [weak, id] {
        auto state = weak.lock();
        if (!state)
            return;
        if (auto found = state->open.find(id); found != state->open.end())
            found->second.timer = 0;  // it has run
        state->finish(id, PageAnswer{std::nullopt, PageSilence::TimedOut});
    });
    state_->backend.call_in_page(body, message, [weak, id](std::optional<std::string> text) {
        if (auto state = weak.lock())
            state->finish(id, PageAnswer{std::move(text), PageSilence::NoText});
    });
    state_->asking = 0;
}

void PageQuestions::tell(const std::string& body, const std::string& message) {
    if (!state_->view_gone)
        state_->backend.call_in_page(body, message, [](std::optional<std::string>) {});
}

void PageQuestions::view_closed() {
    state_->view_gone = true;
    // The ids are copied first because finish() erases entries from `open`.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, open] : state_->open)
        ids.push_back(id);
    for (const auto id : ids)
        state_->finish(id, PageAnswer{std::nullopt, PageSilence::NoPage});
}

}  // namespace jex_studio::shell
