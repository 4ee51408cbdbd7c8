// The document's Save and Save As, in order: the path (the document's, or the dialog's), the
// editor's text at that moment, the questions before writing, the write, and the editor told
// that what it handed over is now saved.

#include <utility>

#include "core/file_saving.h"
#include "shell/document/document_session.h"
#include "shell/document/document_texts.h"

namespace jex_studio::shell {

void DocumentSession::save() {
    run(save_flow(path().empty()));
}

void DocumentSession::save_as() {
    run(save_flow(true));
}

Flow<bool> DocumentSession::save_flow(bool choose_path) {
    std::string path = this->path();
    if (choose_path) {
        auto asked = chosen_save_path();
        const auto chosen = co_await asked;
        if (!chosen)
            co_return false;
        path = *chosen;
    }

    // What the editor holds now, not the last report, which may be up to a second old; asked
    // after the dialog, which the user may have taken a while to answer. Without the page's
    // answer nothing is written: the last report may lack what was typed since.
    const Editor editor = co_await read_editor();
    if (editor.unread) {
        page_.log(std::string(kWarningMark) + unread_save_title(path) + ": " +
                      unread_save_detail(*editor.unread),
                  "error");
        backend_.show_error(unread_save_title(path), unread_save_detail(*editor.unread));
        co_return false;
    }

    const std::vector<SaveQuestion> questions = save_questions(path);
    for (const SaveQuestion& question : questions) {
        if (!question.applies())
            continue;
        auto asked = confirmed(question);
        if (!co_await asked)
            co_return false;
    }

    const std::string text = document_.text();
    const core::TextFormat format = document_.file().format;
    if (auto error =
            core::save_file(path, core::file_bytes_of(text, format), recovery_.backup_folder())) {
        backend_.show_error(could_not_save_title(path), *error);
        co_return false;
    }
    // A new generation: whatever the page said before the save is about the text before it.
    generation_ = next_generation();
    set_file(FileBasis{path, core::file_stamp(path), format, false, text, true});
    show_bar(DiskBar::Hidden);
    auto asked = page_reply([this, read = editor.read](DocumentPage::Answer done) {
        page_.saved(read, generation_, std::move(done));
    });
    const PageReply told = co_await asked;
    if (told.report && current(*told.report))
        take_report(*told.report);
    changed();
    co_return true;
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

}  // namespace jex_studio::shell
