#include "core/recovery_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>
#include <utility>
#include <vector>

#include "core/document_file.h"
#include "core/file_saving.h"
#include "core/system_calls.h"
#include "core/text.h"

namespace jex_studio::core {

namespace {

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kCopySuffix = ".json";
constexpr std::string_view kPendingSuffix = ".pending";
// Kept-aside copies end in ".json" but have no lock file, so open() never takes them again.
constexpr std::string_view kSetAsidePrefix = "damaged-";
constexpr mode_t kDirectoryMode = 0700;
constexpr mode_t kCopyMode = 0600;

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string without_suffix(std::string_view text, std::string_view suffix) {
    return std::string(text.substr(0, text.size() - suffix.size()));
}

std::string fresh_stem() {
    std::mt19937_64 generator{std::random_device{}()};
    return "copy-" + std::to_string(::getpid()) + "-" + std::to_string(generator() % 1000000000);
}

// The same file at `name` in `directory` as the one open on `fd`: a lock on a file that was
// removed (by its owner closing normally) and replaced since it was opened guards nothing.
bool still_named(int fd, int directory, const std::string& name) {
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 &&
           ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

struct Candidate {
    std::string stem;
    struct timespec modified {};
};

// The names with a lock file, newest copy first.
std::vector<Candidate> candidates(int directory) {
    std::vector<Candidate> found;
    const int listed = ::dup(directory);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (dir == nullptr) {
        if (listed >= 0)
            ::close(listed);
        return found;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!ends_with(name, kLockSuffix))
            continue;
        Candidate candidate{without_suffix(name, kLockSuffix), {}};
        struct stat st {};
        const std::string copy = candidate.stem + std::string(kCopySuffix);
        if (::fstatat(directory, copy.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            candidate.modified = modification_time(st);
        found.push_back(std::move(candidate));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.modified.tv_sec != b.modified.tv_sec)
            return a.modified.tv_sec > b.modified.tv_sec;
        return a.modified.tv_nsec > b.modified.tv_nsec;
    });
    return found;
}

// Moves a damaged copy out of the candidates' way under a name not yet taken: "damaged-<stem>-
// <unix time>.json". Its new name, or the system's error number.
std::variant<std::string, int> set_copy_aside(int directory, const std::string& stem,
                                              const std::string& copy_name) {
    const std::string base =
        std::string(kSetAsidePrefix) + stem + "-" + std::to_string(std::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside =
            base + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + std::string(kCopySuffix);
        struct stat st {};
        if (::fstatat(directory, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (::renameat(directory, copy_name.c_str(), directory, aside.c_str()) != 0)
            return errno;
        return aside;
    }
    return EEXIST;
}

// Reads the copy `name` in `directory`: a regular file of this user's, never through a link.
std::optional<std::string> read_copy(int directory, const std::string& name, std::string& bytes) {
    const FileDescriptor fd(
        ::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ELOOP ? "a symbolic link, never followed" : system_error_text(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return system_error_text(errno);
    if (S_ISDIR(st.st_mode))
        return system_error_text(EISDIR);
    if (!S_ISREG(st.st_mode))
        return std::string("not a regular file");
    if (st.st_uid != ::geteuid())
        return std::string("it belongs to another user");
    return read_all(fd.get(), bytes);
}

// Opens the folder of the copies if it is fit to hold them: a real folder (no link followed),
// this user's, and private (0700 or narrower), checked on what was opened. Someone who could
// write in it could plant a copy that the next start puts into the editor under a name of their
// choosing, or put a link where the writer would write. The reason when it is not fit.
std::optional<std::string> open_private_folder(const std::string& path, FileDescriptor& folder) {
    folder.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        struct stat st {};
        if ((errno == ELOOP || errno == ENOTDIR) && ::lstat(path.c_str(), &st) == 0 &&
            S_ISLNK(st.st_mode))
            return std::string("it is a symbolic link, not a folder");
        return system_error_text(errno);
    }
    struct stat st {};
    if (::fstat(folder.get(), &st) != 0)
        return system_error_text(errno);
    if (st.st_uid != ::geteuid())
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("other users may use it (mode ") + mode + ", not 0700)";
    }
    return std::nullopt;
}

}  // namespace

namespace {

// A file name is bytes, and JSON text is UTF-8: a name that is not valid UTF-8 is kept exactly
// as "path_bytes" beside the readable "path", so the restored document is that very file.
constexpr char kHexDigits[] = "0123456789abcdef";

std::string hex_of(std::string_view bytes) {
    std::string hex;
    for (const unsigned char byte : bytes) {
        hex.push_back(kHexDigits[byte >> 4]);
        hex.push_back(kHexDigits[byte & 0xF]);
    }
    return hex;
}

std::optional<std::string> bytes_of_hex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const char* high = std::strchr(kHexDigits, hex[i]);
        const char* low = std::strchr(kHexDigits, hex[i + 1]);
        if (hex[i] == '\0' || hex[i + 1] == '\0' || high == nullptr || low == nullptr)
            return std::nullopt;
        bytes.push_back(static_cast<char>((high - kHexDigits) << 4 | (low - kHexDigits)));
    }
    return bytes;
}

std::optional<struct timespec> time_of(const nlohmann::json& value) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() ||
        !value[1].is_number_integer())
        return std::nullopt;
    return timespec{value[0].get<time_t>(), value[1].get<long>()};
}

