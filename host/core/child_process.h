#pragma once

#include <string>
#include <variant>
#include <vector>

namespace jex_studio {

// How a child ended, as its wait status tells it.
struct ChildStatus {
    enum class Kind { Exited, Signaled };
    Kind kind = Kind::Exited;
    int number = 0;  // the exit code, or the signal number

    bool succeeded() const { return kind == Kind::Exited && number == 0; }
    // "exited with code N" or "ended by signal N".
    std::string describe() const;
};

// Everything a child printed (raw bytes) and how it ended.
struct ChildOutput {
    ChildStatus status;
    std::string out;
    std::string err;
};

// The child could not be started, or how it ended could not be learned (its wait status is
// lost when, for example, the host was started with SIGCHLD ignored and the system reaped the
// child itself). `error_number` is the errno the system gave. An end that is not known is never
// taken for a success.
struct RunFailure {
    int error_number = 0;
};

using ChildResult = std::variant<ChildOutput, RunFailure>;

// Runs `program` with `args` and waits for it, with no time limit. A name without a "/" is looked
// up through PATH. The child inherits the whole environment and working directory, reads from the
// null device, and gets none of the host's descriptors besides its two output pipes, which are
// drained together so that a child filling one of them never blocks.
ChildResult run_child(const std::string& program, const std::vector<std::string>& args);

// The same, with `environment_changes` ("NAME=VALUE" each) put into the child's environment in
// place of any inherited variable of that name; the rest of the environment is inherited.
ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment_changes);

// Kills every child that run_child is waiting for (with its process group) and makes later calls
// fail with ECANCELED. Called once when the application is going away, from any thread.
void terminate_running_children();

}  // namespace jex_studio
