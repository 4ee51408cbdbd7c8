#include "core/file_saving.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <random>
#include <utility>

#include "core/document_file.h"
#include "core/file_descriptor.h"
#include "core/file_saving_backup.h"
#include "core/scratch_file.h"
#include "core/system_calls.h"
#include "core/text.h"

// GLib's g_file_replace was measured for this (GLib 2.74, ext4): it keeps another user's file and
// hard links by writing in place, but its one-step replace drops extended attributes and access
// control lists, it cannot be asked to write in place when those cannot be copied, and it refuses
// a read-only file in a writable folder outright. The same choices are made here, with the
// attributes copied and the choice made on what the copy really kept.

namespace jex_studio::core {

namespace {

constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit for following links
constexpr int kTempAttempts = 100;
// ".jex-save-XXXXXXXX.tmp" whatever the file is called: a name that grew from the file's own
// would be refused for a file whose name is already as long as the folder allows (255 bytes).
constexpr std::string_view kTempPrefix = ".jex-save-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandomLength = 8;
// A temporary file this old and unlocked was left by a studio that was killed while saving.
constexpr time_t kLeftoverAgeSeconds = 60;
// Created private whatever the target's mode is: the new text of a private file must not be
// readable, even for a moment, by someone who opens the temporary file early.
constexpr mode_t kPrivateMode = 0600;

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

std::string random_name(std::string_view prefix, std::string_view suffix) {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name(prefix);
    for (std::size_t i = 0; i < kTempRandomLength; ++i)
        name.push_back(kDigits[generator() % (sizeof kDigits - 1)]);
    return name.append(suffix);
}

bool is_temporary_name(std::string_view name) {
    return name.size() == kTempPrefix.size() + kTempRandomLength + kTempSuffix.size() &&
           name.starts_with(kTempPrefix) && name.ends_with(kTempSuffix);
}

bool write_all_at(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

// The whole file from its start: the writes in place use positions of their own.
std::optional<std::string> read_all_at(int fd, std::string& bytes) {
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return system_error_text(errno);
    return read_all(fd, bytes);
}

// A temporary file of ours in a folder, locked for as long as it is being written, so that no
// other studio's start takes it for a leftover.
struct Temporary {
    int directory = -1;
    std::string name;
    FileDescriptor fd;

    // Removes the file unless it was renamed into place.
    ~Temporary() {
        if (fd.get() >= 0 || !name.empty())
            ::unlinkat(directory, name.c_str(), 0);
    }
    void placed() { name.clear(); }
};

// Creates a private temporary file in `directory`; errno when none can be made.
int create_temporary(int directory, Temporary& temp) {
    temp.directory = directory;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::string name = random_name(kTempPrefix, kTempSuffix);
        temp.fd.reset(::openat(directory, name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateMode));
        if (temp.fd.get() >= 0) {
            temp.name = name;
            lock_file(temp.fd.get(), true);  // a fresh file: no one else holds its lock
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Flushes the temporary file, renames it to `name` and flushes the folder that holds the rename.
std::optional<std::string> put_in_place(Temporary& temp, const std::string& name) {
    if (::fsync(temp.fd.get()) != 0)
        return system_error_text(errno);
    // Closed by hand: a write-back error may only show here.
    if (::close(temp.fd.release()) != 0)
        return system_error_text(errno);
    if (::renameat(temp.directory, temp.name.c_str(), temp.directory, name.c_str()) != 0)
        return system_error_text(errno);
    temp.placed();
    // The rename itself lives in the directory: flush that too, or a power cut may undo it.
    ::fsync(temp.directory);
    return std::nullopt;
}

// What a one-step replace of an existing file could not give the new file, checked on the new
// file itself: its owner, group and mode, and its attributes.
bool keeps_what_the_file_was(int fd, const struct stat& existing) {
    struct stat made {};
    return ::fstat(fd, &made) == 0 && made.st_uid == existing.st_uid &&
           made.st_gid == existing.st_gid && (made.st_mode & 07777) == (existing.st_mode & 07777);
}

enum class Replaced { done, failed, keep_in_place };

// The one-step replace. `existing` is the file replaced, if there is one; keep_in_place when
// the new file could not keep what it was, and nothing was changed.
Replaced replace_in_one_step(int directory, const std::string& target, std::string_view bytes,
                             const struct stat* existing, mode_t mode, std::string& error) {
    Temporary temp;
    if (const int failure = create_temporary(directory, temp); failure != 0) {
        // A folder this user cannot write may hold a file they can.
        if (existing != nullptr && (failure == EACCES || failure == EPERM))
            return Replaced::keep_in_place;
        error = system_error_text(failure);
        return Replaced::failed;
    }
    if (!write_all_at(temp.fd.get(), bytes, 0)) {
        error = system_error_text(errno);
        return Replaced::failed;
    }
    if (existing != nullptr) {
        // Owner first: a change of owner may clear the set-id bits that the mode restores. Only
        // the superuser may give a file away; whether it worked is seen on the file below.
        if (::fchown(temp.fd.get(), existing->st_uid, existing->st_gid) != 0) {
        }
        if (copy_extended_attributes(target, temp.fd.get()))
            return Replaced::keep_in_place;
    }
    if (::fchmod(temp.fd.get(), mode) != 0) {
        error = system_error_text(errno);
        return Replaced::failed;
    }
    if (existing != nullptr && !keeps_what_the_file_was(temp.fd.get(), *existing))
        return Replaced::keep_in_place;
    if (auto failure = put_in_place(temp, file_base_name(target))) {
        error = *failure;
        return Replaced::failed;
    }
    return Replaced::done;
}

// Writes `bytes` over the file itself, which keeps everything about it but its bytes.
std::optional<std::string> write_in_place(const std::string& target, std::string_view bytes,
                                          const std::string& backup_folder,
                                          const std::string& path) {
    const FileDescriptor fd(::open(target.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return system_error_text(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return system_error_text(errno);
    if (!S_ISREG(st.st_mode))
        return system_error_text(EINVAL);
    std::string old_bytes;
    if (auto error = read_all_at(fd.get(), old_bytes))
        return error;
    std::string backup;
    if (auto error = keep_backup(backup_folder, path, old_bytes, backup))
        return "no backup copy could be kept before writing in place: " + *error;
    // Over the old bytes, then the tail cut: a full disk fails on the first block past the old
    // size, while the blocks the old bytes had are still there to take them back.
    std::optional<std::string> error;
    if (!write_all_at(fd.get(), bytes, 0) ||
        ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd.get()) != 0) {
        error = system_error_text(errno);
        if (write_all_at(fd.get(), old_bytes, 0) &&
            ::ftruncate(fd.get(), static_cast<off_t>(old_bytes.size())) == 0 &&
            ::fsync(fd.get()) == 0)
            remove_backup(backup);
        else
            *error += " (the old text is kept in " + backup + ")";
        return error;
    }
    remove_backup(backup);
    return std::nullopt;
}

std::optional<std::string> write_file(const std::string& path, std::string_view bytes,
                                      const std::string& backup_folder) {
    std::string target;
    if (auto error = follow_links(path, target))
        return error;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    const FileDescriptor directory(
        ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
        return system_error_text(errno);
    remove_leftover_temporary_files(directory.get());

    // A new file gets 0666 less the umask, as any editor's plain create would.
    const mode_t mode = exists ? existing.st_mode & 07777 : 0666 & ~process_umask();
    const bool keep = exists && S_ISREG(existing.st_mode);
    // Other names of the same file would keep the old text after a replace.
    if (keep && existing.st_nlink > 1)
        return write_in_place(target, bytes, backup_folder, path);
    std::string error;
    switch (replace_in_one_step(directory.get(), target, bytes, keep ? &existing : nullptr, mode,
                                error)) {
        case Replaced::done:
            return std::nullopt;
        case Replaced::failed:
            return error;
        case Replaced::keep_in_place:
            return write_in_place(target, bytes, backup_folder, path);
    }
    return error;
}

}  // namespace

std::optional<std::string> save_file(const std::string& path, std::string_view bytes,
                                     const std::string& backup_folder) {
    auto error = write_file(path, bytes, backup_folder);
    // The file is whole: a backup that an interrupted save of it left is of no more use.
    if (!error && !backup_folder.empty())
        forget_backups_of(backup_folder, path);
    return error;
}

std::optional<std::string> save_needs_permission(const std::string& path) {
    std::string target;
    struct stat st {};
    if (follow_links(path, target) || ::stat(target.c_str(), &st) != 0)
        return std::nullopt;
    // The superuser may write anything, so for them read-only means what the mode says.
    const bool read_only = ::geteuid() == 0
                               ? (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
                               : ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
                                     (errno == EACCES || errno == EPERM);
    if (!read_only)
        return std::nullopt;
    return "\u201C" + display_name(path) + "\u201D is read-only.";
}

std::optional<std::string> replace_own_file(int directory, const std::string& name,
                                            std::string_view bytes, mode_t mode) {
    Temporary temp;
    if (const int failure = create_temporary(directory, temp); failure != 0)
        return system_error_text(failure);
    if (!write_all_at(temp.fd.get(), bytes, 0) || ::fchmod(temp.fd.get(), mode) != 0)
        return system_error_text(errno);
    return put_in_place(temp, name);
}

void remove_leftover_temporary_files(int directory) {
    const int listed = ::dup(directory);
    if (listed < 0)
        return;
    DIR* listing = ::fdopendir(listed);
    if (listing == nullptr) {
        ::close(listed);
        return;
    }
    ::rewinddir(listing);
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!is_temporary_name(name))
            continue;
        const FileDescriptor fd(
            ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - modification_time(st).tv_sec < kLeftoverAgeSeconds)
            continue;
        // Locked: a save still running, here or in another studio.
        if (!lock_file(fd.get(), false))
            continue;
        // The very file that was checked, not one put at its name since.
        struct stat named {};
        if (::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            ::unlinkat(directory, name.c_str(), 0);
    }
    ::closedir(listing);
}

void remove_leftover_temporary_files(const std::string& directory) {
    const FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        remove_leftover_temporary_files(fd.get());
}

}  // namespace jex_studio::core
