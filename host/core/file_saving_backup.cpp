/*
 * Keeps a copy of a file's old bytes before it is written in place, as two private files in a
 * backup folder: a data file named "backup-" plus eight random characters, and a note with the
 * same name plus ".of" that holds the document's path. keep_backup writes the data first, then the
 * note, then flushes the folder. remove_backup deletes the note first, then the data. At start,
 * interrupted_saves goes through the pairs: it removes those that are cut off, unreadable, or
 * whose document already reads the same as the copy, and returns the rest. After a save succeeds,
 * forget_backups_of removes every pair whose note names that path. The only state shared between
 * these functions is the folder on disk.
 */
#include "core/file_saving_backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "core/document_file.h"
#include "core/file_descriptor.h"
#include "core/scratch_file.h"
#include "core/text.h"

namespace jex_studio::core {

namespace {

constexpr std::string_view kBackupPrefix = "backup-";
constexpr std::string_view kOfSuffix = ".of";
constexpr int kNameAttempts = 100;
constexpr mode_t kPrivateMode = 0600;

// The generator is seeded once per thread. Each of the eight characters is picked from the 36 in
// kDigits.
std::string random_backup_name() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name(kBackupPrefix);
    for (int i = 0; i < 8; ++i)
        name.push_back(kDigits[generator() % (sizeof kDigits - 1)]);
    return name;
}

// Writes a new private file at `path` (never through a link), flushed; errno on failure.
int write_new_file(const std::string& path, std::string_view bytes) {
    // Together, O_EXCL and O_NOFOLLOW make an existing name fail with EEXIST, a link at that name
    // included, so the caller moves on to another name instead of writing through it.
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateMode));
    if (fd.get() < 0)
        return errno;
    // Short writes are continued from where they stopped until every byte is written.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // The file is flushed before returning, so the copy is on disk before the document it protects
    // is changed.
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

// A regular file of this user's, read without following a link.
std::optional<std::string> read_own_file(const std::string& path) {
    // O_NONBLOCK keeps a named pipe left at this name from stalling the read. Another user's file,
    // a file that is not regular, or any failure all give nothing.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
        return std::nullopt;
    std::string bytes;
    if (read_all(fd.get(), bytes))
        return std::nullopt;
    return bytes;
}

// The backups in `folder`: the data file's name, for each that has one.
std::vector<std::string> backup_names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // Any entry starting with "backup-" and not ending in ".of" counts as a data file,
        // whatever follows the prefix.
        if (name.starts_with(kBackupPrefix) && !name.ends_with(kOfSuffix))
            names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

}  // namespace

std::optional<std::string> keep_backup(const std::string& folder, const std::string& path,
                                       std::string_view old_bytes, std::string& backup) {
    std::string where = folder;
    if (where.empty())
        if (auto error = private_scratch_folder(where))
            return error;
    // Only a name that already exists leads to another try; any other failure ends the loop at
    // once.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        backup = join_path(where, random_backup_name());
        const int failure = write_new_file(backup, old_bytes);
        if (failure == EEXIST)
            continue;
        // errno is set to the note's result so that the error line below picks it up. For example,
        // if the data is written but the note fails with ENOSPC, the error is ENOSPC and both
        // files are removed.
        if (failure == 0 && (errno = write_new_file(backup + std::string(kOfSuffix), path)) == 0) {
            // The new names are in the folder: flush it, as the file itself is about to change.
            const FileDescriptor directory(
                ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (directory.get() >= 0)
                ::fsync(directory.get());
            return std::nullopt;
        }
        const int error = failure != 0 ? failure : errno;
        remove_backup(backup);
        return system_error_text(error);
    }
    return system_error_text(EEXIST);
}

void remove_backup(const std::string& backup) {
    // The note first: a data file without its note is a backup cut off, removed at the next start.
    ::unlink((backup + std::string(kOfSuffix)).c_str());
    ::unlink(backup.c_str());
}

std::vector<InterruptedSave> interrupted_saves(const std::string& folder) {
    std::vector<InterruptedSave> found;
    for (const auto& name : backup_names(folder)) {
        const std::string backup = join_path(folder, name);
        const auto file = read_own_file(backup + std::string(kOfSuffix));
        if (!file) {
            remove_backup(backup);
            continue;
        }
        std::string now;
        const auto old_bytes = read_own_file(backup);
        // read_document_file returns nothing on success, so this case is a document that read back
        // fine and equals the old bytes. A document that cannot be read keeps its backup.
        if (!old_bytes || (!read_document_file(*file, now) && now == *old_bytes)) {
            remove_backup(backup);
            continue;
        }
        found.push_back({*file, backup});
    }
    return found;
}

void forget_backups_of(const std::string& folder, const std::string& path) {
    for (const auto& name : backup_names(folder)) {
        const std::string backup = join_path(folder, name);
        // An unreadable note gives nothing, which never equals `path`. The note is compared byte
        // for byte with `path` as it was given.
        if (read_own_file(backup + std::string(kOfSuffix)) == path)
            remove_backup(backup);
    }
}

}  // namespace jex_studio::core
