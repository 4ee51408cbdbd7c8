#include "shell/recovery_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>
#include <utility>
#include <vector>

#include "core/text.h"
#include "shell/document_file.h"

namespace jex_studio::shell {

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

// The same file at `path` as the one open on `fd`: a lock on a file that was removed (by its
// owner closing normally) and replaced since it was opened guards nothing.
bool still_named(int fd, const std::string& path) {
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

struct Candidate {
    std::string stem;
    struct timespec modified {};
};

// The names with a lock file, newest copy first.
std::vector<Candidate> candidates(const std::string& directory) {
    std::vector<Candidate> found;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!ends_with(name, kLockSuffix))
            continue;
        Candidate candidate{without_suffix(name, kLockSuffix), {}};
        struct stat st {};
        const std::string copy = directory + "/" + candidate.stem + std::string(kCopySuffix);
        if (::stat(copy.c_str(), &st) == 0)
            candidate.modified = st.st_mtim;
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
// <unix time>.json". Where it now is, or the system's error text.
std::variant<std::string, int> set_copy_aside(const std::string& directory, const std::string& stem,
                                              const std::string& copy_path) {
    const std::string base = directory + "/" + std::string(kSetAsidePrefix) + stem + "-" +
                             std::to_string(std::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside =
            base + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + std::string(kCopySuffix);
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0)
            continue;
        if (::rename(copy_path.c_str(), aside.c_str()) != 0)
            return errno;
        return aside;
    }
    return EEXIST;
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

}  // namespace

std::string write_recovery_copy(const RecoveryCopy& copy) {
    nlohmann::json value{{"text", copy.text}, {"path", copy.path}};
    if (!is_valid_utf8(copy.path))
        value["path_bytes"] = hex_of(copy.path);
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<RecoveryCopy> read_recovery_copy(std::string_view json) {
    const auto value = nlohmann::json::parse(json, nullptr, false);
    if (!value.is_object() || !value.contains("text") || !value["text"].is_string())
        return std::nullopt;
    RecoveryCopy copy{value["text"].get<std::string>(), {}};
    if (value.contains("path") && value["path"].is_string())
        copy.path = value["path"].get<std::string>();
    if (value.contains("path_bytes") && value["path_bytes"].is_string())
        if (auto exact = bytes_of_hex(value["path_bytes"].get<std::string>()))
            copy.path = std::move(*exact);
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
    for (const Candidate& candidate : candidates(directory)) {
        const std::string base = directory + "/" + candidate.stem;
        const std::string lock = base + std::string(kLockSuffix);
        FileDescriptor fd(::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() < 0)
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !still_named(fd.get(), lock))
            continue;  // a running studio's, or gone since the listing
        const std::string copy_path = base + std::string(kCopySuffix);
        struct stat st {};
        if (::lstat(copy_path.c_str(), &st) != 0 && errno == ENOENT) {
            // Ended before it wrote anything: nothing to restore, nothing to keep.
            ::unlink(lock.c_str());
            continue;
        }
        std::string bytes;
        std::optional<RecoveryCopy> copy;
        auto error = read_document_file(copy_path, bytes);
        if (!error && !(copy = read_recovery_copy(bytes)))
            error = "not a well-formed recovery copy";
        if (error) {
            // Someone's work may still be in there: keep it where a person can look.
            const auto aside = set_copy_aside(directory, candidate.stem, copy_path);
            if (const auto* moved = std::get_if<std::string>(&aside)) {
                store.set_aside_.push_back({*moved, *error});
                ::unlink(lock.c_str());
            } else {
                store.set_aside_.push_back(
                    {copy_path,
                     *error + "; not moved aside: " + system_error_text(std::get<int>(aside))});
            }
            continue;
        }
        store.copy_path_ = copy_path;
        store.lock_path_ = lock;
        store.lock_ = std::move(fd);
        store.leftover_ = std::move(copy);
        return store;
    }

    // A fresh name. The lock is taken before the file gets its listed name, so no other studio
    // ever sees an unlocked lock file of a running one.
    const std::string base = directory + "/" + fresh_stem();
    const std::string pending = base + std::string(kPendingSuffix);
    FileDescriptor fd(::open(pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kCopyMode));
    if (fd.get() < 0)
        return system_error_text(errno);
    store.lock_path_ = base + std::string(kLockSuffix);
    if (::flock(fd.get(), LOCK_EX) != 0 ||
        ::rename(pending.c_str(), store.lock_path_.c_str()) != 0) {
        const int error = errno;
        ::unlink(pending.c_str());
        return system_error_text(error);
    }
    store.lock_ = std::move(fd);
    store.copy_path_ = base + std::string(kCopySuffix);
    return store;
}

std::optional<std::string> RecoveryStore::save(const RecoveryCopy& copy) {
    if (lock_.get() < 0)
        return std::nullopt;  // discarded: the studio is closing
    return write_file_atomically(copy_path_, write_recovery_copy(copy), kCopyMode);
}

void RecoveryStore::discard() {
    if (lock_.get() < 0)
        return;
    // Copy first: a lock file without a copy is cleaned up by the next start; the reverse
    // would be a copy no one could claim.
    ::unlink(copy_path_.c_str());
    ::unlink(lock_path_.c_str());
    lock_.reset();
}

}  // namespace jex_studio::shell
