// The document's Save and Save As, in order: the path (the document's, or the dialog's), the
// editor's text at that moment, the questions before writing, the write, and the editor told
// that what it handed over is now saved.

#include <utility>

#include "core/file_saving.h"
#include "shell/document_session.h"
#include "shell/document_texts.h"

namespace jex_studio::shell {

void DocumentSession::save() {
    exclusively([this](Done done) { save_flow(path().empty(), [done](bool) { done(); }); });
}

void DocumentSession::save_as() {
    exclusively([this](Done done) { save_flow(true, [done](bool) { done(); }); });
}

void DocumentSession::save_flow(bool choose_path, Then then) {
    if (!choose_path) {
        save_to(path(), std::move(then));
        return;
    }
    backend_.choose_save_path(dialog_folder(path(), working_folder_), proposed_file_name(path()),
                              alive([this, then](std::optional<std::string> chosen) {
                                  if (chosen)
                                      save_to(*chosen, then);
                                  else
                                      then(false);
                              }));
}

// What the editor holds now, not the last report, which may be up to a second old; asked after
// the dialog, which the user may have taken a while to answer. Without the page's answer nothing
// is written: the last report may lack what was typed since.
void DocumentSession::save_to(const std::string& path, Then then) {
    read_editor([this, path, then](Editor editor) {
        if (editor.unread) {
            page_.log(std::string(kWarningMark) + unread_save_title(path) + ": " +
                          unread_save_detail(*editor.unread),
                      "error");
            backend_.show_error(unread_save_title(path), unread_save_detail(*editor.unread));
            then(false);
            return;
        }
        ask_in_turn(save_questions(path), [this, path, then, read = editor.read](bool go_on) {
            if (go_on)
                write_now(path, read, then);
            else
                then(false);
        });
    });
}

// The questions before writing over `path`, in the order they are asked.
std::vector<DocumentSession::SaveQuestion> DocumentSession::save_questions(
    const std::string& path) const {
    const FileBasis& file = document_.file();
    const bool same_file = path == file.path;
    return {
        {[same_file, &file] { return same_file && file.lossy; }, lossy_save_question(path),
         std::string(kLossySaveDetail), std::string(kSaveButton)},
        // Another program's change: the stamp moved and the text is not what it was (a new
        // mode, link or attribute alone changes no text).
        {[same_file, &file, path] {
             const auto now = core::file_stamp(path);
             if (!same_file || !file.stamp || !now || *now == *file.stamp)
                 return false;
             std::string bytes;
             return core::read_document_file(path, bytes) || !same_text_on_disk(file, bytes);
         },
         changed_save_question(path), std::string(kChangedSaveDetail), std::string(kSaveAnyway)},
        {[path] { return core::save_needs_permission(path).has_value(); },
         core::save_needs_permission(path).value_or("") + " Save over it?",
         std::string(kReadOnlySaveDetail), std::string(kSaveAnyway)},
    };
}

// Asks each question that applies, in turn; `then(true)` once every one was answered yes.
void DocumentSession::ask_in_turn(std::vector<SaveQuestion> questions,
                                  std::function<void(bool)> then) {
    auto next = questions.begin();
    while (next != questions.end() && !next->applies())
        ++next;
    if (next == questions.end()) {
        then(true);
        return;
    }
    const SaveQuestion question = *next;
    questions.erase(questions.begin(), next + 1);
    backend_.confirm(question.message, question.detail, question.accept,
                     alive([this, questions = std::move(questions), then](bool yes) mutable {
                         if (yes)
                             ask_in_turn(std::move(questions), then);
                         else
                             then(false);
                     }));
}

void DocumentSession::write_now(const std::string& path, std::uint64_t read, Then then) {
    const std::string text = document_.text();
    const core::TextFormat format = document_.file().format;
    if (auto error = core::write_file_atomically(path, core::file_bytes_of(text, format), {},
                                                 recovery_.backup_folder())) {
        backend_.show_error(could_not_save_title(path), *error);
        then(false);
        return;
    }
    // A new generation: whatever the page said before the save is about the text before it.
    generation_ = next_generation();
    set_file(FileBasis{path, core::file_stamp(path), format, false, text, true});
    show_bar(DiskBar::Hidden);
    page_.saved(read, generation_, alive([this, then](std::optional<PageReport> held, PageSilence) {
                    if (held && current(*held))
                        take_report(*held);
                    changed();
                    then(true);
                }));
}

}  // namespace jex_studio::shell
