#include "scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "file_descriptor.h"
#include "text.h"

namespace jex_studio {

namespace {

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string not_owned_text(const std::string& path, std::string_view what) {
    return "Refusing to use " + path + ": " + std::string(what);
}

}  // namespace

std::string scratch_directory() {
    // An empty value names no directory, so it counts as unset.
    if (auto dir = env_or_empty("TMPDIR"); !dir.empty())
        return dir;
    if (auto dir = env_or_empty("XDG_RUNTIME_DIR"); !dir.empty())
        return dir;
    return "/tmp";
}

std::string join_path(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

std::optional<std::string> write_private_file(const std::string& path, std::string_view bytes) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return not_owned_text(path, "it is a symbolic link, not a regular file owned by you");
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            return not_owned_text(path, "it is not a regular file owned by you");
    }
    // O_NOFOLLOW refuses a link at the last component; O_NONBLOCK keeps a planted FIFO from
    // blocking the open. Truncation waits until the file is known to be ours.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ELOOP)
            return not_owned_text(path, "it is a symbolic link, not a regular file owned by you");
        return system_error_text(errno);
    }
    FileDescriptor file(fd);
    // Checked again on what was opened: something may have been planted since the lstat.
    if (::fstat(fd, &st) != 0)
        return system_error_text(errno);
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return not_owned_text(path, "it is not a regular file owned by you");
    // Overwrite from the start and then cut the old tail, rather than truncating to zero first:
    // ext4 starts writing a file back to disk on close when it was emptied and rewritten, which
    // costs every encode about half a millisecond.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return system_error_text(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        return system_error_text(errno);
    return std::nullopt;
}

std::optional<std::string> refuse_foreign_executable(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;  // nothing there yet
    if (S_ISLNK(st.st_mode))
        return not_owned_text(path, "it is a symbolic link, not a program you built");
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return not_owned_text(path, "it is not a regular file owned by you");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return not_owned_text(path, "other users can write to it");
    return std::nullopt;
}

}  // namespace jex_studio
