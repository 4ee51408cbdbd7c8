#pragma once

// The document behind the editor: which file it came from, whether the editor still matches it,
// what the window's title says, when closing must ask first, and the recovery copy that keeps the
// work through a crash. Every decision lives here; a backend supplies the few platform pieces
// (dialogs, the window title, scripts in the page) through DocumentPlatform.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/recovery_store.h"

namespace jex_studio::shell {

// The message handler that the shell's document script posts to, in the private world.
inline constexpr std::string_view kDocumentHandlerName = "jexDocument";

// The script's report: the editor's text, first when the page has started (`started`), then
// whenever it changed and typing paused.
struct EditorReport {
    bool started = false;
    std::string text;
};
std::optional<EditorReport> read_editor_report(std::string_view message);

// "prog.c — JEX Studio — Quorvane", with "• " in front while modified; the product title alone
// without a file.
std::string document_window_title(std::string_view product_title, std::string_view path,
                                  bool modified);
std::string close_question(std::string_view path);

// Page scripts the host runs in its private world (see page_scripts/document_watch.js).
std::string restore_editor_script(std::string_view text, std::string_view log_line);
std::string log_line_script(std::string_view line);
// Clicks the page's own Load button, so that Open takes the very path Load takes.
std::string click_load_script();

enum class CloseChoice { Cancel, CloseWithoutSaving, Save };

class DocumentPlatform {
  public:
    virtual ~DocumentPlatform() = default;
    virtual void set_window_title(const std::string& title) = 0;
    // Runs `code` in the shell's private script world of the page; fire and forget.
    virtual void run_in_page(const std::string& code) = 0;
    // The editor's text right now; nothing when the page cannot answer.
    virtual std::optional<std::string> read_editor_text() = 0;
    // A save dialog starting at `current_path` (empty for a new program); nothing on Cancel.
    virtual std::optional<std::string> choose_save_path(const std::string& current_path) = 0;
    virtual void show_error(const std::string& message, const std::string& detail) = 0;
    // A question with Cancel and `accept`; true for `accept`.
    virtual bool confirm(const std::string& message, const std::string& detail,
                         const std::string& accept) = 0;
    virtual CloseChoice ask_before_close(const std::string& question) = 0;
};

class DocumentSession {
  public:
    using Clock = std::chrono::steady_clock;

    // `store` is absent when the state directory cannot be used; then nothing is recovered.
    DocumentSession(DocumentPlatform& platform, std::string product_title,
                    std::optional<RecoveryStore> store);

    // A message from the document script.
    void page_message(std::string_view message);
    // The page's file chooser returned `path` (Load, Open or a drop): remember it as the
    // document; the page itself reads it into the editor.
    void file_chosen(const std::string& path);

    // Save and Save As; true when the file was written.
    bool save();
    bool save_as();
    // Any way of closing the window asks this first; true when it may close now. A close
    // without unsaved work removes the recovery copy.
    bool may_close();

    // The page's process ended unexpectedly: true to reload it, false when it keeps failing
    // (three times within a minute) and the window should say so instead.
    bool page_crashed(Clock::time_point now);

    bool modified() const;
    const std::string& path() const { return path_; }
    // Where the recovery copy is, for the message when the page keeps failing.
    std::string recovery_location() const;

  private:
    bool save_to(const std::string& path);
    void remember_file(const std::string& path);
    void changed();

    DocumentPlatform& platform_;
    std::string product_title_;
    std::optional<RecoveryStore> store_;
    bool started_ = false;
    std::string editor_text_;
    std::string path_;
    // The text the editor matched when the file was last opened or saved (with no file: the text
    // it started with). Nothing when the file could not be read back.
    std::optional<std::string> saved_text_;
    // The file was not valid UTF-8 when opened: saving over it asks first.
    bool lossy_ = false;
    std::optional<RecoveryCopy> written_copy_;
    bool copy_failure_reported_ = false;
    std::deque<Clock::time_point> crashes_;
};

}  // namespace jex_studio::shell
