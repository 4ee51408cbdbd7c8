#pragma once

// The document's flows: Save and Save As, Close, Open, a change on disk with Reload and the
// bar, and the restore at the first start, each a sequence in one file (document_session_save.cpp,
// _open.cpp, _disk.cpp; close and restore here). Each flow asks the editor what it holds before
// it acts on the text, and takes what the page says only under the document's generation. It
// owns the rooms it runs: the document (document.h), the page talk (document_page.h), the
// watcher (file_watch.h) and recovery (document_recovery.h); the backend only shows dialogs and
// sets the title. Nothing here blocks: each flow is a coroutine (document_flow.h) that awaits
// its answers (a dialog's, the page's) and goes on only while the session exists, so a backend
// with sheets runs the same flow. One flow at a time: a close asked for meanwhile runs after it,
// and so does a change on disk, unless it was seen on a file the document no longer is.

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
#include "shell/document/document.h"
#include "shell/document/document_flow.h"
#include "shell/document/document_page.h"
#include "shell/document/document_recovery.h"
#include "shell/document/file_watch.h"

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
    // The page has reported the editor's first text (a recovery copy put back, say).
    bool started() const { return document_.started(); }
    const std::string& path() const { return document_.path(); }
    // Where the recovery copy is, for the message when the page keeps failing.
    std::string recovery_location() const { return recovery_.location(); }
    // Waits until the recovery copy holds the latest unsaved text (or is gone with none).
    void flush_recovery_copy() { recovery_.flush(); }

  private:
    // What the editor held when it was asked, or why it could not say.
    struct Editor {
        std::optional<std::string> unread;  // the reason, when it did not answer
        bool modified = true;               // unknown counts as unsaved
        std::uint64_t read = 0;             // names the text for a later "saved"
    };
    // The page's answer to a call: the report, or why there is none.
    struct PageReply {
        std::optional<PageReport> report;
        PageSilence silence = PageSilence::NoText;
    };
    // The question over unsaved changes before an action that would drop them.
    struct UnsavedQuestion {
        std::string question, detail, discard;
    };
    // A question before a save: asked when `applies`, the save goes on only on a yes.
    struct SaveQuestion {
        std::function<bool()> applies;
        std::string message, detail, accept;
    };
    // Held by the flow under way: once it ends, however it ends, the next may start.
    class Turn {
      public:
        explicit Turn(std::weak_ptr<DocumentSession> session) : session_(std::move(session)) {}
        Turn(Turn&& other) noexcept : session_(std::exchange(other.session_, {})) {}
        Turn(const Turn&) = delete;
        ~Turn();

      private:
        std::weak_ptr<DocumentSession> session_;
    };

    // One flow at a time: `flow` runs unless another is under way.
    void run(Flow<bool> flow);
    static Flow<bool> in_turn(Turn turn, Flow<bool> flow);
    void step_done();

    // The answers a flow awaits. (GCC 12 destroys some temporaries of a co_await expression
    // twice: each is made into a named local first, and a flow's arguments are named values.)
    template <typename T>
    Awaited<T> answer(typename Awaited<T>::Ask ask) {
        return Awaited<T>(weak_from_this(), std::move(ask));
    }
    Awaited<PageReply> page_reply(std::function<void(DocumentPage::Answer)> call);
    Awaited<SaveChoice> save_choice(const UnsavedQuestion& question);
    Awaited<bool> confirmed(const SaveQuestion& question);
    Awaited<std::optional<std::string>> chosen_save_path();
    Awaited<std::optional<std::string>> chosen_file_to_open();

    // The page and the generation.
    void first_start(std::string text);
    void page_restarted();
    bool current(const PageReport& report) const { return report.generation == generation_; }
    void take_report(const PageReport& report);
    // Asks the page for what the editor holds now; every decision on the text starts here.
    Flow<Editor> read_editor();

    // The flows, each in order in one place.
    Flow<bool> close_flow();
    Flow<bool> save_flow(bool choose_path);
    Flow<bool> open_flow(std::optional<std::string> path);
    Flow<bool> reload_flow(bool automatically);
    // Unsaved (or unknown) text asks Save, Discard or Cancel: true when the action may go on.
    Flow<bool> unsaved_settled(const Editor& editor, const UnsavedQuestion& question);
    // Puts a file's bytes (taken) into the editor; it becomes the document when the page holds
    // them.
    Flow<bool> put_file(const std::string& path, std::string& bytes, const core::FileStamp& stamp,
                        const DocumentPage::Put& put);

    std::vector<SaveQuestion> save_questions(const std::string& path) const;
    void finish_close(bool keep_copy);
    void disk_changed(DiskChange change);
    void file_gone(const DiskChange& change);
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
