// Opening a file: the question over unsaved changes, the file read once here and handed to the
// page, which must take it in time.

#include "shell/document_session.h"

#include <utility>

#include "shell/document_texts.h"

namespace jex_studio::shell {

void DocumentSession::open(std::optional<std::string> path) {
    exclusively([this, path](auto done) { open_flow(path, done); });
}

void DocumentSession::open_flow(std::optional<std::string> path, std::function<void()> done) {
    if (path) {
        open_read(*path, done);
        return;
    }
    backend_.choose_file_to_open(
        dialog_folder(this->path(), working_folder_),
        [self = weak_from_this(), done](std::optional<std::string> chosen) {
            auto session = self.lock();
            if (session && chosen)
                session->open_read(*chosen, done);
            else
                done();
        });
}

void DocumentSession::open_read(const std::string& path, std::function<void()> done) {
    // Read once, here: what the page shows and what Save compares with are the same bytes.
    auto bytes = std::make_shared<std::string>();
    core::FileStamp stamp;
    if (auto error = core::read_document_file(path, *bytes, &stamp)) {
        page_.log(std::string(kWarningMark) + "Could not open " + quoted_name(path) + ": " + *error,
                  "error");
        done();
        return;
    }
    auto put = [self = weak_from_this(), path, bytes, stamp, done] {
        const std::string line = loaded_line(path, bytes->size());
        if (auto session = self.lock())
            session->put_file(path, std::move(*bytes), stamp, line, done);
    };
    read_editor([self = weak_from_this(), path, put, done](std::optional<std::string> unread) {
        auto session = self.lock();
        if (!session)
            return;
        if ((!unread || !session->document_.started()) && !session->modified()) {
            put();
            return;
        }
        session->backend_.ask_to_save(
            open_question(session->path(), path),
            "Opening " + quoted_name(path) + " without saving throws the changes away.",
            "Don't Save", [self, put, done](SaveChoice choice) {
                auto again = self.lock();
                if (!again || choice == SaveChoice::Cancel) {
                    done();
                    return;
                }
                if (choice == SaveChoice::Discard) {
                    put();
                    return;
                }
                again->save_flow(again->path().empty(), [put, done](bool saved) {
                    if (saved)
                        put();
                    else
                        done();
                });
            });
    });
}

void DocumentSession::put_file(const std::string& path, std::string bytes, core::FileStamp stamp,
                               const std::string& line, std::function<void()> done) {
    auto basis = std::make_shared<FileBasis>(basis_of_read(path, bytes, stamp));
    const std::uint64_t token = ++puts_;
    page_.put_text(
        *basis->saved_text, true, line, kOpenAnswerLimit, token,
        [self = weak_from_this(), basis, token, done](std::optional<PageReport> held,
                                                      PageSilence silence) {
            auto session = self.lock();
            if (!session)
                return;
            if (!held) {
                // The page did not say it took the text: the document stays as it was, and the
                // page puts the old text back should it finish later.
                session->page_.abandon(token);
                session->page_.log(
                    not_opened_line(basis->path, silence_reason(silence, kOpenAnswerLimit)),
                    "error");
                done();
                return;
            }
            // The document is the file from here on: the page holds its text.
            const std::string name = core::display_name(basis->path);
            basis->saved_text = held->text;
            const bool lossy = basis->lossy, mixed = basis->format.mixed;
            session->set_file(std::move(*basis));
            session->take_report(*held);
            if (lossy)
                session->page_.log(
                    std::string(kWarningMark) + name +
                    " is not valid UTF-8: the bytes that are not show as \uFFFD, and saving over "
                    "the file asks first");
            if (mixed)
                session->page_.log(std::string(kWarningMark) + name +
                                   " mixes line endings: saving writes its most common one "
                                   "throughout");
            session->show_bar(DiskBar::Hidden);
            session->changed();
            done();
        });
}

}  // namespace jex_studio::shell
