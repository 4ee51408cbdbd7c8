#include "shell/document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>

#include "file_descriptor.h"
#include "text.h"

namespace jex_studio::shell {

namespace {

constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit for following links
constexpr int kTempAttempts = 100;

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

}  // namespace

std::optional<std::string> write_file_atomically(const std::string& path, std::string_view bytes,
                                                 std::optional<mode_t> forced_mode) {
    std::string target;
    if (auto error = follow_links(path, target))
        return error;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    const std::string directory = directory_of(target);

    // 0666 lets the umask decide for a new file, as any editor's plain create would.
    const mode_t create_mode = forced_mode.value_or(0666);
    std::string temp;
    FileDescriptor fd;
    for (int attempt = 0; attempt < kTempAttempts && fd.get() < 0; ++attempt) {
        temp = directory + "/." + file_base_name(target) + "." + random_suffix() + ".tmp";
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        create_mode));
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
    if (forced_mode) {
        if (::fchmod(fd.get(), *forced_mode) != 0)
            return fail(errno);
    } else if (exists) {
        // Owner first: a change of owner may clear the set-id bits that the mode restores.
        if (::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
            // Only the superuser may give a file away; ours it stays, like any editor's copy.
        }
        if (::fchmod(fd.get(), existing.st_mode & 07777) != 0)
            return fail(errno);
    }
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
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return system_error_text(errno);
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return std::nullopt;
}

bool is_valid_utf8(std::string_view bytes) {
    return decode_utf8_lossy(bytes) == bytes;
}

std::string editor_text_of(std::string_view bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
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

}  // namespace jex_studio::shell
