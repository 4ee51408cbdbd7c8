// Opening a file, in order: the path (given, or the dialog's), the file read once here, the
// editor asked what it holds (and unsaved changes asked about), the file's text handed to the
// page, which must take it in time; only then is it the document.

#include <utility>

#include "shell/document_session.h"
#include "shell/document_texts.h"

namespace jex_studio::shell {

void DocumentSession::open(std::optional<std::string> path) {
    exclusively([this, path](Done done) { open_flow(path, std::move(done)); });
}

void DocumentSession::open_flow(std::optional<std::string> path, Done done) {
    if (path) {
        open_read(*path, std::move(done));
        return;
    }
    backend_.choose_file_to_open(dialog_folder(this->path(), working_folder_),
                                 alive([this, done](std::optional<std::string> chosen) {
                                     if (chosen)
                                         open_read(*chosen, done);
                                     else
                                         done();
                                 }));
}

void DocumentSession::open_read(const std::string& path, Done done) {
    // Read once, here: what the page shows and what Save compares with are the same bytes.
    auto bytes = std::make_shared<std::string>();
    core::FileStamp stamp;
    if (auto error = core::read_document_file(path, *bytes, &stamp)) {
        page_.log(could_not_line("open", path, *error), "error");
        done();
        return;
    }
    read_editor([this, path, bytes, stamp, done](Editor editor) {
        // A page that never started holds nothing of the user's.
        if (!document_.started())
            editor = Editor{std::nullopt, false};
        unless_unsaved(
            editor, open_question(this->path(), path), open_detail(path), std::string(kDontSave),
            [this, path, bytes, stamp, done] {
                std::string line = loaded_line(path, bytes->size());
                put_file(path, std::move(*bytes), stamp, {0, true, false, true, std::move(line)},
                         done);
            },
            done);
    });
}

void DocumentSession::put_file(const std::string& path, std::string bytes, core::FileStamp stamp,
                               DocumentPage::Put put, Done done) {
    FileBasis basis = basis_of_read(path, bytes, stamp);
    put.generation = next_generation();
    const std::uint64_t token = ++puts_;
    page_.put_text(
        *basis.saved_text, put, kOpenAnswerLimit, token,
        alive([this, basis, put, token, done](std::optional<PageReport> held,
                                              PageSilence silence) mutable {
            if (!held || held->generation != put.generation) {
                // The page did not say it took the text: the document stays as it was, and the
                // page puts the old text back should it finish later.
                page_.abandon(token);
                page_.log(not_opened_line(basis.path, silence_reason(silence, kOpenAnswerLimit)),
                          "error");
                done();
                return;
            }
            // The document is the file from here on: the page holds its text.
            generation_ = put.generation;
            basis.saved_text = held->text;
            const std::string opened = basis.path;
            const bool lossy = basis.lossy, mixed = basis.format.mixed;
            set_file(std::move(basis));
            take_report(*held);
            if (lossy)
                page_.log(lossy_opened_line(opened));
            if (mixed)
                page_.log(mixed_breaks_line(opened));
            show_bar(DiskBar::Hidden);
            changed();
            done();
        }));
}

}  // namespace jex_studio::shell
