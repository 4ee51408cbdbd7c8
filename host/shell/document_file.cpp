#include "shell/document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <random>
#include <utility>

#include "core/file_descriptor.h"
#include "core/text.h"

namespace jex_studio::shell {

namespace {

constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit for following links
constexpr int kTempAttempts = 100;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string directory_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to `path` lands in: links followed, dangling ones included, so that saving
// through a link replaces what it points at instead of the link itself.
std::optional<std::string> follow_links(std::string path, std::string& resolved) {
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            resolved = path;
            return std::nullopt;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return system_error_text(errno);
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : directory_of(path) + "/" + target;
    }
    return system_error_text(ELOOP);
}

std::string random_suffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix.push_back(kDigits[generator() % (sizeof kDigits - 1)]);
    return suffix;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

TemporaryFileHook& temporary_file_hook() {
    static TemporaryFileHook hook;
    return hook;
}

// The process's umask, without changing it. umask() can only be read by setting it, and that
// is process-wide: a thread creating a file between the two calls would get the wrong mode
// (commands run on a worker thread). Linux shows it in /proc/self/status since 4.7; the
// two-call read is the fallback for a system without it.
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        unsigned int mask = 0;
        if (std::sscanf(line.c_str(), "Umask: %o", &mask) == 1)
            return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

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

}  // namespace

void set_temporary_file_hook(TemporaryFileHook hook) {
    temporary_file_hook() = std::move(hook);
}

std::optional<std::string> write_file_atomically(const std::string& path, std::string_view bytes,
                                                 std::optional<mode_t> forced_mode) {
    std::string target;
    if (auto error = follow_links(path, target))
        return error;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    const std::string directory = directory_of(target);

    // Created private whatever the target's mode is: the new text of a private file must not be
    // readable, even for a moment, by someone who opens the temporary file early. The final mode
    // is given only once all of the text is in.
    constexpr mode_t kPrivateMode = 0600;
    // A new file gets 0666 less the umask, as any editor's plain create would.
    const mode_t final_mode = forced_mode ? *forced_mode
                              : exists    ? existing.st_mode & 07777
                                          : 0666 & ~current_umask();
    std::string temp;
    FileDescriptor fd;
    for (int attempt = 0; attempt < kTempAttempts && fd.get() < 0; ++attempt) {
        temp = directory + "/." + file_base_name(target) + "." + random_suffix() + ".tmp";
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        kPrivateMode));
        if (fd.get() < 0 && errno != EEXIST)
            return system_error_text(errno);
    }
    if (fd.get() < 0)
        return system_error_text(EEXIST);

    auto fail = [&](int error) {
        fd.reset();
        ::unlink(temp.c_str());
        return system_error_text(error);
    };
    if (!write_all(fd.get(), bytes))
        return fail(errno);
    if (const auto& hook = temporary_file_hook())
        hook(temp, fd.get());
    // Owner first: a change of owner may clear the set-id bits that the mode restores.
    if (!forced_mode && exists && ::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
        // Only the superuser may give a file away; ours it stays, like any editor's copy.
    }
    if (::fchmod(fd.get(), final_mode) != 0)
        return fail(errno);
    if (::fsync(fd.get()) != 0)
        return fail(errno);
    // Closed by hand: a write-back error may only show here.
    if (::close(fd.release()) != 0)
        return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return system_error_text(error);
    }
    // The rename itself lives in the directory: flush that too, or a power cut may undo it.
    if (const FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        dir.get() >= 0)
        ::fsync(dir.get());
    return std::nullopt;
}

std::optional<std::string> read_whole_file(const std::string& path, std::string& bytes) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return system_error_text(errno);
    return read_all(fd.get(), bytes);
}

bool FileStamp::operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

FileStamp stamp_of(const struct stat& st) {
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::optional<FileStamp> file_stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return stamp_of(st);
}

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
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return system_error_text(errno);
    if (auto error = read_all(fd.get(), bytes))
        return error;
    if (stamp != nullptr)
        *stamp = stamp_of(st);
    return std::nullopt;
}

TextFormat detect_text_format(std::string_view bytes) {
    TextFormat format;
    format.byte_order_mark = bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark;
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
    return decode_utf8_lossy(bytes) == bytes;
}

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

std::string file_base_name(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string display_name(std::string_view path) {
    return decode_utf8_lossy(file_base_name(path));
}

}  // namespace jex_studio::shell
