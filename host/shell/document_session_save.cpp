// The document's Save and Save As: the editor's text asked for at that moment, then the questions
// before writing (a file that was not UTF-8, another program's change, a read-only file).

#include "shell/document_session.h"

#include "shell/document_texts.h"

namespace jex_studio::shell {

void DocumentSession::save() {
    exclusively([this](auto done) { save_flow(path().empty(), [done](bool) { done(); }); });
}

void DocumentSession::save_as() {
    exclusively([this](auto done) { save_flow(true, [done](bool) { done(); }); });
}

void DocumentSession::save_flow(bool choose_path, Then then) {
    // What the editor holds now, not the last report, which may be up to a second old; asked
    // after the dialog, which the user may have taken a while to answer. Without the page's
    // answer nothing is written: the last report may lack what was typed since.
    auto write = [self = weak_from_this(), then](const std::string& path) {
        auto session = self.lock();
        if (!session)
            return;
        session->read_editor([self, path, then](std::optional<std::string> unread) {
            auto again = self.lock();
            if (!again)
                return;
            if (unread) {
                again->page_.log(std::string(kWarningMark) + unread_save_title(path) + ": " +
                                     unread_save_detail(*unread),
                                 "error");
                again->backend_.show_error(unread_save_title(path), unread_save_detail(*unread));
                then(false);
                return;
            }
            again->write_to(path, then);
        });
    };
    if (!choose_path) {
        write(path());
        return;
    }
    backend_.choose_save_path(dialog_folder(path(), working_folder_), proposed_file_name(path()),
                              [write, then](std::optional<std::string> chosen) {
                                  if (chosen)
                                      write(*chosen);
                                  else
                                      then(false);
                              });
}

void DocumentSession::write_to(const std::string& path, Then then) {
    auto self = weak_from_this();
    auto check_stamp = [self, path, then] {
        auto session = self.lock();
        if (!session)
            return;
        const auto& file = session->document_.file();
        const auto now = core::file_stamp(path);
        if (path != file.path || !file.stamp || !now || *now == *file.stamp) {
            session->check_permission(path, then);
            return;
        }
        session->backend_.confirm(
            quoted_name(path) + " was changed by another program. Save over it?",
            "Saving replaces the other program's changes with the editor's text.", "Save Anyway",
            [self, path, then](bool yes) {
                if (auto again = self.lock(); again && yes)
                    again->check_permission(path, then);
                else
                    then(false);
            });
    };
    if (!document_.file().lossy || path != document_.path()) {
        check_stamp();
        return;
    }
    backend_.confirm("Save over " + quoted_name(path) + "?",
                     "The file was not valid UTF-8 when it was opened. Saving writes the "
                     "editor's text, where each invalid byte became U+FFFD.",
                     "Save", [check_stamp, then](bool yes) {
                         if (yes)
                             check_stamp();
                         else
                             then(false);
                     });
}

// A file the user may not write (read-only) is saved over only when they say so.
void DocumentSession::check_permission(const std::string& path, Then then) {
    const auto reason = core::save_needs_permission(path);
    if (!reason) {
        write_now(path, then);
        return;
    }
    backend_.confirm(*reason + " Save over it?",
                     "Saving replaces the file's text; it keeps its permissions.", "Save Anyway",
                     [self = weak_from_this(), path, then](bool yes) {
                         if (auto session = self.lock(); session && yes)
                             session->write_now(path, then);
                         else
                             then(false);
                     });
}

void DocumentSession::write_now(const std::string& path, Then then) {
    const auto& text = document_.text();
    const core::TextFormat format = document_.file().format;
    if (auto error = core::write_file_atomically(path, core::file_bytes_of(text, format))) {
        backend_.show_error("Could not save " + quoted_name(path), *error);
        then(false);
        return;
    }
    set_file(FileBasis{path, core::file_stamp(path), format, false, text});
    show_bar(DiskBar::Hidden);
    changed();
    then(true);
}

}  // namespace jex_studio::shell
