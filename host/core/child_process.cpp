#include "core/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <set>
#include <string_view>

#include "core/file_descriptor.h"
#include "core/system_calls.h"

extern char** environ;

namespace jex_studio {

std::string ChildStatus::describe() const {
    return kind == Kind::Exited ? "exited with code " + std::to_string(number)
                                : "ended by signal " + std::to_string(number);
}

namespace {

// Children being waited for, so that shutdown can end them instead of leaving them behind.
struct RunningChildren {
    std::mutex mutex;
    std::set<pid_t> pids;
    bool shutting_down = false;
};

RunningChildren& running_children() {
    static RunningChildren children;
    return children;
}

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

int make_pipe(Pipe& p) {
    int fds[2];
    if (int rc = core::open_pipe(fds))
        return rc;
    p.read.reset(fds[0]);
    p.write.reset(fds[1]);
    return 0;
}

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int prepare(SpawnSetup& s, int out_fd, int err_fd) {
    // Its own process group, so that shutdown can end the child together with anything it
    // started. Signals the host ignores or blocks (GLib ignores SIGPIPE) are restored.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&defaults, sig);
    int rc = 0;
    if ((rc = posix_spawnattr_setflags(
             &s.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)))
        return rc;
    if ((rc = posix_spawnattr_setpgroup(&s.attr, 0)))
        return rc;
    if ((rc = posix_spawnattr_setsigmask(&s.attr, &none)))
        return rc;
    if ((rc = posix_spawnattr_setsigdefault(&s.attr, &defaults)))
        return rc;
    if ((rc = posix_spawn_file_actions_addopen(&s.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0)))
        return rc;
    if ((rc = posix_spawn_file_actions_adddup2(&s.actions, out_fd, STDOUT_FILENO)))
        return rc;
    if ((rc = posix_spawn_file_actions_adddup2(&s.actions, err_fd, STDERR_FILENO)))
        return rc;
    // Nothing of the host beyond 0-2 reaches the child, whether or not it was opened CLOEXEC.
    return core::close_descriptors_above(s.attr, s.actions, STDERR_FILENO);
}

// Reads both pipes to their ends at the same time.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    char buffer[65536];
    int open_count = 2;
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;  // cannot happen with valid descriptors; give up rather than spin
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;  // end of output (or a broken pipe: nothing more will come)
                --open_count;
            }
        }
    }
}

// The child's end, or the errno of a wait that failed.
std::variant<ChildStatus, int> wait_for(pid_t pid) {
    // Learn that the child has ended without reaping it, so that its pid cannot be reused while
    // it is still listed as running.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    {
        auto& children = running_children();
        std::lock_guard lock(children.mutex);
        children.pids.erase(pid);
    }
    int status = 0;
    pid_t waited = -1;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited < 0)
        return errno;
    if (WIFSIGNALED(status))
        return ChildStatus{ChildStatus::Kind::Signaled, WTERMSIG(status)};
    return ChildStatus{ChildStatus::Kind::Exited, WEXITSTATUS(status)};
}

}  // namespace

namespace {

// The inherited environment with `changes` in place of the variables they name; pointers into
// `environ` and `changes`, which outlive the spawn.
std::vector<char*> changed_environment(const std::vector<std::string>& changes) {
    std::vector<char*> result;
    auto changed = [&changes](std::string_view entry) {
        const auto name = entry.substr(0, entry.find('=') + 1);
        for (const auto& change : changes)
            if (change.starts_with(name))
                return true;
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!changed(*entry))
            result.push_back(*entry);
    for (const auto& change : changes)
        result.push_back(const_cast<char*>(change.c_str()));
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildResult run_child(const std::string& program, const std::vector<std::string>& args) {
    return run_child(program, args, {});
}

ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment_changes) {
    Pipe out, err;
    if (int e = make_pipe(out))
        return RunFailure{e};
    if (int e = make_pipe(err))
        return RunFailure{e};

    SpawnSetup setup;
    if (int e = prepare(setup, out.write.get(), err.write.get()))
        return RunFailure{e};

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<char*> environment;
    if (!environment_changes.empty())
        environment = changed_environment(environment_changes);

    pid_t pid = -1;
    {
        auto& children = running_children();
        std::lock_guard lock(children.mutex);
        if (children.shutting_down)
            return RunFailure{ECANCELED};
        // posix_spawnp searches PATH only for names without a "/", as execvp does.
        const int rc =
            ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(),
                           environment.empty() ? environ : environment.data());
        if (rc != 0)
            return RunFailure{rc};
        children.pids.insert(pid);
    }
    out.write.reset();
    err.write.reset();

    ChildOutput result;
    drain(out.read.get(), err.read.get(), result.out, result.err);
    const auto end = wait_for(pid);
    if (const int* error_number = std::get_if<int>(&end))
        return RunFailure{*error_number};
    result.status = std::get<ChildStatus>(end);
    return result;
}

void terminate_running_children() {
    auto& children = running_children();
    std::lock_guard lock(children.mutex);
    children.shutting_down = true;
    for (pid_t pid : children.pids)
        ::kill(-pid, SIGKILL);
}

}  // namespace jex_studio
