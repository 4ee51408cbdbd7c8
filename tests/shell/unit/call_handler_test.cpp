/*
 * Drives CallHandler with a fake main loop, fake commands and a recording reply. A message is
 * either refused at once inside receive (malformed, not from the page's origin, or refused by the
 * ACL) or passed to the CommandWorker, whose answer arrives only when the test runs the posted
 * task through MainLoop. Later tests check that answers keep arrival order and that a closed view
 * or destroyed handler gets no reply and takes no call.
 */
#include "shell/bridge/call_handler.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace jex_studio::shell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Stands in for a backend's event loop: tasks posted from any thread run when the test thread,
// playing the main thread, calls run().
class MainLoop {
  public:
    // Tasks are posted from the worker thread, so the queue and counter are guarded and each post
    // wakes run_after.
    CallHandler::PostToMain poster() {
        return [this](std::function<void()> task) {
            std::lock_guard held(lock_);
            tasks_.push_back(std::move(task));
            ++posted_;
            changed_.notify_all();
        };
    }
    // Waits until `count` tasks have been posted in all, then runs those still queued.
    bool run_after(std::size_t count) {
        std::deque<std::function<void()>> ready;
        {
            std::unique_lock held(lock_);
            // Counts posts in all, so tasks already run by an earlier call still count; after ten
            // seconds it returns false so the test fails instead of hanging.
            if (!changed_.wait_for(held, 10s, [&] { return posted_ >= count; }))
                return false;
            // Tasks run after the lock is released, so a task that posts again does not deadlock
            // on lock_.
            ready.swap(tasks_);
        }
        for (auto& task : ready)
            task();
        return true;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    std::size_t posted_ = 0;
};

struct Answer {
    bool ok;
    std::string text;
    bool on_main_thread;
    // Defaults to null, the id an answer carries back when the call gave none.
    json id = nullptr;
    bool operator==(const Answer&) const = default;
};

// The answers in the order the replies were called.
struct Answers {
    std::vector<Answer> received;
    // Taken when Answers is built on the test thread, which plays the main thread.
    std::thread::id main = std::this_thread::get_id();

    CallHandler::Reply add() {
        return [this](const std::string& answer) {
            const json parsed = json::parse(answer);
            received.push_back({parsed.at("ok").get<bool>(), parsed.at("text").get<std::string>(),
                                std::this_thread::get_id() == main, parsed.at("id")});
        };
    }
};

// The program's commands, as far as these tests need them: "echo" answers its arguments, any
// other name is unknown. Records what reached it.
struct FakeCommands {
    std::mutex lock;
    std::vector<std::string> reached;

    CommandWorker::Handler handler() {
        return [this](std::string_view command, const CommandArgs& args) -> std::optional<Outcome> {
            {
                std::lock_guard held(lock);
                reached.emplace_back(command);
            }
            // Unknown names return nullopt, which comes back as "Command <name> not found"; Echo
            // is unknown since the match is case-sensitive.
            if (command != "echo")
                return std::nullopt;
            if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&args))
                return Outcome::success(std::string(bytes->begin(), bytes->end()));
            return Outcome::success(std::get<json>(args).dump());
        };
    }
};

