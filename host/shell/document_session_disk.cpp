// The document's file changed on disk. Gone, or no longer a file: the text is unsaved and the
// bar says so. Changed: a change of metadata alone is no change; otherwise the editor is asked,
// and without unsaved text the file is reloaded at once (one undoable step, the user's place
// kept), else the bar offers Reload and Keep Mine.

#include <utility>

#include "shell/document_session.h"
#include "shell/document_texts.h"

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
    exclusively([this](Done done) { reload_flow(true, std::move(done)); });
}

// The editor's text is now nowhere else: closing asks, and Save writes it again.
void DocumentSession::file_gone(DiskChange change) {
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

void DocumentSession::reload_flow(bool automatically, Done done) {
    const std::string path = document_.path();
    auto bytes = std::make_shared<std::string>();
    core::FileStamp stamp;
    if (auto error = core::read_document_file(path, *bytes, &stamp)) {
        page_.log(could_not_line("reload", path, *error), "error");
        done();
        return;
    }
    FileBasis known = document_.file();
    if (automatically && known.present && same_text_on_disk(known, *bytes)) {
        // Only the stamp moved (a new mode, link or attribute): the same text, nothing to do.
        known.stamp = stamp;
        set_file(std::move(known));
        done();
        return;
    }
    read_editor([this, automatically, path, bytes, stamp, done](Editor editor) {
        if (automatically && (editor.unread || editor.modified || !document_.file().present)) {
            show_bar(DiskBar::Changed);
            done();
            return;
        }
        // One undoable step: Undo brings back the text from before the reload.
        put_file(path, std::move(*bytes), stamp,
                 {0, false, true, true, reloaded_line(path, automatically)}, done);
    });
}

void DocumentSession::bar_choice(const std::string& choice) {
    if (choice == "reload") {
        exclusively([this](Done done) { reload_flow(false, std::move(done)); });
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