// A basis that is missing or malformed is unknown, never a wrong one.
std::optional<FileStamp> basis_of(const nlohmann::json& copy) {
    const auto found = copy.find("basis");
    if (found == copy.end() || !found->is_object())
        return std::nullopt;
    const auto& basis = *found;
    for (const char* field : {"device", "inode", "size"})
        if (!basis.contains(field) || !basis[field].is_number_integer())
            return std::nullopt;
    const auto modified = basis.contains("modified") ? time_of(basis["modified"]) : std::nullopt;
    const auto changed = basis.contains("changed") ? time_of(basis["changed"]) : std::nullopt;
    if (!modified || !changed)
        return std::nullopt;
    FileStamp stamp;
    stamp.device = basis["device"].get<dev_t>();
    stamp.inode = basis["inode"].get<ino_t>();
    stamp.size = basis["size"].get<off_t>();
    stamp.modified = *modified;
    stamp.changed = *changed;
    return stamp;
}

}  // namespace

std::string write_recovery_copy(const RecoveryCopy& copy) {
    nlohmann::json value{{"text", copy.text}, {"path", copy.path}};
    if (const auto& basis = copy.basis)
        value["basis"] = {{"device", basis->device},
                          {"inode", basis->inode},
                          {"size", basis->size},
                          {"modified", {basis->modified.tv_sec, basis->modified.tv_nsec}},
                          {"changed", {basis->changed.tv_sec, basis->changed.tv_nsec}}};
    if (!is_valid_utf8(copy.path))
        value["path_bytes"] = hex_of(copy.path);
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<RecoveryCopy> read_recovery_copy(std::string_view json) {
    const auto value = nlohmann::json::parse(json, nullptr, false);
    if (!value.is_object() || !value.contains("text") || !value["text"].is_string())
        return std::nullopt;
    RecoveryCopy copy{value["text"].get<std::string>(), {}, {}};
    if (value.contains("path") && value["path"].is_string())
        copy.path = value["path"].get<std::string>();
    if (value.contains("path_bytes") && value["path_bytes"].is_string())
        if (auto exact = bytes_of_hex(value["path_bytes"].get<std::string>()))
            copy.path = std::move(*exact);
    copy.basis = basis_of(value);
    return copy;
}

std::string default_recovery_directory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // XDG base directories ignore a relative value.
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/jex-studio";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/state/jex-studio";
}

