#pragma once

// The one seam between the portable shell and a toolkit: the Backend that a toolkit implements
// (gtk/ here, one object), and the ShellEvents through which it tells the portable shell what
// happened. The backend decides nothing: it shows what it is told and reports what the user and
// the web engine did. Every method runs on the main thread, except post_to_main().

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/commands/menu_model.h"
#include "shell/commands/shortcuts.h"
#include "shell/window/application_context.h"
#include "shell/window/window_icon.h"

namespace jex_studio::shell {

struct BackendOptions {
    bool automation = false;  // let a WebDriver client drive the window
};

enum class SaveChoice { Cancel, Discard, Save };

// What the backend reports, on the main thread.
class ShellEvents {
  public:
    using CallReply = std::function<void(const std::string& answer)>;

    virtual ~ShellEvents() = default;
    // A call of the page's bridge: its text, and whether the window shows the page origin (the
    // message channel cannot name the frame that sent it). `reply` takes the answer's text.
    virtual void page_call(std::string_view message, bool from_page_origin, CallReply reply) = 0;
    // A message of the shell's document script.
    virtual void document_message(std::string_view message) = 0;
    // The page's process ended; `crashed` when not on purpose.
    virtual void page_process_ended(bool crashed) = 0;
    // The web view is gone: nothing more reaches the page.
    virtual void view_closed() = 0;
    virtual void menu_action(const std::string& command) = 0;
    // The page asked for a file (its Load button); the backend cancelled its own chooser.
    virtual void page_asks_for_file() = 0;
    // A file from another program was dropped on the window.
    virtual void file_dropped(const std::string& path) = 0;
    // The title bar's close, or the page's window.close().
    virtual void close_requested() = 0;
    // SIGTERM, SIGINT or SIGHUP (the terminal closed) from outside.
    virtual void terminate_requested() = 0;
};

// One object per toolkit.
class Backend {
  public:
    template <typename T>
    using Reply = std::function<void(T)>;

    virtual ~Backend() = default;

    // Decodes a PNG into RGBA pixels with the toolkit's image library; nothing when the data is
    // no image. Thread-safe: start-up calls it while building the context.
    virtual std::optional<WindowIcon> decode_icon(std::span<const std::uint8_t> png) const = 0;
    // Where the recovery copies live.
    virtual std::string state_directory() const = 0;

    // Opens the display, creates the web context, the web view (the page's bridge script in the
    // page's world, the relay and `context.shell_scripts` in the private world, then
    // `context.editor_scripts` in the page's world, and `context.style_sheets`) and the window
    // with the menu of default_menu_bar(), loads the start page, and runs the event loop until
    // quit(). The reason when nothing could be built.
    virtual std::optional<std::string> run(const ApplicationContext& context,
                                           const BackendOptions& options, ShellEvents& events) = 0;
    // Ends the event loop.
    virtual void quit() = 0;
    // Runs `task` later on the main thread, from any thread. A task that never runs (the loop
    // has ended) is destroyed on the main thread or not at all.
    virtual void post_to_main(std::function<void()> task) = 0;

    // Runs `task` on the main thread once `delay` has passed, unless cancelled first; never
    // before returning. The id is never 0.
    using TimerId = std::uint64_t;
    virtual TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    virtual void cancel_timer(TimerId id) = 0;

    // The page. Scripts run in the shell's private world, which shares the page's DOM.
    virtual void run_in_page(const std::string& code) = 0;
    // Calls a function whose body is `body` in the private world, its one parameter `message`
    // bound to the string `message` as data (never read as script). `done` gets the function's
    // result, awaited when it is a promise, when that is a string; nothing when it is something
    // else, the function threw or the page is gone. The backend keeps no time: a page that never
    // finishes may never answer (PageQuestions, page_questions.h, keeps the time and the
    // answer-once rule).
    virtual void call_in_page(const std::string& body, const std::string& message,
                              Reply<std::optional<std::string>> done) = 0;
    // Undo, Redo, Cut, Copy, Paste or Select All, as the web engine does it where the focus is.
    virtual void execute_editing_command(const std::string& command) = 0;
    virtual void reload_page() = 0;
    // Replaces the page with a plain message.
    virtual void show_page_failure(const std::string& text) = 0;

    // The window.
    virtual void set_window_title(const std::string& title) = 0;
    virtual void toggle_fullscreen() = 0;
    virtual void minimize() = 0;
    virtual void toggle_maximized() = 0;
    virtual void show_about() = 0;
    virtual void show_shortcuts(const std::vector<ShortcutGroup>& groups) = 0;

    // Native dialogs, modal over the window; each returns at once and answers through `done`.
    // File choosers answer nothing on Cancel. Both start in `folder`; Save proposes the file
    // `name` there.
    virtual void choose_file_to_open(const std::string& folder,
                                     Reply<std::optional<std::string>> done) = 0;
    virtual void choose_save_path(const std::string& folder, const std::string& name,
                                  Reply<std::optional<std::string>> done) = 0;
    virtual void show_error(const std::string& message, const std::string& detail) = 0;
    // A question with Cancel and `accept`; true for `accept`.
    virtual void confirm(const std::string& message, const std::string& detail,
                         const std::string& accept, Reply<bool> done) = 0;
    // "Save changes …?" with Cancel, `discard` ("Close Without Saving", "Don't Save") and Save.
    virtual void ask_to_save(const std::string& question, const std::string& detail,
                             const std::string& discard, Reply<SaveChoice> done) = 0;
};

// The backend the program is linked with.
std::unique_ptr<Backend> make_backend();

}  // namespace jex_studio::shell
