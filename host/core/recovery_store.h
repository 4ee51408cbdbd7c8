#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/document_file.h"
#include "core/file_descriptor.h"

namespace jex_studio::core {

// What the studio keeps so that a crash or a kill loses no more than the last second of typing.
// Kept only while the editor holds unsaved text.
struct RecoveryCopy {
    std::string text;  // the editor's text
    std::string path;  // the document's file, empty for a new program
    // The file as it was when the document last loaded or saved it: what the unsaved text was
    // made against, so that a Save after the restore asks when the file changed since. Nothing
    // when unknown (a copy of an older studio, or no file).
    std::optional<FileStamp> basis;
    bool operator==(const RecoveryCopy&) const = default;
};

// A leftover copy that could not be restored, moved out of the way instead of deleted.
struct SetAsideCopy {
    std::string path;    // where it is now
    std::string reason;  // why it could not be restored
};

std::string write_recovery_copy(const RecoveryCopy& copy);
std::optional<RecoveryCopy> read_recovery_copy(std::string_view json);

// `$XDG_STATE_HOME/jex-studio`, else `$HOME/.local/state/jex-studio`.
std::string default_recovery_directory();

// The copies of one studio. Every running studio owns one copy under a name of its own and holds
// a lock on the file beside it for as long as it runs; the kernel drops that lock when the
// process ends in any way, so a copy whose lock can be taken was left by a run that did not close
// normally. Taking that lock claims the copy: the claimant restores it and keeps it as its own,
// and no other studio can take it while the claimant runs.
class RecoveryStore {
  public:
    // Creates the directory (0700) when missing, claims the newest copy left by an ended run if
    // there is one, else starts a fresh name. A leftover that cannot be read or is malformed is
    // renamed aside ("damaged-…") and listed in set_aside(). The directory is used only when it
    // is a folder of this user's that no one else may use (0700): a link there is not followed,
    // and the checks are made on what was opened, which every later step works in. The reason
    // when it cannot be used, e.g. "other users may use it (mode 0777, not 0700)". Temporary
    // files left there by a writer that was killed are removed.
    static std::variant<RecoveryStore, std::string> open(const std::string& directory);

    RecoveryStore(RecoveryStore&&) noexcept = default;
    RecoveryStore& operator=(RecoveryStore&&) noexcept = default;
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;
    // Lets go of the lock and keeps the copy: an end without a proper close keeps the work.
    ~RecoveryStore() = default;

    // The claimed copy of an ended run, if any.
    const std::optional<RecoveryCopy>& leftover() const { return leftover_; }
    // Replaces this studio's copy (0600, written atomically). The system's error text on failure.
    std::optional<std::string> save(const RecoveryCopy& copy);
    // Nothing is unsaved for now: removes the copy, keeps the lock (copies follow later).
    void clear();
    // The work is safe elsewhere (saved, or deliberately thrown away): removes copy and lock.
    void discard();

    const std::string& copy_path() const { return copy_path_; }
    // The folder of the copies, which also keeps the backups of saves in place.
    const std::string& folder() const { return folder_; }
    // The leftovers that open() found damaged and kept aside, for the log.
    const std::vector<SetAsideCopy>& set_aside() const { return set_aside_; }

  private:
    RecoveryStore() = default;

    FileDescriptor directory_;  // the checked folder, which every name below is in
    std::string folder_;
    std::string copy_path_;
    std::string copy_name_;
    std::string lock_name_;
    FileDescriptor lock_;  // held, and locked, while this studio runs
    std::optional<RecoveryCopy> leftover_;
    std::vector<SetAsideCopy> set_aside_;
};

}  // namespace jex_studio::core
