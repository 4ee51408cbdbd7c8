// Opening a file, in order: the path (given, or the dialog's), the file read once here, the
// editor asked what it holds (and unsaved changes asked about), the file's text handed to the
// page, which must take it in time; only then is it the document.

#include <utility>

#include "shell/document/document_session.h"
#include "shell/document/document_texts.h"

namespace jex_studio::shell {

void DocumentSession::open(std::optional<std::string> path) {
    run(open_flow(std::move(path)));
}

Flow<bool> DocumentSession::open_flow(std::optional<std::string> path) {
    if (!path) {
        auto asked = chosen_file_to_open();
        path = co_await asked;
        if (!path)
            co_return false;
    }

    // Read once, here: what the page shows and what Save compares with are the same bytes.
    std::string bytes;
    core::FileStamp stamp;
    if (auto error = core::read_document_file(*path, bytes, &stamp)) {
        page_.log(could_not_line("open", *path, *error), "error");
        co_return false;
    }

    Editor editor = co_await read_editor();
    if (!document_.started())
        editor = Editor{std::nullopt, false};  // a page that never started holds nothing of ours
    const UnsavedQuestion question{open_question(this->path(), *path), open_detail(*path),
                                   std::string(kDontSave)};
    if (!co_await unsaved_settled(editor, question))
        co_return false;

    const DocumentPage::Put put{0, true, false, true, loaded_line(*path, bytes.size())};
    co_return co_await put_file(*path, bytes, stamp, put);
}

Flow<bool> DocumentSession::put_file(const std::string& path, std::string& bytes,
                                     const core::FileStamp& stamp, const DocumentPage::Put& put) {
    FileBasis basis = basis_of_read(path, bytes, stamp);
    bytes.clear();
    bytes.shrink_to_fit();  // the page holds the text from here on
    DocumentPage::Put numbered = put;
    numbered.generation = next_generation();
    const std::uint64_t token = ++puts_;
    auto asked = page_reply([this, &basis, &numbered, token](DocumentPage::Answer done) {
        page_.put_text(*basis.saved_text, numbered, kOpenAnswerLimit, token, std::move(done));
    });
    const PageReply held = co_await asked;
    if (!held.report || held.report->generation != numbered.generation) {
        // The page did not say it took the text: the document stays as it was, and the page
        // puts the old text back should it finish later.
        page_.abandon(token);
        page_.log(not_opened_line(path, silence_reason(held.silence, kOpenAnswerLimit)), "error");
        co_return false;
    }

    // The document is the file from here on: the page holds its text.
    generation_ = numbered.generation;
    basis.saved_text = held.report->text;
    const bool lossy = basis.lossy, mixed = basis.format.mixed;
    set_file(std::move(basis));
    take_report(*held.report);
    if (lossy)
        page_.log(lossy_opened_line(path));
    if (mixed)
        page_.log(mixed_breaks_line(path));
    show_bar(DiskBar::Hidden);
    changed();
    co_return true;
}

}  // namespace jex_studio::shell
