/*
 * Appends each start-up stage, once, to the file named by the environment variable. The file is
 * opened a single time by a function-local static on first use. The mutex makes the seen-set check
 * and the write one step across threads.
 */
#include "shell/window/startup_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

namespace jex_studio::shell {

namespace {

constexpr const char* kTraceVariable = "JEX_STUDIO_STARTUP_TRACE";

struct Trace {
    int fd = -1;
    std::mutex lock;
    std::set<std::string, std::less<>> seen;

    Trace() {
        // An unset or empty variable leaves fd at -1, and so does a failed open; every later call
        // then returns at once.
        if (const char* path = std::getenv(kTraceVariable); path != nullptr && *path != '\0')
            fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
};

Trace& trace() {
    static Trace instance;
    return instance;
}

}  // namespace

bool startup_trace_enabled() {
    return trace().fd >= 0;
}

void trace_startup(std::string_view stage, std::string_view detail) {
    Trace& t = trace();
    if (t.fd < 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::string name(stage);
    if (!detail.empty())
        name.append(" ").append(detail);
    const std::scoped_lock hold(t.lock);
    if (!t.seen.insert(name).second)
        return;
    // For example, tv_sec 2 and tv_nsec 5000999 give 2005000 microseconds.
    const long long micros = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    const std::string line = std::to_string(micros) + " " + name + "\n";
    // A short or failed write only loses a line of the timeline.
    [[maybe_unused]] const ssize_t written = write(t.fd, line.data(), line.size());
}

}  // namespace jex_studio::shell