TEST(CallHandler, AnswersEachCall) {
    struct Case {
        const char* message;
        bool from_page_origin;
        Answer answer;
        bool reaches_commands;
    };
    // Each case gives the expected answer and whether the call must reach the commands: malformed
    // and ACL-refused calls never do, while unknown names reach them before being answered not
    // found.
    const Case cases[] = {
        {"not json", true, {false, "malformed bridge call", true}, false},
        {R"({"args":{}})", true, {false, "malformed bridge call", true}, false},
        {R"({"command":"echo","bytes":[256]})",
         true,
         {false, "malformed bridge call", true},
         false},
        {R"({"command":"echo"})", false, {false, "Command echo not allowed by ACL", true}, false},
        {R"({"command":"shell.open"})",
         true,
         {false, "Command shell.open not allowed by ACL", true},
         false},
        {R"({"command":"nope"})", true, {false, "Command nope not found", true}, true},
        {R"({"command":"Echo"})", true, {false, "Command Echo not found", true}, true},
        {R"({"id":7,"command":"echo","args":{"input":"a\nb"}})",
         true,
         {true, R"({"input":"a\nb"})", true, 7},
         true},
        {R"({"command":"echo","bytes":[104,105]})", true, {true, "hi", true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        FakeCommands commands;
        MainLoop loop;
        CommandWorker worker(commands.handler());
        CallHandler calls(worker, loop.poster());
        Answers answers;

        calls.receive(c.message, c.from_page_origin, answers.add());
        // Refusals are answered at once; a call that went to the worker only through the loop.
        EXPECT_EQ(answers.received.size(), c.reaches_commands ? 0u : 1u);
        if (c.reaches_commands) {
            ASSERT_TRUE(loop.run_after(1));
        }
        EXPECT_EQ(answers.received, std::vector<Answer>{c.answer});
        // reached is only read after stop has returned within its second.
        EXPECT_TRUE(worker.stop(1s));
        EXPECT_EQ(commands.reached.size(), c.reaches_commands ? 1u : 0u);
    }
}

TEST(CallHandler, AnswersAcceptedCallsInOrderOfArrival) {
    FakeCommands commands;
    MainLoop loop;
    CommandWorker worker(commands.handler());
    CallHandler calls(worker, loop.poster());
    Answers answers;

    // The args are the bare numbers 0 to 19, and echoing dumps each one back, so the answer at
    // position i must read i.
    for (int i = 0; i < 20; ++i) {
        const std::string message = R"({"command":"echo","args":)" + std::to_string(i) + "}";
        calls.receive(message, true, answers.add());
    }
    ASSERT_TRUE(loop.run_after(20));
    ASSERT_EQ(answers.received.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(answers.received[std::size_t(i)].text, std::to_string(i));
}

// Holds a call on the worker until released, so the view can go away while it runs.
struct HeldCall {
    std::promise<void> started;
    std::promise<void> release;
    // A shared future lets the handler wait on the release without using up the promise's single
    // future.
    std::shared_future<void> released = release.get_future().share();

    CommandWorker::Handler handler() {
        return [this](std::string_view, const CommandArgs&) {
            // Signalling start lets the test close the view while the call is surely running on
            // the worker.
            started.set_value();
            released.wait();
            return std::optional(Outcome::success("late"));
        };
    }
};

// Records on which thread the backend's reply (a WebKit reference, in the real program) is
// released.
struct ReleaseWitness {
    std::thread::id* released_on;
    ~ReleaseWitness() { *released_on = std::this_thread::get_id(); }
};

TEST(CallHandler, DropsAnswersThatArriveAfterTheViewIsGone) {
    const std::thread::id main = std::this_thread::get_id();
    for (const bool destroy_handler : {false, true}) {
        SCOPED_TRACE(destroy_handler ? "handler destroyed" : "view closed");
        HeldCall held;
        MainLoop loop;
        CommandWorker worker(held.handler());
        auto calls = std::make_unique<CallHandler>(worker, loop.poster());
        bool replied = false;
        std::thread::id released_on;
        auto witness = std::make_shared<ReleaseWitness>(ReleaseWitness{&released_on});

        calls->receive(R"({"command":"slow"})", true,
                       [&replied, witness](const std::string&) { replied = true; });
        // Leaves the reply callback as the witness's only owner, so the witness is destroyed
        // wherever the handler lets go of that callback.
        witness.reset();
        held.started.get_future().wait();
        if (destroy_handler)
            calls.reset();
        else
            calls->view_closed();
        held.release.set_value();

        // The late result still comes through the loop; it must be dropped without a reply and the
        // callback released on the test thread.
        ASSERT_TRUE(loop.run_after(1));
        EXPECT_FALSE(replied);
        EXPECT_EQ(released_on, main);
        EXPECT_TRUE(worker.stop(1s));
    }
}

TEST(CallHandler, TakesNoCallOnceTheViewIsGone) {
    FakeCommands commands;
    MainLoop loop;
    CommandWorker worker(commands.handler());
    CallHandler calls(worker, loop.poster());
    Answers answers;
    // After view_closed a call is dropped silently: no answer, and nothing reaches the commands.
    calls.view_closed();
    calls.receive(R"({"command":"echo"})", true, answers.add());
    EXPECT_TRUE(worker.stop(1s));
    EXPECT_TRUE(commands.reached.empty());
    EXPECT_TRUE(answers.received.empty());
}

}  // namespace
}  // namespace jex_studio::shell
