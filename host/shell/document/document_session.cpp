#include "shell/document/document_session.h"

#include <utility>

#include "shell/document/document_texts.h"
#include "shell/window/startup_trace.h"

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

Awaited<DocumentSession::PageReply> DocumentSession::page_reply(
    std::function<void(DocumentPage::Answer)> call) {
    return answer<PageReply>([call = std::move(call)](std::function<void(PageReply)> reply) {
        call([reply = std::move(reply)](std::optional<PageReport> report, PageSilence silence) {
            reply(PageReply{std::move(report), silence});
        });
    });
}

Awaited<SaveChoice> DocumentSession::save_choice(const UnsavedQuestion& question) {
    return answer<SaveChoice>([this, question](std::function<void(SaveChoice)> reply) {
        backend_.ask_to_save(question.question, question.detail, question.discard,
                             std::move(reply));
    });
}

Awaited<bool> DocumentSession::confirmed(const SaveQuestion& question) {
    return answer<bool>([this, question](std::function<void(bool)> reply) {
        backend_.confirm(question.message, question.detail, question.accept, std::move(reply));
    });
}

Awaited<std::optional<std::string>> DocumentSession::chosen_save_path() {
    return answer<std::optional<std::string>>(
        [this](std::function<void(std::optional<std::string>)> reply) {
            backend_.choose_save_path(dialog_folder(path(), working_folder_),
                                      proposed_file_name(path()), std::move(reply));
        });
}

Awaited<std::optional<std::string>> DocumentSession::chosen_file_to_open() {
    return answer<std::optional<std::string>>(
        [this](std::function<void(std::optional<std::string>)> reply) {
            backend_.choose_file_to_open(dialog_folder(path(), working_folder_), std::move(reply));
        });
}

Flow<DocumentSession::Editor> DocumentSession::read_editor() {
    auto asked =
        page_reply([this](DocumentPage::Answer done) { page_.read_text(std::move(done)); });
    const PageReply reply = co_await asked;
    if (!reply.report)
        co_return Editor{silence_reason(reply.silence, kPageAnswerLimit)};
    if (!current(*reply.report))
        co_return Editor{std::string(kOtherDocumentReason)};
    take_report(*reply.report);
    co_return Editor{std::nullopt, reply.report->modified, reply.report->read};
}

// ---------------------------------------------------------------------------------------------
// One flow at a time

DocumentSession::Turn::~Turn() {
    if (auto session = session_.lock())
        session->busy_ = false;
}

void DocumentSession::run(Flow<bool> flow) {
    if (busy_)
        return;
    busy_ = true;
    in_turn(Turn(weak_from_this()), std::move(flow)).start([self = weak_from_this()](bool) {
        if (auto session = self.lock())
            session->step_done();
    });
}

// `turn` lives in this flow's frame, and goes with it.
Flow<bool> DocumentSession::in_turn([[maybe_unused]] Turn turn, Flow<bool> flow) {
    co_return co_await std::move(flow);
}

// What waited for the flow: a close first (it ends everything), else a change on disk.
void DocumentSession::step_done() {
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
    run(close_flow());
}

Flow<bool> DocumentSession::close_flow() {
    // The window says where the text is kept and that it comes back at the next start. A page
    // that never reported had nothing typed, and a copy left by an ended run has not been put
    // back yet: it stays for the next start.
    if (page_given_up_ || !document_.started()) {
        finish_close(true);
        co_return true;
    }
    const Editor editor = co_await read_editor();
    const UnsavedQuestion question{close_question(path()), std::string(kCloseDetail),
                                   std::string(kCloseWithoutSaving)};
    if (!co_await unsaved_settled(editor, question))
        co_return false;
    finish_close(false);
    co_return true;
}

void DocumentSession::finish_close(bool keep_copy) {
    if (!keep_copy)
        recovery_.discard();
    backend_.quit();
}

Flow<bool> DocumentSession::unsaved_settled(const Editor& editor, const UnsavedQuestion& question) {
    if (!editor.unread && !modified())
        co_return true;
    auto asked = save_choice(question);
    const SaveChoice choice = co_await asked;
    if (choice == SaveChoice::Cancel)
        co_return false;
    if (choice == SaveChoice::Discard)
        co_return true;
    co_return co_await save_flow(path().empty());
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
