#include "core/scratch_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "core/file_descriptor.h"
#include "core/system_calls.h"
#include "core/text.h"

namespace jex_studio::core {

namespace {

constexpr mode_t kPrivateFileMode = S_IRUSR | S_IWUSR;
constexpr std::string_view kFolderPattern = "jex-studio-XXXXXX";
constexpr std::string_view kFolderPrefix = "jex-studio-";
// Held locked by the running studio for as long as its folder exists: a folder whose lock can be
// taken belongs to no live studio.
constexpr const char* kLockName = ".lock";
// A folder left this long by a studio that ended without removing it (killed) is removed at
// start; a younger one may belong to a studio that is just starting.
constexpr time_t kLeftoverFolderAgeSeconds = 24 * 60 * 60;

// The folder this process made, and where; empty before the first use.
struct ScratchFolder {
    std::mutex lock;
    std::string parent;
    std::string path;
    FileDescriptor held;  // the folder's lock file, locked
    pid_t owner = 0;      // a forked child is another studio and makes its own
};

ScratchFolder& scratch_folder_state() {
    static ScratchFolder state;
    return state;
}

// A private directory of this user, seen without following a link.
bool is_private_directory(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool still_ours(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && is_private_directory(st);
}

// Empties the directory open on `dir` (taken over and closed), descending only into real
// directories: a link inside is removed itself, never followed.
void remove_contents(int dir) {
    DIR* listing = ::fdopendir(dir);
    if (listing == nullptr) {
        ::close(dir);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (::unlinkat(dir, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        const int child =
            ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            remove_contents(child);
            ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
        }
    }
    ::closedir(listing);
}

void remove_folder(const std::string& path) {
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;  // gone already, or a link planted at its name
    struct stat st {};
    if (::fstat(dir, &st) != 0 || !is_private_directory(st)) {
        ::close(dir);
        return;
    }
    remove_contents(dir);
    ::rmdir(path.c_str());
}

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
    if (auto dir = user_runtime_directory(); !dir.empty())
        return dir;
    return "/tmp";
}

std::string ScratchFolderFailure::described() const {
    return "The temporary folder " + directory + " cannot be used: " + reason;
}

std::optional<std::string> private_scratch_folder(std::string& folder) {
    if (auto failure = scratch_folder(folder))
        return failure->described();
    return std::nullopt;
}

std::optional<ScratchFolderFailure> scratch_folder(std::string& folder) {
    ScratchFolder& state = scratch_folder_state();
    const std::lock_guard guard(state.lock);
    const std::string parent = scratch_directory();
    if (state.owner == ::getpid() && state.parent == parent && still_ours(state.path)) {
        folder = state.path;
        return std::nullopt;
    }
    if (state.owner == ::getpid() && !state.path.empty())
        remove_folder(state.path);
    // mkdtemp creates the directory 0700 under a name no one held, and fails rather than follow
    // a link planted at it.
    std::string path = join_path(parent, kFolderPattern);
    if (::mkdtemp(path.data()) == nullptr)
        return ScratchFolderFailure{system_error_text(errno), parent};
    const FileDescriptor created(
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    FileDescriptor lock(created.get() < 0
                            ? -1
                            : ::openat(created.get(), kLockName,
                                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                       kPrivateFileMode));
    if (lock.get() < 0 || !core::lock_file(lock.get(), true)) {
        const int error = errno;
        remove_folder(path);
        return ScratchFolderFailure{system_error_text(error), parent};
    }
    state.parent = parent;
    state.path = path;
    state.held = std::move(lock);
    state.owner = ::getpid();
    folder = path;
    return std::nullopt;
}

void remove_scratch_folder() {
    ScratchFolder& state = scratch_folder_state();
    const std::lock_guard guard(state.lock);
    if (state.owner == ::getpid() && !state.path.empty())
        remove_folder(state.path);
    state.parent.clear();
    state.path.clear();
    state.held.reset();
    state.owner = 0;
}

void remove_leftover_scratch_folders() {
    const std::string parent = scratch_directory();
    const FileDescriptor directory(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* listing = directory.get() < 0 ? nullptr : ::fdopendir(::dup(directory.get()));
    if (listing == nullptr)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() != kFolderPattern.size() || !name.starts_with(kFolderPrefix))
            continue;
        // Opened without following a link, and checked on what was opened.
        const int folder = ::openat(directory.get(), name.c_str(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        struct stat st {};
        if (::fstat(folder, &st) != 0 || !is_private_directory(st) ||
            now - core::modification_time(st).tv_sec < kLeftoverFolderAgeSeconds) {
            ::close(folder);
            continue;
        }
        // The running studio holds this lock; a folder made before there was one has none.
        const FileDescriptor lock(
            ::openat(folder, kLockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if ((lock.get() >= 0 && !core::lock_file(lock.get(), false)) ||
            (lock.get() < 0 && errno != ENOENT)) {
            ::close(folder);
            continue;
        }
        remove_contents(folder);
        ::unlinkat(directory.get(), name.c_str(), AT_REMOVEDIR);
    }
    ::closedir(listing);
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
    // blocking the open. Truncation waits until the file is known to be ours. The file holds the
    // user's source and may sit in the shared /tmp, so only its owner may read it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          kPrivateFileMode);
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
    // A file left by an earlier version, created readable by everyone, is narrowed before the
    // new source goes into it.
    if ((st.st_mode & 07777) != kPrivateFileMode && ::fchmod(fd, kPrivateFileMode) != 0)
        return system_error_text(errno);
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

std::optional<std::string> refuse_to_build_over(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;  // nothing there yet
    if (S_ISLNK(st.st_mode))
        return not_owned_text(path, "it is a symbolic link, not a program you built");
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return not_owned_text(path, "it is not a regular file owned by you");
    return std::nullopt;
}

std::optional<std::string> claim_built_executable(const std::string& path) {
    // O_NOFOLLOW refuses a link at the last component; O_NONBLOCK keeps a FIFO from blocking.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;  // nothing to run: the run step reports it
        if (errno == ELOOP)
            return not_owned_text(path, "it is a symbolic link, not a program you built");
        return system_error_text(errno);
    }
    FileDescriptor file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return system_error_text(errno);
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return not_owned_text(path, "it is not a regular file owned by you");
    // The compiler creates the file with the user's file-creation mask; under 002 (the default
    // where every user has a group of their own) that leaves it writable by the group.
    constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;
    if ((st.st_mode & kWritableByOthers) != 0 &&
        ::fchmod(fd, static_cast<mode_t>(st.st_mode & 07777 & ~kWritableByOthers)) != 0)
        return system_error_text(errno);
    return std::nullopt;
}

}  // namespace jex_studio::core
