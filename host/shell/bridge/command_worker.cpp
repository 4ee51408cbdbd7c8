/*
 * Runs submitted commands one at a time on a single background thread fed by a mutex-guarded
 * queue. submit appends a call under the lock and wakes serve, which takes the front call and
 * releases the lock while the handler and the answer run. stop raises the stopping flag, takes the
 * waiting calls away, and waits up to its grace for serve to mark itself finished. The thread and
 * the object each hold a share of the Queue, so a detached thread keeps it alive.
 */
#include "shell/bridge/command_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace jex_studio::shell {

struct CommandWorker::Queue {
    struct Call {
        std::string command;
        CommandArgs args;
        Answer answer;
    };

    // Set before the thread starts and never changed after, so serve reads it without the lock.
    Handler handler;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Call> calls;
    bool stopping = false;
    // Written by serve as its last act under the lock; stop waits on it to decide between join and
    // detach.
    bool finished = false;
};

namespace {

Outcome answer_call(const CommandWorker::Handler& handler, const std::string& command,
                    const CommandArgs& args) {
    try {
        if (auto outcome = handler(command, args))
            return std::move(*outcome);
        // A handler that returns nothing still yields an answer, so every queued call that runs
        // settles its promise.
        return Outcome::error(not_found_text(command));
    } catch (const std::exception& error) {
        // The dispatcher does not throw; this keeps a broken handler from killing the thread
        // and leaving every later promise pending.
        return Outcome::error(error.what());
    }
}

}  // namespace

// Owns its share of the queue, so a detached thread never touches freed memory.
void CommandWorker::serve(std::shared_ptr<Queue> queue) {
    std::unique_lock held(queue->lock);
    for (;;) {
        // The predicate covers spurious wakeups and a notify that came before this wait began.
        queue->changed.wait(held, [&] { return queue->stopping || !queue->calls.empty(); });
        if (queue->stopping)
            break;
        auto call = std::move(queue->calls.front());
        queue->calls.pop_front();
        // The lock is released while the call runs, so submit and stop are never blocked by a slow
        // command.
        held.unlock();
        call.answer(answer_call(queue->handler, call.command, call.args));
        held.lock();
    }
    // finished is set under the lock, and notify_all wakes stop's wait_for.
    queue->finished = true;
    queue->changed.notify_all();
}

CommandWorker::CommandWorker(Handler handler) : queue_(std::make_shared<Queue>()) {
    queue_->handler = std::move(handler);
    thread_ = std::thread(serve, queue_);
}

CommandWorker::~CommandWorker() {
    // With zero grace, wait_for checks once and returns at once; a worker that has not yet set
    // finished is detached, and it ends on its own once it sees stopping.
    stop(std::chrono::milliseconds(0));
}

void CommandWorker::submit(std::string command, CommandArgs args, Answer answer) {
    {
        std::lock_guard held(queue_->lock);
        // A call submitted after stop is destroyed here without its answer ever running.
        if (queue_->stopping)
            return;
        queue_->calls.push_back({std::move(command), std::move(args), std::move(answer)});
    }
    queue_->changed.notify_one();
}

bool CommandWorker::stop(std::chrono::milliseconds grace) {
    // A second stop, or a stop from the destructor after an explicit one, returns true at once.
    if (!thread_.joinable())
        return true;
    std::deque<Queue::Call> dropped;
    bool finished = false;
    {
        std::unique_lock held(queue_->lock);
        queue_->stopping = true;
        // The dropped calls leave the queue under the lock but are destroyed when stop returns,
        // outside it, so their answers' captures are never released on the worker thread.
        dropped.swap(queue_->calls);
        queue_->changed.notify_all();
        finished = queue_->changed.wait_for(held, grace, [&] { return queue_->finished; });
    }
    if (finished) {
        thread_.join();
    } else {
        thread_.detach();
    }
    return finished;
}

}  // namespace jex_studio::shell
