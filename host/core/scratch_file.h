#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jex_studio {

// The directory for the scratch file: TMPDIR when set, else the per-user runtime directory
// (XDG_RUNTIME_DIR), else /tmp.
std::string scratch_directory();

// `directory` joined with `name` by exactly one separator.
std::string join_path(std::string_view directory, std::string_view name);

// Creates or truncates `path` and writes exactly `bytes`. A symbolic link, or anything but a
// regular file owned by this user, at `path` is never written through. Returns nothing on success
// or the error text to answer.
std::optional<std::string> write_private_file(const std::string& path, std::string_view bytes);

// Tells whether `path` may be run as a file this user built: nothing there, or a regular file
// owned by this user that nobody else can write. Returns the refusal text otherwise.
std::optional<std::string> refuse_foreign_executable(const std::string& path);

}  // namespace jex_studio
