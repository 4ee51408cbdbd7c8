#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/dispatcher.h"
#include "core/outcome.h"

namespace jex_studio::shell {

// Runs page calls on one thread of its own, strictly one at a time and in order of arrival, so
// an outside program that takes long (or hangs) never freezes the window.
class CommandWorker {
  public:
    // Answers a call, or nothing when it does not know the name.
    using Handler = std::function<std::optional<Outcome>(std::string_view, const CommandArgs&)>;
    // Receives the call's one answer, on the worker thread.
    using Answer = std::function<void(Outcome)>;

    explicit CommandWorker(Handler handler);
    ~CommandWorker();
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    // Queues a call. Calls made after stop() are dropped unanswered.
    void submit(std::string command, CommandArgs args, Answer answer);

    // Drops the calls still waiting and waits up to `grace` for the running one. Returns false,
    // leaving the thread detached, when the running call has not finished by then.
    bool stop(std::chrono::milliseconds grace);

  private:
    struct Queue;
    static void serve(std::shared_ptr<Queue> queue);

    std::shared_ptr<Queue> queue_;
    std::thread thread_;
};

}  // namespace jex_studio::shell
