#pragma once

// The document's flows: Save and Save As, Close, Open, a change on disk with Reload and the
// bar, and the restore at the first start, each a sequence in one file (document_session_save.cpp,
// _open.cpp, _disk.cpp; close and restore here). Each flow asks the editor what it holds before
// it acts on the text, and takes what the page says only under the document's generation. It
// owns the rooms it runs: the document (document.h), the page talk (document_page.h), the
// watcher (file_watch.h) and recovery (document_recovery.h); the backend only shows dialogs and
// sets the title. Nothing here waits: each step that needs an answer (a dialog, the page) goes on
// in a callback that runs only while the session exists (alive()), so a backend with sheets runs
// the same flow. One flow at a time: a close asked for meanwhile runs after it, and so does a
// change on disk, unless it was seen on a file the document no longer is.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    bool modified() const { return document_.modified(); }
    const std::string& path() const { return document_.path(); }
    // Where the recovery copy is, for the message when the page keeps failing.
    std::string recovery_location() const { return recovery_.location(); }
    // Waits until the recovery copy holds the latest unsaved text (or is gone with none).
    void flush_recovery_copy() { recovery_.flush(); }

  private:
    using Then = std::function<void(bool)>;
    using Done = std::function<void()>;
    // What the editor held when it was asked, or why it could not say.
    struct Editor {
        std::optional<std::string> unread;  // the reason, when it did not answer
        bool modified = true;               // unknown counts as unsaved
        std::uint64_t read = 0;             // names the text for a later "saved"
    };
    // A question before a save: asked when `applies`, the save goes on only on a yes.
    struct SaveQuestion {
        std::function<bool()> applies;
        std::string message, detail, accept;
    };

    // Wraps a continuation so that it runs only while the session exists.
    template <typename Step>
    auto alive(Step step) {
        return [self = weak_from_this(), step = std::move(step)](auto&&... args) mutable {
            if (auto session = self.lock())
                step(std::forward<decltype(args)>(args)...);
        };
    }
    // Runs `step` unless another is under way; `step` calls the function it is given when done.
    void exclusively(std::function<void(Done)> step);
    void step_done();

    // The page and the generation.
    void first_start(std::string text);
    void page_restarted();
    bool current(const PageReport& report) const { return report.generation == generation_; }
    void take_report(const PageReport& report);
    // Asks the page for what the editor holds now; every decision on the text starts here.
    void read_editor(std::function<void(Editor)> then);

    // Close.
    void close_flow(Done done);
    void finish_close(bool keep_copy);

    // Save and Save As.
    void save_flow(bool choose_path, Then then);
    void save_to(const std::string& path, Then then);
    std::vector<SaveQuestion> save_questions(const std::string& path) const;
    void ask_in_turn(std::vector<SaveQuestion> questions, std::function<void(bool)> then);
    void write_now(const std::string& path, std::uint64_t read, Then then);
    // Saves over unsaved changes when the user says so, then `go`; nothing on Cancel.
    void unless_unsaved(const Editor& editor, std::string question, std::string detail,
                        std::string discard, Done go, Done cancelled);

    // Open.
    void open_flow(std::optional<std::string> path, Done done);
    void open_read(const std::string& path, Done done);
    // Puts a file's bytes into the editor; it becomes the document when the page holds them.
    void put_file(const std::string& path, std::string bytes, core::FileStamp stamp,
                  DocumentPage::Put put, Done done);

    // Changes on disk.
    void disk_changed(DiskChange change);
    void file_gone(DiskChange change);
    void reload_flow(bool automatically, Done done);
    void bar_choice(const std::string& choice);
    void show_bar(DiskBar bar);

    void set_file(FileBasis basis);
    void changed();
    std::uint64_t next_generation() { return ++generations_; }

    Backend& backend_;
    DocumentPage page_;
    std::string product_title_;
    std::string working_folder_;
    Document document_;
    DocumentRecovery recovery_;
    FileWatch watch_;
    DiskBar bar_ = DiskBar::Hidden;
    std::string bar_text_;
    bool page_given_up_ = false;
    bool busy_ = false;
    bool close_waiting_ = false;
    std::optional<DiskChange> disk_waiting_;
    std::size_t repaired_logged_ = 0;
    std::uint64_t puts_ = 0;
    // The document the page holds now, and the last number given out (never given twice, so an
    // abandoned put's number is never taken for the document's).
    std::uint64_t generation_ = 0;
    std::uint64_t generations_ = 0;
};

}  // namespace jex_studio::shell
