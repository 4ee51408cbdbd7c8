#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace jex_studio::shell {

// Replaces the file at `path` with `bytes` so that a reader sees either the old file or the new
// one, never a mix: a temporary file in the same directory, flushed to disk, then renamed over
// the target. A symbolic link keeps pointing where it did: its target is what gets replaced.
// An existing file keeps its permission bits; a new one gets `new_file_mode` less the umask, or
// exactly `forced_mode` when that is given. The system's error text on failure, and then the old
// file is untouched.
std::optional<std::string> write_file_atomically(const std::string& path, std::string_view bytes,
                                                 std::optional<mode_t> forced_mode = {});

// Reads the whole file into `bytes`; the system's error text on failure.
std::optional<std::string> read_whole_file(const std::string& path, std::string& bytes);

bool is_valid_utf8(std::string_view bytes);

// What an editor shows after reading `bytes` as UTF-8 text the way a web page's file reader does:
// a leading byte order mark dropped, ill-formed sequences replaced with U+FFFD, and line breaks
// (CR LF, lone CR) turned into line feeds as a text area does with any value it is given.
std::string editor_text_of(std::string_view bytes);

// "prog.c" for "/home/me/prog.c".
std::string file_base_name(std::string_view path);

}  // namespace jex_studio::shell
