#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jex_studio::core {

// The directory for the scratch file: TMPDIR when set, else the system's per-user temporary
// directory (user_runtime_directory()), else /tmp.
std::string scratch_directory();

// This studio's own folder for its scratch copy, inside scratch_directory(): created private
// (0700) at first use under a fresh name, so that two studios never share one scratch file and
// the file keeps its name. Made anew when what is there is no longer that folder (removed, or
// something else put at its name), when scratch_directory() changes, and in a forked child.
// Safe to call from any thread. The studio holds a lock on a file in it for as long as it runs.
// When no folder can be made there: the system error text, and the directory it was tried in.
struct ScratchFolderFailure {
    std::string reason;     // the system error text alone
    std::string directory;  // scratch_directory() at the time

    // "The temporary folder DIR cannot be used: REASON".
    std::string described() const;
    bool operator==(const ScratchFolderFailure&) const = default;
};
std::optional<ScratchFolderFailure> scratch_folder(std::string& folder);

// scratch_folder(), with its failure described().
std::optional<std::string> private_scratch_folder(std::string& folder);

// Removes the folders that studios killed before they could remove their own left in
// scratch_directory(): named as private_scratch_folder() names them, this user's and private,
// more than a day old, and with no running studio holding their lock. A link there is never
// followed. Called once at start.
void remove_leftover_scratch_folders();

// Removes the folder of private_scratch_folder() with what is in it, never following a link;
// something else at its name is left alone. Called when the studio ends.
void remove_scratch_folder();

// `directory` joined with `name` by exactly one separator.
std::string join_path(std::string_view directory, std::string_view name);

// Creates or truncates `path` and writes exactly `bytes`. A symbolic link, or anything but a
// regular file owned by this user, at `path` is never written through. The file is readable and
// writable by its owner only (0600), also when it was there before. Returns nothing on success
// or the error text to answer.
std::optional<std::string> write_private_file(const std::string& path, std::string_view bytes);

// Tells whether a compiler may write its output to `path`: nothing there, or a regular file owned
// by this user (never a link to write through, nor another user's file). Returns the refusal
// text otherwise.
std::optional<std::string> refuse_to_build_over(const std::string& path);

// Readies the file a build left at `path` to be run as a program this user built: opened without
// following a link, it must be a regular file owned by this user, and loses any write permission
// of group and others. Nothing at `path` is not refused. Returns the refusal or error text
// otherwise.
std::optional<std::string> claim_built_executable(const std::string& path);

}  // namespace jex_studio::core
