/*
 * Forwards the recovery copy to a RecoveryWriter built only when a store was given; without one,
 * every method does nothing or returns an empty result. The copy left by an ended run and its
 * set-aside damaged copies are read from the writer's store.
 */
#include "shell/document_recovery.h"

#include "shell/document_texts.h"

namespace jex_studio::shell {

DocumentRecovery::DocumentRecovery(std::optional<core::RecoveryStore> store) {
    if (store)
        writer_ = std::make_unique<core::RecoveryWriter>(std::move(*store));
}

void DocumentRecovery::keep(const std::string& text, const std::string& path) {
    if (writer_)
        writer_->save(core::RecoveryCopy{text, path});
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

std::vector<std::string> DocumentRecovery::damaged_lines() const {
    std::vector<std::string> lines;
    if (!writer_)
        return lines;
    // Each set-aside leftover gives one warning line naming its reason and where it is kept.
    for (const auto& aside : writer_->store().set_aside())
        lines.push_back(std::string(kWarningMark) + "A recovery copy could not be read (" +
                        aside.reason + "); it is kept as " + aside.path);
    return lines;
}

std::optional<core::RecoveryCopy> DocumentRecovery::to_restore(const std::string& start_text) const {
    if (!writer_)
        return std::nullopt;
    const auto& leftover = writer_->store().leftover();
    // A copy of the untouched starting text, with no file, holds nothing worth a word.
    if (!leftover || (leftover->path.empty() && leftover->text == start_text))
        return std::nullopt;
    return leftover;
}

}  // namespace jex_studio::shell