std::variant<RecoveryStore, std::string> RecoveryStore::open(const std::string& directory) {
    // Missing parents too, private as XDG base directories should be (existing ones are
    // left as they are).
    for (std::size_t slash = directory.find('/', 1); slash != std::string::npos;
         slash = directory.find('/', slash + 1))
        ::mkdir(directory.substr(0, slash).c_str(), kDirectoryMode);
    if (::mkdir(directory.c_str(), kDirectoryMode) != 0 && errno != EEXIST)
        return system_error_text(errno);

    RecoveryStore store;
    store.folder_ = directory;
    if (auto unfit = open_private_folder(directory, store.directory_))
        return *unfit;
    const int folder = store.directory_.get();
    remove_leftover_temporary_files(folder);
    for (const Candidate& candidate : candidates(folder)) {
        const std::string lock = candidate.stem + std::string(kLockSuffix);
        FileDescriptor fd(::openat(folder, lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() < 0)
            continue;
        if (!lock_file(fd.get(), false) || !still_named(fd.get(), folder, lock))
            continue;  // a running studio's, or gone since the listing
        const std::string copy_name = candidate.stem + std::string(kCopySuffix);
        struct stat st {};
        if (::fstatat(folder, copy_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT) {
            // Ended before it wrote anything: nothing to restore, nothing to keep.
            ::unlinkat(folder, lock.c_str(), 0);
            continue;
        }
        std::string bytes;
        std::optional<RecoveryCopy> copy;
        auto error = read_copy(folder, copy_name, bytes);
        if (!error && !(copy = read_recovery_copy(bytes)))
            error = "not a well-formed recovery copy";
        if (error) {
            // Someone's work may still be in there: keep it where a person can look.
            const auto aside = set_copy_aside(folder, candidate.stem, copy_name);
            if (const auto* moved = std::get_if<std::string>(&aside)) {
                store.set_aside_.push_back({directory + "/" + *moved, *error});
                ::unlinkat(folder, lock.c_str(), 0);
            } else {
                store.set_aside_.push_back(
                    {directory + "/" + copy_name,
                     *error + "; not moved aside: " + system_error_text(std::get<int>(aside))});
            }
            continue;
        }
        store.copy_name_ = copy_name;
        store.copy_path_ = directory + "/" + copy_name;
        store.lock_name_ = lock;
        store.lock_ = std::move(fd);
        store.leftover_ = std::move(copy);
        return store;
    }

    // A fresh name. The lock is taken before the file gets its listed name, so no other studio
    // ever sees an unlocked lock file of a running one.
    const std::string stem = fresh_stem();
    const std::string pending = stem + std::string(kPendingSuffix);
    FileDescriptor fd(::openat(folder, pending.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kCopyMode));
    if (fd.get() < 0)
        return system_error_text(errno);
    store.lock_name_ = stem + std::string(kLockSuffix);
    if (!lock_file(fd.get(), true) ||
        ::renameat(folder, pending.c_str(), folder, store.lock_name_.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder, pending.c_str(), 0);
        return system_error_text(error);
    }
    store.lock_ = std::move(fd);
    store.copy_name_ = stem + std::string(kCopySuffix);
    store.copy_path_ = directory + "/" + store.copy_name_;
    return store;
}

std::optional<std::string> RecoveryStore::save(const RecoveryCopy& copy) {
    if (lock_.get() < 0)
        return std::nullopt;  // discarded: the studio is closing
    // Replaced by a rename in the private folder: whatever is at the copy's name, a link
    // included, is replaced itself and never written through.
    return replace_own_file(directory_.get(), copy_name_, write_recovery_copy(copy), kCopyMode);
}

void RecoveryStore::clear() {
    if (lock_.get() >= 0)
        ::unlinkat(directory_.get(), copy_name_.c_str(), 0);
}

void RecoveryStore::discard() {
    if (lock_.get() < 0)
        return;
    // Copy first: a lock file without a copy is cleaned up by the next start; the reverse
    // would be a copy no one could claim.
    ::unlinkat(directory_.get(), copy_name_.c_str(), 0);
    ::unlinkat(directory_.get(), lock_name_.c_str(), 0);
    lock_.reset();
}

}  // namespace jex_studio::core
