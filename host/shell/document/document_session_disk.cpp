// The document's file changed on disk. Gone, or no longer a file: the text is unsaved and the
// bar says so. Changed: a change of metadata alone is no change; otherwise the editor is asked,
// and without unsaved text the file is reloaded at once (one undoable step, the user's place
// kept), else the bar offers Reload and Keep Mine.

#include <utility>

#include "shell/document/document_session.h"
#include "shell/document/document_texts.h"

namespace jex_studio::shell {

void DocumentSession::disk_changed(DiskChange change) {
    if (busy_) {
        disk_waiting_ = std::move(change);
        return;
    }
    // Seen on a file the document no longer is (Save As, Open): not this document's news.
    if (change.path != path())
        return;
    if (change.kind != DiskChange::Kind::Changed) {
        file_gone(change);
        return;
    }
    run(reload_flow(true));
}

// The editor's text is now nowhere else: closing asks, and Save writes it again.
void DocumentSession::file_gone(const DiskChange& change) {
    FileBasis basis = document_.file();
    basis.stamp = core::file_stamp(basis.path);
    basis.saved_text.reset();
    basis.present = false;
    set_file(std::move(basis));
    bar_text_ = change.kind == DiskChange::Kind::Deleted ? deleted_on_disk_text(change.path)
                                                         : not_a_file_text(change.path);
    show_bar(DiskBar::Deleted);
    changed();
}

Flow<bool> DocumentSession::reload_flow(bool automatically) {
    const std::string path = document_.path();
    std::string bytes;
    core::FileStamp stamp;
    if (auto error = core::read_document_file(path, bytes, &stamp)) {
        page_.log(could_not_line("reload", path, *error), "error");
        co_return false;
    }
    FileBasis known = document_.file();
    if (automatically && known.present && same_text_on_disk(known, bytes)) {
        // Only the stamp moved (a new mode, link or attribute): the same text, nothing to do.
        known.stamp = stamp;
        set_file(std::move(known));
        co_return true;
    }

    const Editor editor = co_await read_editor();
    if (automatically && (editor.unread || editor.modified || !document_.file().present)) {
        show_bar(DiskBar::Changed);
        co_return false;
    }
    // One undoable step, the user's place kept: Undo brings back the text from before.
    const DocumentPage::Put put{0, false, true, true, reloaded_line(path, automatically)};
    co_return co_await put_file(path, bytes, stamp, put);
}

void DocumentSession::bar_choice(const std::string& choice) {
    if (choice == "reload") {
        run(reload_flow(false));
    } else if (choice == "save") {
        save();
    } else if (choice == "keep" || choice == "close") {
        // Kept: the document still knows the file as it was, so Save asks before writing over
        // the other program's change.
        show_bar(DiskBar::Hidden);
    }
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
            page_.show_bar(bar, bar_text_.empty() ? deleted_on_disk_text(path()) : bar_text_);
            return;
    }
}

}  // namespace jex_studio::shell
