/*
 * Reads a document from disk, records a stamp that shows later whether another program changed or
 * replaced it, and converts between the file's bytes and the text an editor shows. On opening,
 * read_document_file supplies the bytes and, if asked, a FileStamp. detect_text_format then
 * records the byte order mark and the line break in use, and editor_text_of turns the bytes into
 * text with line feeds only. On saving, file_bytes_of uses the recorded TextFormat to undo that
 * conversion. The functions share no state: the caller holds the format and the stamp between a
 * read and a save.
 */
#include "core/document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/file_descriptor.h"
#include "core/system_calls.h"
#include "core/text.h"

namespace jex_studio::core {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reached only for a mode that not_a_document has already found to be neither a regular file nor a
// directory, so the last return covers every other kind.
const char* kind_of_file(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "neither a file nor a folder";
}

// Why `mode` is not a document to read, or nothing when it is a regular file.
std::optional<std::string> not_a_document(mode_t mode) {
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return system_error_text(EISDIR);
    return std::string("not a regular file (") + kind_of_file(mode) + ")";
}

}  // namespace

// Reads from the fd's current offset in 64 KiB pieces until read returns 0. If an error stops it
// partway, `bytes` keeps the part read so far.
std::optional<std::string> read_all(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return system_error_text(errno);
        if (got == 0)
            return std::nullopt;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool FileStamp::operator==(const FileStamp& other) const {
    auto same = [](const struct timespec& a, const struct timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
}

FileStamp stamp_of(const struct stat& st) {
    return FileStamp{st.st_dev, st.st_ino, st.st_size, modification_time(st), change_time(st)};
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<FileStamp> file_stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return stamp_of(st);
}

// The path is checked twice, once by name and once through the opened fd, because the name can
// point at something else between stat and open. Only the fstat result is used for the stamp, so
// the stamp describes the file that was actually opened.
std::optional<std::string> read_document_file(const std::string& path, std::string& bytes,
                                              FileStamp* stamp) {
    // Looked at before it is opened: opening some devices already does something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return system_error_text(errno);
    if (auto refused = not_a_document(st.st_mode))
        return refused;
    // Without blocking: what was a file a moment ago may be a named pipe by now, and opening one
    // for reading waits for a writer.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return system_error_text(errno);
    if (::fstat(fd.get(), &st) != 0)
        return system_error_text(errno);
    if (auto refused = not_a_document(st.st_mode))
        return refused;
    // Once the fd is known to be a regular file, blocking reads are turned back on so read_all
    // behaves as usual.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return system_error_text(errno);
    if (auto error = read_all(fd.get(), bytes))
        return error;
    // The stamp is written only when every step succeeded, so a failed read leaves the caller's
    // stamp as it was.
    if (stamp != nullptr)
        *stamp = stamp_of(st);
    return std::nullopt;
}

TextFormat detect_text_format(std::string_view bytes) {
    TextFormat format;
    format.byte_order_mark = bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    // A CR LF pair counts once, as a pair, and its LF is skipped so it is not also counted as a
    // line feed. For example, "a\r\nb\nc\r\n" gives line_feeds 1, pairs 2 and returns 0, so the
    // result is "\r\n" with mixed set.
    std::size_t line_feeds = 0, pairs = 0, returns = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++line_feeds;
        } else if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++pairs;
                ++i;
            } else {
                ++returns;
            }
        }
    }
    // The most common; a tie goes to the first in this order.
    const std::pair<std::size_t, const char*> kinds[] = {
        {line_feeds, "\n"}, {pairs, "\r\n"}, {returns, "\r"}};
    // Because best starts at 0 and only a strictly larger count moves it, all-zero counts give
    // "\n". One LF and one CR LF also give "\n", with mixed set since found is 2.
    std::size_t best = 0, found = 0;
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        found += kinds[k].first > 0 ? 1 : 0;
        if (kinds[k].first > kinds[best].first)
            best = k;
    }
    format.line_break = kinds[best].second;
    format.mixed = found > 1;
    return format;
}

std::string file_bytes_of(std::string_view text, const TextFormat& format) {
    std::string bytes;
    // The reserve is only an estimate: it allows about one line break in 32 characters to grow,
    // and the string grows further when there are more.
    bytes.reserve(text.size() + text.size() / 32 + kByteOrderMark.size());
    if (format.byte_order_mark)
        bytes.append(kByteOrderMark);
    for (const char c : text) {
        if (c == '\n')
            bytes.append(format.line_break);
        else
            bytes.push_back(c);
    }
    return bytes;
}

bool is_valid_utf8(std::string_view bytes) {
    // The bytes count as valid when the lossy decode returns them unchanged, meaning nothing had
    // to be replaced.
    return decode_utf8_lossy(bytes) == bytes;
}

// The mark is dropped before decoding, and decoding happens before line breaks are handled. For
// example, "a\r\r\nb" becomes "a\n\nb": the lone CR and the CR LF pair each become one line feed.
std::string editor_text_of(std::string_view bytes) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        bytes.remove_prefix(kByteOrderMark.size());
    const std::string decoded = decode_utf8_lossy(bytes);
    std::string text;
    text.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] != '\r') {
            text.push_back(decoded[i]);
            continue;
        }
        text.push_back('\n');
        if (i + 1 < decoded.size() && decoded[i + 1] == '\n')
            ++i;
    }
    return text;
}

// Trailing slashes are trimmed but one character is always kept, so "/home/me/src/" gives "src",
// "a.c" with no slash gives itself, and "/" gives an empty name.
std::string file_base_name(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string display_name(std::string_view path) {
    return decode_utf8_lossy(file_base_name(path));
}

}  // namespace jex_studio::core
