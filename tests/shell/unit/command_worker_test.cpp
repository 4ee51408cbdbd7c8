/*
 * Tests of CommandWorker, which runs a handler on its own thread for each submitted command name
 * and its arguments, then passes the handler's Outcome to that submission's Answer callback.
 * Answers collects the callbacks under a mutex so the test thread can block until a given number
 * of them have arrived. The tests check four things: answers come back in submission order and
 * calls never overlap; a handler that returns no outcome produces a not-found error; arguments
 * reach the handler unchanged; and stop with a time limit drops queued calls while a hung call
 * still answers once it returns.
 */
#include "shell/bridge/command_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

namespace jex_studio::shell {
namespace {

using namespace std::chrono_literals;

// Collects answers from the worker thread.
struct Answers {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Outcome> received;

    // Each callback captures this, so the Answers must outlive the worker's last answer. Every
    // push wakes all waiters, which then recheck the count.
    CommandWorker::Answer add() {
        return [this](Outcome outcome) {
            std::lock_guard held(lock);
            received.push_back(std::move(outcome));
            changed.notify_all();
        };
    }
    std::vector<Outcome> wait_for(std::size_t count) {
        std::unique_lock held(lock);
        // Waits at most 10 s and then returns whatever has arrived, so a lost answer shows up as a
        // short vector instead of a hang. Callers check the size.
        changed.wait_for(held, 10s, [&] { return received.size() >= count; });
        return received;
    }
};

TEST(CommandWorker, AnswersInOrderOfArrivalOneAtATime) {
    // running counts the handler calls in progress; most_at_once keeps the peak. The peak stays 1
    // only if the worker never runs two calls at the same time.
    std::atomic<int> running{0}, most_at_once{0};
    CommandWorker worker([&](std::string_view command, const CommandArgs&) {
        const int now = ++running;
        most_at_once = std::max(most_at_once.load(), now);
        // Each "slow" call sleeps 50 ms, so the faster calls after it would answer first if the
        // worker ran calls in parallel or reordered their answers.
        std::this_thread::sleep_for(command == "slow" ? 50ms : 1ms);
        --running;
        return std::optional(Outcome::success(std::string(command)));
    });
    Answers answers;
    const std::vector<std::string> names = {"slow", "a", "b", "slow", "c"};
    for (const auto& name : names)
        worker.submit(name, nlohmann::json::object(), answers.add());

    const auto received = answers.wait_for(names.size());
    ASSERT_EQ(received.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(received[i], Outcome::success(names[i]));
    EXPECT_EQ(most_at_once, 1);
    // stop returns true here because the queue emptied within the 1 s limit.
    EXPECT_TRUE(worker.stop(1s));
}

TEST(CommandWorker, AnswersNotFoundForNamesTheHandlerDoesNotKnow) {
    CommandWorker worker(
        [](std::string_view, const CommandArgs&) { return std::optional<Outcome>(); });
    Answers answers;
    worker.submit("Transpile_code", nlohmann::json::object(), answers.add());
    // The handler's empty optional makes the worker answer with the error "Command <name> not
    // found".
    EXPECT_EQ(answers.wait_for(1).at(0), Outcome::error("Command Transpile_code not found"));
}

TEST(CommandWorker, PassesTheArgumentsThrough) {
    CommandWorker worker([](std::string_view, const CommandArgs& args) {
        // std::get throws if the arguments arrive as a different variant alternative. The byte
        // vector {1, 2, 3} therefore answers "3".
        const auto& bytes = std::get<std::vector<std::uint8_t>>(args);
        return std::optional(Outcome::success(std::to_string(bytes.size())));
    });
    Answers answers;
    worker.submit("x", std::vector<std::uint8_t>{1, 2, 3}, answers.add());
    EXPECT_EQ(answers.wait_for(1).at(0), Outcome::success("3"));
}

TEST(CommandWorker, StopDropsWaitingCallsAndLeavesAHungOneBehind) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    // started is fulfilled once the handler is running, so stop is called only while the first
    // call is blocked on released.
    CommandWorker worker([&, released](std::string_view, const CommandArgs&) {
        started.set_value();
        released.wait();
        return std::optional(Outcome::success("late"));
    });
    Answers answers;
    worker.submit("hung", nlohmann::json::object(), answers.add());
    worker.submit("waiting", nlohmann::json::object(), answers.add());
    started.get_future().wait();

    // The handler is still blocked after the 50 ms limit, so stop returns false.
    EXPECT_FALSE(worker.stop(50ms));
    worker.submit("after stop", nlohmann::json::object(), answers.add());
    // The blocked call is released only after stop, and its answer still arrives.
    release.set_value();
    // The hung call still answers once it returns; the waiting one and the late one never run.
    EXPECT_EQ(answers.wait_for(1), std::vector<Outcome>{Outcome::success("late")});
    // This pause gives a dropped call time to answer wrongly before the count is checked a second
    // time.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(answers.wait_for(1).size(), 1u);
}

}  // namespace
}  // namespace jex_studio::shell
