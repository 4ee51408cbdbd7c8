#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace jex_studio::core {

// Saves `bytes` at `path` the way a desktop editor does, keeping what the file was:
// - A symbolic link keeps pointing where it did: its target is what gets written.
// - Where nothing would be lost, the file is replaced in one step: a temporary file in the same
//   folder, private until all of the text is in, given the file's owner, group, extended
//   attributes (access control lists among them) and mode, flushed, then renamed over it. A
//   reader sees the old file or the new one, never a mix.
// - Where a replace would lose something — a file with other hard links, one whose owner, group,
//   attributes or mode the new file cannot be given (another user's file), or a writable file in
//   a folder this user cannot write — the file is written in place instead, after a backup copy
//   of the old bytes in `backup_folder` (file_saving_backup.h; empty: the studio's private
//   scratch folder); should the write fail, the old bytes are put back. The backup goes once the
//   file is whole again: the new bytes flushed, or the old ones put back. Should both fail, the
//   error text names the backup, which stays.
// A new file gets 0666 less the umask. The system's error text on failure, and then the old file
// is as it was.
std::optional<std::string> save_file(const std::string& path, std::string_view bytes,
                                     const std::string& backup_folder = {});

// Asked before saving over `path`: why the user should be asked first, or nothing when the file
// may simply be written (or does not exist). A file that this user's permissions do not let them
// write — for the superuser, one without any write permission — is read-only: saving over it
// would succeed where the folder allows, and should not happen without a "Save anyway". The text
// names the file, e.g. "“a.c” is read-only.".
std::optional<std::string> save_needs_permission(const std::string& path);

// Replaces the file `name` in the folder open on `directory` with `bytes`, in one step, with
// exactly `mode`. Never writes through a link: a link at `name` is itself replaced. For files of
// the studio's own, such as recovery copies.
std::optional<std::string> replace_own_file(int directory, const std::string& name,
                                            std::string_view bytes, mode_t mode);

// Removes the temporary files that a save interrupted by a kill left in the folder open on
// `directory` (or at `directory`): only files under the studio's own temporary name, owned by
// this user, a minute old, and not held by a save that is still running (each is locked while
// written). Nothing else in the folder is touched.
void remove_leftover_temporary_files(int directory);
void remove_leftover_temporary_files(const std::string& directory);

}  // namespace jex_studio::core
