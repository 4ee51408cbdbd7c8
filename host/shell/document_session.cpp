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
