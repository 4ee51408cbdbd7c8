#pragma once

// A document flow (Save, Open, Close, a reload) written as one sequence: a C++20 coroutine that
// awaits each answer where it needs it, a dialog's or the page's, so that the steps and the
// questions read in order in one place.
//
// Who owns what: a started flow owns itself and ends itself; a flow awaited by another runs as
// part of it and is owned by it. Every answer is awaited through Awaited: when the answer comes
// after the session is gone, or never comes (whoever held the callback dropped it), the whole
// chain of flows is destroyed from its top instead of resumed. So no step runs on a session that
// is gone, and no flow is left waiting forever.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace jex_studio::shell {

struct FlowPromiseBase {
    std::coroutine_handle<> awaiting;  // the flow that awaits this one, if any
    std::coroutine_handle<> top;       // the started flow at the top of the chain
};

template <typename T>
class Flow {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type : FlowPromiseBase {
        std::optional<T> result;
        std::function<void(T)> finished;  // a started flow's

        Flow get_return_object() { return Flow(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle flow) noexcept {
                auto& promise = flow.promise();
                if (promise.awaiting)
                    return promise.awaiting;
                // Started: it ends itself, then says so (which may start the next flow).
                auto finished = std::move(promise.finished);
                T result = std::move(*promise.result);
                flow.destroy();
                if (finished)
                    finished(std::move(result));
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void return_value(T value) { result = std::move(value); }
        void unhandled_exception() { std::terminate(); }
    };

    Flow(Flow&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Flow& operator=(Flow&&) = delete;
    Flow(const Flow&) = delete;
    ~Flow() {
        if (handle_)
            handle_.destroy();
    }

    // Runs the flow on its own; `finished` gets its result, unless the chain is destroyed.
    void start(std::function<void(T)> finished) && {
        const Handle flow = std::exchange(handle_, {});
        flow.promise().finished = std::move(finished);
        flow.promise().top = flow;
        flow.resume();
    }

    // Awaited by another flow: runs as its next step.
    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> awaiting) noexcept {
        handle_.promise().awaiting = awaiting;
        handle_.promise().top = awaiting.promise().top;
        return handle_;
    }
    T await_resume() { return std::move(*handle_.promise().result); }

  private:
    explicit Flow(Handle handle) : handle_(handle) {}
    Handle handle_;
};

// One answer a flow awaits: `ask(reply)` puts the question (shows the dialog, calls the page)
// and hands `reply` to whoever answers. The flow goes on only while `alive` exists, which is
// kept alive while it does.
template <typename T>
class Awaited {
  public:
    using Reply = std::function<void(T)>;
    using Ask = std::function<void(Reply)>;

    Awaited(std::weak_ptr<const void> alive, Ask ask)
        : alive_(std::move(alive)), ask_(std::move(ask)) {}

    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> flow) {
        auto waiting = std::make_shared<Waiting>(flow, flow.promise().top, alive_, &answer_);
        ask_([waiting](T answer) { waiting->answered(std::move(answer)); });
    }
    T await_resume() { return std::move(*answer_); }

  private:
    struct Waiting {
        std::coroutine_handle<> flow, top;
        std::weak_ptr<const void> alive;
        std::optional<T>* answer;
        bool settled = false;

        Waiting(std::coroutine_handle<> flow_, std::coroutine_handle<> top_,
                std::weak_ptr<const void> alive_, std::optional<T>* answer_)
            : flow(flow_), top(top_), alive(std::move(alive_)), answer(answer_) {}
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
        void answered(T value) {
            if (std::exchange(settled, true))
                return;
            const auto keep = alive.lock();
            if (!keep) {
                top.destroy();
                return;
            }
            *answer = std::move(value);
            flow.resume();
        }
        // Never answered: the chain ends here.
        ~Waiting() {
            if (!settled)
                top.destroy();
        }
    };

    std::weak_ptr<const void> alive_;
    Ask ask_;
    std::optional<T> answer_;
};

}  // namespace jex_studio::shell
