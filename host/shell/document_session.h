#pragma once

// The document's flows: what the page's reports mean, Save and Save As, the question before a
// close or an Open over unsaved changes, and what a change on disk does (reload at once, or the
// bar with its choices), each flow in a file of its own (document_session_save.cpp, _open.cpp,
// _disk.cpp). It owns the rooms it runs: the document (document.h), the page talk
// (document_page.h), the watcher (file_watch.h) and recovery (document_recovery.h); the backend
// only shows dialogs and sets the title. Nothing here waits: each step that needs an answer (a
// dialog, the page) goes on in a callback, so a backend with sheets runs the same flow.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/document_file.h"
#include "core/recovery_store.h"
#include "core/recovery_writer.h"
#include "shell/backend.h"
#include "shell/document.h"
#include "shell/document_page.h"
#include "shell/document_recovery.h"
#include "shell/file_watch.h"

namespace jex_studio::shell {

class DocumentSession : public std::enable_shared_from_this<DocumentSession> {
  public:
    // `working_folder`: where the file dialogs start while there is no document.
    DocumentSession(Backend& backend, PageQuestions& questions, std::string product_title,
                    RecoveryOpening store, std::string working_folder);

    // A message from the document script.
    void page_message(std::string_view message);

    // Open a file: `path`, or the one the open dialog gives. The file is read here, once, and
    // becomes the document when the page holds its text; unsaved changes are asked about first.
    void open(std::optional<std::string> path = std::nullopt);
    void save();
    void save_as();
    // Any way of closing the window asks this; the backend's quit() follows when it may close. A
    // close without unsaved work removes the recovery copy. Asked during another step, it
    // follows that step.
    void request_close();
    // The page keeps dying and will not be loaded again: a close keeps the copy.
    void page_given_up() { page_given_up_ = true; }

    // A line of the studio's own in the page's log.
    void log(const std::string& line, std::string_view kind = "info") { page_.log(line, kind); }

    // Looks at the file on disk now, as the watcher's timer does.
    void check_disk() { watch_.check(); }

    bool modified() const { return document_.modified(); }
    const std::string& path() const { return document_.path(); }
    const Document& document() const { return document_; }
    DiskBar bar() const { return bar_; }
    // Where the recovery copy is, for the message when the page keeps failing.
    std::string recovery_location() const { return recovery_.location(); }
    void flush_recovery_copy() { recovery_.flush(); }
    // A dialog or an answer of the page is awaited: other document steps wait for it to end.
    bool busy() const { return busy_; }

  private:
    using Then = std::function<void(bool)>;
    using Step = std::function<void(std::function<void()> done)>;

    // Runs `step` unless another is under way; `step` calls the function it is given when done.
    void exclusively(Step step);
    void step_done();
    void first_start(std::string text);
    // Asks the page for the editor's text; `then(reason)`: nothing when it answered, else why not.
    void read_editor(std::function<void(std::optional<std::string>)> then);
    void take_report(const PageReport& report);
    void save_flow(bool choose_path, Then then);
    void write_to(const std::string& path, Then then);
    void check_permission(const std::string& path, Then then);
    void write_now(const std::string& path, Then then);
    void close_flow(std::function<void()> done);
    void finish_close(bool keep_copy);
    void open_flow(std::optional<std::string> path, std::function<void()> done);
    void open_read(const std::string& path, std::function<void()> done);
    // Puts a file's bytes into the editor as a fresh document; it becomes the document when the
    // page holds them.
    void put_file(const std::string& path, std::string bytes, core::FileStamp stamp,
                  const std::string& line, std::function<void()> done);
    void disk_changed(DiskChange change);
    void bar_choice(const std::string& choice);
    void reload(bool automatically, std::function<void()> done);
    void show_bar(DiskBar bar);
    void set_file(FileBasis basis);
    void changed();

    Backend& backend_;
    DocumentPage page_;
    std::string product_title_;
    std::string working_folder_;
    Document document_;
    DocumentRecovery recovery_;
    FileWatch watch_;
    DiskBar bar_ = DiskBar::Hidden;
    bool page_given_up_ = false;
    bool busy_ = false;
    bool close_waiting_ = false;
    std::optional<DiskChange> disk_waiting_;
    std::size_t repaired_logged_ = 0;
    std::uint64_t puts_ = 0;
};

}  // namespace jex_studio::shell
