// Linux. A macOS build changes this file only: see docs/porting.md ("System calls").

#include "core/system_calls.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "core/text.h"

namespace jex_studio::core {

namespace {

// The names and values of extended attributes are short; a list or value that grows between
// asking its size and reading it is asked for again.
constexpr int kAttributeAttempts = 5;

// Reads a list or value whose size is asked for first: `call(buffer, size)` as the *xattr calls.
template <typename Call>
std::optional<std::vector<char>> read_sized(Call call) {
    for (int attempt = 0; attempt < kAttributeAttempts; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        std::vector<char> buffer(static_cast<std::size_t>(size));
        const ssize_t got = call(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

// Whether the list of attribute names (each ended by a NUL) holds `name`.
bool has_name(const std::vector<char>& names, const std::string& name) {
    for (std::size_t start = 0; start < names.size();) {
        const std::string listed(names.data() + start);
        if (listed == name)
            return true;
        start += listed.size() + 1;
    }
    return false;
}

}  // namespace

struct timespec modification_time(const struct stat& st) {
    return st.st_mtim;
}

struct timespec change_time(const struct stat& st) {
    return st.st_ctim;
}

bool lock_file(int fd, bool wait) {
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

namespace {

// umask() can only be read by setting it, and that is process-wide: a thread creating a file
// between the two calls would get the wrong mode (commands run on a worker thread). Linux shows
// it in /proc/self/status since 4.7; the two-call read is the fallback for an older kernel.
mode_t read_umask() {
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

// Written once by main() before any other thread exists, read only afterwards.
std::optional<mode_t> captured_umask;

}  // namespace

void capture_process_umask() {
    captured_umask = read_umask();
}

mode_t process_umask() {
    return captured_umask ? *captured_umask : read_umask();
}

int open_pipe(int fds[2]) {
    return ::pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
}

int close_descriptors_above(posix_spawnattr_t&, posix_spawn_file_actions_t& actions,
                            int highest_kept) {
    return posix_spawn_file_actions_addclosefrom_np(&actions, highest_kept + 1);
}

void name_this_thread(const char* name) {
    ::pthread_setname_np(::pthread_self(), name);
}

std::string user_runtime_directory() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return dir ? dir : "";
}

std::optional<std::string> copy_extended_attributes(const std::string& from, int to) {
    const auto names = read_sized(
        [&](char* buffer, std::size_t size) { return ::llistxattr(from.c_str(), buffer, size); });
    if (!names)
        return errno == ENOTSUP ? std::nullopt : std::optional(system_error_text(errno));
    // The list is names one after the other, each ended by a NUL.
    for (std::size_t start = 0; start < names->size();) {
        const std::string name(names->data() + start);
        start += name.size() + 1;
        const auto value = read_sized([&](char* buffer, std::size_t size) {
            return ::lgetxattr(from.c_str(), name.c_str(), buffer, size);
        });
        if (!value || ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0)
            return name + ": " + system_error_text(errno);
    }
    // What `to` got on its own when it was made (a folder's default access control list) and
    // `from` does not have: left there, it would give the new file a wider access than the old.
    const auto made =
        read_sized([&](char* buffer, std::size_t size) { return ::flistxattr(to, buffer, size); });
    if (!made)
        return errno == ENOTSUP ? std::nullopt : std::optional(system_error_text(errno));
    for (std::size_t start = 0; start < made->size();) {
        const std::string name(made->data() + start);
        start += name.size() + 1;
        if (!has_name(*names, name) && ::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return name + ": " + system_error_text(errno);
    }
    return std::nullopt;
}

}  // namespace jex_studio::core
