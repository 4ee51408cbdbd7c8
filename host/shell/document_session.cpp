#include "shell/document_session.h"

#include <utility>

#include "shell/document_texts.h"
#include "shell/startup_trace.h"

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
      watch_(backend, [this](DiskChange change) { disk_changed(std::move(change)); }) {}

// ---------------------------------------------------------------------------------------------
// What the page says. Everything but its start names the document it is about; what names
// another is dropped: a report sent before a new file went in, or an answer that came too late.

void DocumentSession::page_message(std::string_view message) {
    auto report = read_page_report(message);
    if (!report)
        return;
    if (report->kind == PageReport::Kind::Started) {
        if (document_.started())
            page_restarted();
        else
            first_start(std::move(report->text));
        return;
    }
    if (!current(*report))
        return;
    if (report->kind == PageReport::Kind::Bar)
        bar_choice(report->choice);
    else
        take_report(*report);
}

void DocumentSession::first_start(std::string text) {
    document_.start(std::move(text));
    for (const auto& line : recovery_.start_lines())
        page_.log(line, "warn");
    if (auto copy = recovery_.to_restore(document_.text())) {
        if (!copy->path.empty()) {
            // The unsaved text was made against the file as it was then, not as it is now: Save
            // asks when another program changed it since. Its text then is not known.
            FileBasis basis = basis_of_path(copy->path);
            basis.stamp = copy->basis.value_or(core::FileStamp{});
            basis.saved_text.reset();
            set_file(std::move(basis));
        }
        generation_ = next_generation();
        page_.restore_text(copy->text,
                           {generation_, true, false, false, std::string(kRestoredLine)});
        document_.take(copy->text, true);
    }
    changed();
    trace_startup("document started");
}

// The page was loaded again after its process died: it shows the starting text, the host still
// knows what the editor held.
void DocumentSession::page_restarted() {
    generation_ = next_generation();
    page_.restore_text(document_.text(), {generation_, true, false, !document_.editor_modified(),
                                          std::string(kRestartedLine)});
    show_bar(bar_);
    changed();
}

void DocumentSession::take_report(const PageReport& report) {
    if (report.repaired != repaired_logged_) {
        repaired_logged_ = report.repaired;
        if (report.repaired > 0)
            page_.log(repaired_surrogates_line(report.repaired), "warn");
    }
    if (report.text == document_.text() && report.modified == document_.editor_modified())
        return;
    document_.take(report.text, report.modified);
    changed();
}

void DocumentSession::read_editor(std::function<void(Editor)> then) {
    page_.read_text(alive([this, then](std::optional<PageReport> report, PageSilence silence) {
        if (!report) {
            then(Editor{silence_reason(silence, kPageAnswerLimit)});
            return;
        }
        if (!current(*report)) {
            then(Editor{std::string(kOtherDocumentReason)});
            return;
        }
        take_report(*report);
        then(Editor{std::nullopt, report->modified, report->read});
    }));
}

// ---------------------------------------------------------------------------------------------
// One step at a time

void DocumentSession::exclusively(std::function<void(Done)> step) {
    if (busy_)
        return;
    busy_ = true;
    step(alive([this] { step_done(); }));
}

// What waited for the step: a close first (it ends everything), else a change on disk.
void DocumentSession::step_done() {
    busy_ = false;
    if (std::exchange(close_waiting_, false)) {
        request_close();
        return;
    }
    if (auto change = std::exchange(disk_waiting_, std::nullopt))
        disk_changed(std::move(*change));
}

// ---------------------------------------------------------------------------------------------
// Close

void DocumentSession::request_close() {
    if (busy_) {
        close_waiting_ = true;
        return;
    }
    exclusively([this](Done done) { close_flow(std::move(done)); });
}

void DocumentSession::close_flow(Done done) {
    // The window says where the text is kept and that it comes back at the next start. A page
    // that never reported had nothing typed, and a copy left by an ended run has not been put
    // back yet: it stays for the next start.
    if (page_given_up_ || !document_.started()) {
        finish_close(true);
        done();
        return;
    }
    read_editor([this, done](Editor editor) {
        unless_unsaved(
            editor, close_question(path()), std::string(kCloseDetail),
            std::string(kCloseWithoutSaving),
            [this, done] {
                finish_close(false);
                done();
            },
            done);
    });
}

void DocumentSession::finish_close(bool keep_copy) {
    if (!keep_copy)
        recovery_.discard();
    backend_.quit();
}

// Unsaved (or unknown, when the page did not answer) asks: Save, Discard or Cancel.
void DocumentSession::unless_unsaved(const Editor& editor, std::string question, std::string detail,
                                     std::string discard, Done go, Done cancelled) {
    if (!editor.unread && !modified()) {
        go();
        return;
    }
    backend_.ask_to_save(question, detail, discard, alive([this, go, cancelled](SaveChoice choice) {
                             if (choice == SaveChoice::Cancel)
                                 cancelled();
                             else if (choice == SaveChoice::Discard)
                                 go();
                             else
                                 save_flow(path().empty(), [go, cancelled](bool saved) {
                                     saved ? go() : cancelled();
                                 });
                         }));
}

// ---------------------------------------------------------------------------------------------

void DocumentSession::set_file(FileBasis basis) {
    watch_.watch(basis.path, basis.stamp);
    document_.set_file(std::move(basis));
}

// The title follows the document, and the recovery copy holds the editor's text exactly while
// it is unsaved.
void DocumentSession::changed() {
    backend_.set_window_title(document_window_title(product_title_, path(), modified()));
    if (!document_.started())
        return;
    if (modified())
        recovery_.keep(document_.text(), path(), document_.file().stamp);
    else
        recovery_.clear();
}

}  // namespace jex_studio::shell
