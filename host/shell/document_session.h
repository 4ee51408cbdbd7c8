#pragma once

// The document behind the editor: which file it came from, whether the editor still matches it,
// what the window's title says, when closing or opening another file must ask first, and the
// recovery copy that keeps the work through a crash. Every decision lives here; the backend
// only shows dialogs, sets the title and runs scripts in the page. Nothing here waits: each step
// that needs an answer (a dialog, the page's text) goes on in a callback, so a backend with
// sheets or with asynchronous dialogs runs the same flow.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/document_file.h"
#include "core/recovery_store.h"
#include "core/recovery_writer.h"
#include "shell/backend.h"

namespace jex_studio::shell {

// The document's file code lives in the core.
using core::detect_text_format;
using core::display_name;
using core::editor_text_of;
using core::file_bytes_of;
using core::file_stamp;
using core::FileStamp;
using core::is_valid_utf8;
using core::read_document_file;
using core::RecoveryCopy;
using core::RecoveryStore;
using core::RecoveryWriter;
using core::TextFormat;
using core::write_file_atomically;

// The message handler that the shell's document script posts to, in the private world.
inline constexpr std::string_view kDocumentHandlerName = "jexDocument";

// How long the host waits for the page to hand over the editor's text (a page busy in a long
// script answers late), and for the page to take a file's text on Open.
inline constexpr std::chrono::milliseconds kPageAnswerLimit{3000};

// The script's report: the editor's text, first when the page has started (`started`), then
// whenever it changed and typing paused. The message is the kind, a line feed, then the text
// itself: no encoding to undo for a text of many megabytes.
struct EditorReport {
    bool started = false;
    std::string text;
};
std::optional<EditorReport> read_editor_report(std::string_view message);

// "prog.c — JEX Studio — Quorvane" for a file, the product title alone without one; "• " in
// front while closing would ask first.
std::string document_window_title(std::string_view product_title, std::string_view path,
                                  bool modified);
std::string close_question(std::string_view path);
std::string open_question(std::string_view path, std::string_view other);

// Page scripts the host runs in its private world (see page_scripts/document_watch.js).
std::string restore_editor_script(std::string_view text, std::string_view log_line);
std::string log_line_script(std::string_view line, std::string_view kind = "info");
// Puts a file's text into the editor as the start of its undo history, logs it as Load does,
// and answers the text the editor then holds.
std::string open_in_editor_script(std::string_view text, std::string_view name,
                                  std::size_t byte_size);
// Answers the editor's text.
std::string editor_text_script();

class DocumentSession : public std::enable_shared_from_this<DocumentSession> {
  public:
    using Clock = std::chrono::steady_clock;

    // `store` is absent when the state directory cannot be used; then nothing is recovered.
    DocumentSession(Backend& backend, std::string product_title,
                    std::optional<RecoveryStore> store);

    // A message from the document script.
    void page_message(std::string_view message);

    // Open a file: `path`, or the one the open dialog gives. The file is read here, once, and
    // becomes the document when the page holds its text; unsaved changes are asked about first.
    void open(std::optional<std::string> path = std::nullopt);
    void save();
    void save_as();
    // Any way of closing the window asks this; the backend's quit() follows when it may close. A
    // close without unsaved work removes the recovery copy.
    void request_close();

    // The page's process ended unexpectedly: true to reload it, false when it keeps failing
    // (three times within a minute) and the window should say so instead.
    bool page_crashed(Clock::time_point now);

    bool modified() const;
    const std::string& path() const { return path_; }
    // Where the recovery copy is, for the message when the page keeps failing.
    std::string recovery_location() const;
    // Waits until the recovery copy holds the latest text handed to it.
    void flush_recovery_copy();
    // A dialog or an answer of the page is awaited: other document steps wait for it to end.
    bool busy() const { return busy_; }

  private:
    using Then = std::function<void(bool)>;

    // Runs `step` unless another is under way; `step` calls the function it is given when done.
    void exclusively(std::function<void(std::function<void()>)> step);
    // Asks the page for the editor's text; `then(true)` when it answered, `then(false)` when the
    // last report has to do.
    void read_editor(std::function<void(bool)> then);
    void save_flow(bool choose_path, Then then);
    void write_to(const std::string& path, Then then);
    void write_now(const std::string& path, Then then);
    void close_flow(std::function<void()> done);
    void open_flow(std::optional<std::string> path, std::function<void()> done);
    void open_read(const std::string& path, std::function<void()> done);
    void hand_to_page(const std::string& path, std::string bytes, FileStamp stamp,
                      std::function<void()> done);
    void remember_file(const std::string& path);
    void changed();
    void finish_close(bool keep_copy);

    Backend& backend_;
    std::string product_title_;
    std::unique_ptr<RecoveryWriter> copies_;
    bool started_ = false;
    // The page keeps dying: the window says the text is kept, so a close keeps the copy.
    bool page_failed_ = false;
    bool busy_ = false;
    std::string editor_text_;
    std::string path_;
    // The text the editor matched when the file was last opened or saved (with no file: the text
    // it started with). Nothing when the file could not be read back.
    std::optional<std::string> saved_text_;
    // How the file writes its line breaks and whether it starts with a byte order mark: kept.
    TextFormat format_;
    // The file as it was opened or last saved, to notice another program's change.
    std::optional<FileStamp> stamp_;
    // The file was not valid UTF-8 when opened: saving over it asks first.
    bool lossy_ = false;
    std::deque<Clock::time_point> crashes_;
};

}  // namespace jex_studio::shell
