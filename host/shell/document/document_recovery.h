#pragma once

// The document's recovery copy: kept while the editor holds unsaved text (written on the
// writer's thread), removed as soon as it holds none, thrown away when the work is safe; and at
// the page's first start what an ended run left: the copy to put back, the damaged copies and
// the saves in place that were cut off, to name in the log.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/recovery_store.h"
#include "core/recovery_writer.h"
#include "shell/backend.h"

namespace jex_studio::shell {

// The recovery folder opened, or why it cannot be used (then nothing is kept).
using RecoveryOpening = std::variant<core::RecoveryStore, std::string>;

class DocumentRecovery {
  public:
    // Log lines for the window, on the main thread.
    using Log = std::function<void(const std::string& line, std::string_view kind)>;

    // A copy that cannot be written is said once through `log`, and again once one is written
    // after all; `backend` brings that news from the writer's thread to the main thread.
    DocumentRecovery(RecoveryOpening opening, Backend& backend, Log log);

    // `basis`: the file as last loaded or saved, which the text was made against.
    void keep(const std::string& text, const std::string& path,
              const std::optional<core::FileStamp>& basis);
    // Nothing is unsaved now: no copy (the next unsaved text makes one again).
    void clear();
    // The work is safe elsewhere: the copy goes.
    void discard();
    // Waits until the copy holds the latest text handed over.
    void flush();
    // Where the copy is; empty when none is kept.
    std::string location() const;
    // Where a save in place keeps its backup (with the copies, so it survives the studio);
    // empty without a recovery folder.
    std::string backup_folder() const;

    // The log lines for the page's first start: why no copy is kept, or the leftovers that could
    // not be read and were set aside.
    std::vector<std::string> start_lines() const;
    // The copy an ended run left, to put back into an editor that started with `start_text`;
    // nothing when there is none, when it holds only that untouched text without a file, or
    // when it holds what its file holds now (nothing unsaved: it goes at the next change).
    std::optional<core::RecoveryCopy> to_restore(const std::string& start_text) const;

  private:
    // Shared with the news posted from the writer's thread, which finds it gone once this is.
    std::shared_ptr<Log> log_;
    std::string refusal_;
    // Last: destroyed first, its thread ended before the rest goes.
    std::unique_ptr<core::RecoveryWriter> writer_;
};

}  // namespace jex_studio::shell
