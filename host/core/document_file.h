#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/file_saving.h"

namespace jex_studio::core {

// Reads what is left of the open file `fd` into `bytes` (replacing what it held), retrying reads
// that a signal broke off; the system's error text on failure.
std::optional<std::string> read_all(int fd, std::string& bytes);

// Who a file is on disk, to notice that another program replaced or changed it since. The change
// time is there for the programs that put the modification time back after writing (`cp -p`,
// `touch -r`, `rsync -t`): no program can set it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
    bool operator==(const FileStamp&) const;  // all five fields
};

FileStamp stamp_of(const struct stat& st);

// The stamp of the file a write to `path` would replace (links followed); nothing when there
// is no such file.
std::optional<FileStamp> file_stamp(const std::string& path);

// Whether `path` (links followed) is a regular file: one that a document can be saved over.
bool is_regular_file(const std::string& path);

// Reads a document to open. Refuses what is not a regular file without blocking on it (a
// FIFO, a device, a directory, a socket), with a text naming what it is, e.g.
// "not a regular file (a named pipe)" / "Is a directory (os error 21)"; otherwise the system's
// error text. `stamp`, when given, receives the stamp of what was read (fstat of the same fd).
std::optional<std::string> read_document_file(const std::string& path, std::string& bytes,
                                              FileStamp* stamp = nullptr);

// How a text file writes what an editor shows as plain line feeds.
struct TextFormat {
    bool byte_order_mark = false;   // the file began with EF BB BF
    std::string line_break = "\n";  // "\n", "\r\n" or "\r": the file's most common one
    bool mixed = false;             // more than one kind of line break was found
    bool operator==(const TextFormat&) const = default;
};

// The format of a file's bytes; line feeds for a file without line breaks.
TextFormat detect_text_format(std::string_view bytes);

// The bytes to save for editor `text` (line feeds only): each "\n" becomes format.line_break,
// and the byte order mark is put back in front when the file had one.
std::string file_bytes_of(std::string_view text, const TextFormat& format);

bool is_valid_utf8(std::string_view bytes);

// What an editor shows after reading `bytes` as UTF-8 text the way a web page's file reader does:
// a leading byte order mark dropped, ill-formed sequences replaced with U+FFFD, and line breaks
// (CR LF, lone CR) turned into line feeds as a text area does with any value it is given.
std::string editor_text_of(std::string_view bytes);

// "prog.c" for "/home/me/prog.c".
std::string file_base_name(std::string_view path);

// The base name to show: decoded as UTF-8, each invalid byte replaced by U+FFFD, so a name
// such as "caf\xE9.c" still reads as text.
std::string display_name(std::string_view path);

}  // namespace jex_studio::core
