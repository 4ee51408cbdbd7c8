#include "shell/document_session.h"

#include <utility>

#include "shell/document_texts.h"

namespace jex_studio::shell {

DocumentSession::DocumentSession(Backend& backend, PageQuestions& questions,
                                 std::string product_title, RecoveryOpening store,
                                 std::string working_folder)
    : backend_(backend),
      page_(questions),
      product_title_(std::move(product_title)),
      working_folder_(std::move(working_folder)),
      recovery_(std::move(store), backend,
                [this](const std::string& line, std::string_view kind) { page_.log(line, kind); }),
      watch_(backend, [this](DiskChange change) { disk_changed(change); }) {}

// ---------------------------------------------------------------------------------------------
// What the page reports

void DocumentSession::page_message(std::string_view message) {
    auto report = read_page_report(message);
    if (!report)
        return;
    switch (report->kind) {
        case PageReport::Kind::Text:
            take_report(*report);
            return;
        case PageReport::Kind::Bar:
            bar_choice(report->choice);
            return;
        case PageReport::Kind::Started:
            if (!document_.started()) {
                first_start(std::move(report->text));
                return;
            }
            // The page was loaded again after its process died: it shows the starting text, the
            // host still knows what the editor held.
            page_.restore_text(document_.text(), std::string(kRestartedLine));
            show_bar(bar_);
            changed();
            return;
    }
}

void DocumentSession::first_start(std::string text) {
    document_.start(std::move(text));
    for (const auto& line : recovery_.start_lines())
        page_.log(line, "warn");
    if (auto copy = recovery_.to_restore(document_.text())) {
        if (!copy->path.empty())
            set_file(basis_of_path(copy->path));
        document_.set_text(copy->text);
        page_.restore_text(copy->text, std::string(kRestoredLine));
    }
    changed();
}

void DocumentSession::take_report(const PageReport& report) {
    if (report.repaired != repaired_logged_) {
        repaired_logged_ = report.repaired;
        if (report.repaired > 0)
            page_.log(repaired_surrogates_line(report.repaired), "warn");
    }
    if (report.text == document_.text())
        return;
    document_.set_text(report.text);
    changed();
}

void DocumentSession::read_editor(std::function<void(std::optional<std::string>)> then) {
    page_.read_text(
        [self = weak_from_this(), then](std::optional<PageReport> report, PageSilence silence) {
            auto session = self.lock();
            if (!session)
                return;
            if (!report) {
                then(silence_reason(silence, kPageAnswerLimit));
                return;
            }
            session->take_report(*report);
            then(std::nullopt);
        });
}

// ---------------------------------------------------------------------------------------------
// One step at a time

void DocumentSession::exclusively(Step step) {
    if (busy_)
        return;
    busy_ = true;
    step([self = weak_from_this()] {
        if (auto session = self.lock())
            session->step_done();
    });
}

// What waited for the step: a close first (it ends everything), else a change on disk.
void DocumentSession::step_done() {
    busy_ = false;
    if (std::exchange(close_waiting_, false)) {
        request_close();
        return;
    }
    if (auto change = std::exchange(disk_waiting_, std::nullopt))
        disk_changed(*change);
}

// ---------------------------------------------------------------------------------------------
// Save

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

// ---------------------------------------------------------------------------------------------
// Close

void DocumentSession::request_close() {
    if (busy_) {
        close_waiting_ = true;
        return;
    }
    exclusively([this](auto done) { close_flow(done); });
}

void DocumentSession::close_flow(std::function<void()> done) {
    // The window says where the text is kept and that it comes back at the next start. A page
    // that never reported had nothing typed, and a copy left by an ended run has not been put
    // back yet: it stays for the next start.
    if (page_given_up_ || !document_.started()) {
        finish_close(true);
        done();
        return;
    }
    read_editor([self = weak_from_this(), done](std::optional<std::string> unread) {
        auto session = self.lock();
        if (!session)
            return;
        // A page that did not answer may hold more than it last reported: never "unchanged".
        if (!unread && !session->modified()) {
            session->finish_close(false);
            done();
            return;
        }
        session->backend_.ask_to_save(
            close_question(session->path()), "Closing without saving throws the changes away.",
            "Close Without Saving", [self, done](SaveChoice choice) {
                auto again = self.lock();
                if (!again || choice == SaveChoice::Cancel) {
                    done();
                    return;
                }
                if (choice == SaveChoice::Discard) {
                    again->finish_close(false);
                    done();
                    return;
                }
                again->save_flow(again->path().empty(), [self, done](bool saved) {
                    if (auto last = self.lock(); last && saved)
                        last->finish_close(false);
                    done();
                });
            });
    });
}

void DocumentSession::finish_close(bool keep_copy) {
    if (!keep_copy)
        recovery_.discard();
    backend_.quit();
}

// ---------------------------------------------------------------------------------------------
// Open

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

// ---------------------------------------------------------------------------------------------
// Changed on disk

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

// ---------------------------------------------------------------------------------------------

void DocumentSession::set_file(FileBasis basis) {
    watch_.watch(basis.path, basis.stamp);
    document_.set_file(std::move(basis));
}

void DocumentSession::changed() {
    backend_.set_window_title(document_window_title(product_title_, path(), modified()));
    if (document_.started())
        recovery_.keep(document_.text(), path());
}

}  // namespace jex_studio::shell
