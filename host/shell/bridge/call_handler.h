#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/bridge/command_worker.h"

namespace jex_studio::shell {

// The host side of `hostBridge`, for any backend: reads a call, checks where it came from and
// whether the page may make it, hands it to the worker and encodes the answer. The backend only
// moves the message text in and the answer text out, and says how to get onto its main thread.
class CallHandler {
  public:
    // Receives the call's answer as the page's bridge takes it (see write_bridge_answer), to pass
    // on untouched. Called once,
    // on the backend's main thread; never called when the call is dropped.
    using Reply = std::function<void(const std::string& answer)>;
    // Runs `task` later on the backend's main thread, from any thread. A task that never runs
    // (the event loop has ended) must still be destroyed on the main thread or not at all.
    using PostToMain = std::function<void(std::function<void()> task)>;

    CallHandler(CommandWorker& worker, PostToMain post_to_main);
    ~CallHandler();
    CallHandler(const CallHandler&) = delete;
    CallHandler& operator=(const CallHandler&) = delete;

    // Handles one message from the page, on the main thread. `from_page_origin` tells whether the
    // window shows the page origin: the message channel cannot name the frame that sent it.
    // Malformed and refused calls are answered right here; the others once the worker is done.
    void receive(std::string_view message, bool from_page_origin, Reply reply);

    // The web view is gone: answers still on their way are dropped instead of delivered. Also
    // done by the destructor. Main thread only.
    void view_closed();

  private:
    struct Link {};
    CommandWorker& worker_;
    PostToMain post_to_main_;
    // Each pending answer holds a weak reference to this; once it is reset, they are dropped.
    // Checked and reset on the main thread only, so no answer is delivered after view_closed().
    std::shared_ptr<Link> link_;
};

}  // namespace jex_studio::shell
