/*
 * Keeps the document's recovery copy through a RecoveryWriter when the recovery folder opened.
 * Otherwise it only remembers why, and every method then does nothing or returns empty. Failures
 * to write are reported from the writer's thread by posting to the main thread through the
 * backend, and they reach the log only while this object lives. At the first start, start_lines
 * and to_restore read what the store found from an ended run.
 */
#include "shell/document/document_recovery.h"

#include "core/document_file.h"
#include "core/file_saving_backup.h"
#include "shell/document/document_texts.h"

namespace jex_studio::shell {

DocumentRecovery::DocumentRecovery(RecoveryOpening opening, Backend& backend, Log log)
    : log_(std::make_shared<Log>(std::move(log))) {
    auto* store = std::get_if<core::RecoveryStore>(&opening);
    if (store == nullptr) {
        // writer_ stays null here, which turns keep, clear, discard and flush into no-ops.
        refusal_ = std::get<std::string>(opening);
        return;
    }
    // Called on the writer's thread, once each time copies start or stop failing.
    auto report = [&backend,
                   log = std::weak_ptr<Log>(log_)](const std::optional<std::string>& error) {
        std::string line =
            error ? copy_not_written_line(*error) : std::string(kCopyWrittenAgainLine);
        const std::string_view kind = error ? "warn" : "info";
        backend.post_to_main([log, line = std::move(line), kind] {
            if (auto alive = log.lock())
                (*alive)(line, kind);
        });
    };
    writer_ = std::make_unique<core::RecoveryWriter>(std::move(*store), std::move(report));
}

void DocumentRecovery::keep(const std::string& text, const std::string& path,
                            const std::optional<core::FileStamp>& basis) {
    if (writer_)
        writer_->save(core::RecoveryCopy{text, path, basis});
}

void DocumentRecovery::clear() {
    if (writer_)
        writer_->clear();
}

std::string DocumentRecovery::backup_folder() const {
    return writer_ ? writer_->store().folder() : std::string();
}

void DocumentRecovery::discard() {
    if (writer_)
        writer_->discard();
}

void DocumentRecovery::flush() {
    if (writer_)
        writer_->flush();
}

std::string DocumentRecovery::location() const {
    return writer_ ? writer_->store().copy_path() : std::string();
}

std::vector<std::string> DocumentRecovery::start_lines() const {
    std::vector<std::string> lines;
    if (!refusal_.empty())
        lines.push_back(no_recovery_line(refusal_));
    if (!writer_)
        return lines;
    for (const auto& aside : writer_->store().set_aside())
        lines.push_back(copy_set_aside_line(aside.reason, aside.path));
    // Interrupted saves are looked up in the backup folder, which lies with the copies.
    for (const auto& save : core::interrupted_saves(backup_folder()))
        lines.push_back(interrupted_save_line(save.file, save.backup));
    return lines;
}

std::optional<core::RecoveryCopy> DocumentRecovery::to_restore(
    const std::string& start_text) const {
    if (!writer_)
        return std::nullopt;
    const auto& leftover = writer_->store().leftover();
    // A copy of the untouched starting text, with no file, holds nothing worth a word.
    if (!leftover || (leftover->path.empty() && leftover->text == start_text))
        return std::nullopt;
    std::string bytes;
    if (!leftover->path.empty() && !core::read_document_file(leftover->path, bytes) &&
        core::editor_text_of(bytes) == leftover->text)
        return std::nullopt;
    return leftover;
}

}  // namespace jex_studio::shell
