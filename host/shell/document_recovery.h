#pragma once

// The document's recovery copy: kept while typing (on the writer's thread), thrown away when the
// work is safe, and at the page's first start what an ended run left: the copy to put back and
// the damaged copies to name in the log.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/recovery_store.h"
#include "core/recovery_writer.h"

namespace jex_studio::shell {

class DocumentRecovery {
  public:
    // `store` is absent when the state directory cannot be used; then nothing is kept.
    explicit DocumentRecovery(std::optional<core::RecoveryStore> store);

    void keep(const std::string& text, const std::string& path);
    // The work is safe elsewhere: the copy goes.
    void discard();
    // Waits until the copy holds the latest text handed over.
    void flush();
    // Where the copy is; empty when none is kept.
    std::string location() const;

    // The log lines for leftovers that could not be read and were set aside.
    std::vector<std::string> damaged_lines() const;
    // The copy an ended run left, to put back into an editor that started with `start_text`;
    // nothing when there is none, or when it holds only that untouched text without a file.
    std::optional<core::RecoveryCopy> to_restore(const std::string& start_text) const;

  private:
    std::unique_ptr<core::RecoveryWriter> writer_;
};

}  // namespace jex_studio::shell
