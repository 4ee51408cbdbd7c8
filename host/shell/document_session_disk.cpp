// The document's file changed on disk: reloaded at once without unsaved changes, else the bar
// above the editor and its choices.

#include "shell/document_session.h"

#include <utility>

#include "shell/document_texts.h"

namespace jex_studio::shell {

void DocumentSession::disk_changed(DiskChange change) {
    if (busy_) {
        disk_waiting_ = change;
        return;
    }
    if (change == DiskChange::Deleted) {
        // The editor's text is now nowhere else: closing asks.
        const auto& file = document_.file();
        set_file(FileBasis{file.path, std::nullopt, file.format, file.lossy, std::nullopt});
        show_bar(DiskBar::Deleted);
        changed();
        return;
    }
    if (!modified()) {
        exclusively([this](auto done) { reload(true, done); });
        return;
    }
    show_bar(DiskBar::Changed);
}

void DocumentSession::bar_choice(const std::string& choice) {
    if (choice == "reload") {
        exclusively([this](auto done) { reload(false, done); });
    } else if (choice == "save") {
        save();
    } else if (choice == "keep" || choice == "close") {
        // Kept: the document still knows the file as it was, so Save asks before writing over
        // the other program's change.
        show_bar(DiskBar::Hidden);
    }
}

void DocumentSession::reload(bool automatically, std::function<void()> done) {
    const std::string path = document_.path();
    std::string bytes;
    core::FileStamp stamp;
    if (auto error = core::read_document_file(path, bytes, &stamp)) {
        page_.log(
            std::string(kWarningMark) + "Could not reload " + quoted_name(path) + ": " + *error,
            "error");
        done();
        return;
    }
    put_file(path, std::move(bytes), stamp, reloaded_line(path, automatically), done);
}

void DocumentSession::show_bar(DiskBar bar) {
    bar_ = bar;
    switch (bar) {
        case DiskBar::Hidden:
            page_.show_bar(bar, {});
            return;
        case DiskBar::Changed:
            page_.show_bar(bar, changed_on_disk_text(path()));
            return;
        case DiskBar::Deleted:
            page_.show_bar(bar, deleted_on_disk_text(path()));
            return;
    }
}

}  // namespace jex_studio::shell
