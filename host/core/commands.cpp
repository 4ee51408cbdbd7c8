#include "core/commands.h"

#include <sys/stat.h>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "core/child_process.h"
#include "core/scratch_file.h"
#include "core/text.h"

namespace jex_studio {

namespace {

// The compiler arguments for the benchmark. The Accelerate framework exists only on macOS, and
// other compilers reject "-framework", so elsewhere the same build runs without it.
std::vector<std::string> bench_build_arguments() {
    std::vector<std::string> args = {"-O2"};
#if defined(__APPLE__)
    args.insert(args.end(), {"-framework", "Accelerate"});
#endif
    args.insert(args.end(), {"-o", std::string(kBenchExecutable), std::string(kBenchSource)});
    return args;
}

// A tool's standard output is its answer even when it then fails. A failure that printed nothing
// is not an empty answer, though: a missing script or a broken interpreter would read as "no node
// online". Its reason is answered as an error instead.
Outcome output_unless_silent_failure(const ChildOutput& output) {
    if (output.status.succeeded() || !output.out.empty())
        return Outcome::success(decode_utf8_lossy(output.out));
    std::string reason = decode_utf8_lossy(output.err);
    while (!reason.empty() && reason.back() == '\n')
        reason.pop_back();
    return Outcome::error(reason.empty() ? output.status.describe() : reason);
}

}  // namespace

Outcome encode_source(std::string_view input, JexState& state) {
    std::lock_guard lock(state.lock);
    const std::string encoder = state.encoder_location;
    std::string folder;
    if (auto failure = core::private_scratch_folder(folder))
        return Outcome::error(*failure);
    const std::string scratch = core::join_path(folder, kScratchFileName);

    if (auto failure = core::write_private_file(scratch, input))
        return Outcome::error(*failure);

    const ChildResult result = run_child("python3", {encoder, "encode", scratch, "--json"});
    if (const auto* failure = std::get_if<RunFailure>(&result))
        return Outcome::error("JEX execution failed: " + system_error_text(failure->error_number));
    const auto& output = std::get<ChildOutput>(result);
    if (!output.status.succeeded())
        return Outcome::error("Compilation failed: " + decode_utf8_lossy(output.err));
    return Outcome::success(decode_utf8_lossy(output.out));
}

Outcome run_gpu_benchmark() {
    // Without a source there is nothing to measure: an executable left at the shared path by an
    // earlier build, perhaps of another workspace, must not pass for this workspace's figure.
    struct stat source {};
    if (::stat(std::string(kBenchSource).c_str(), &source) != 0)
        return Outcome::error(system_error_text(errno));

    const std::string executable(kBenchExecutable);
    // The executable sits at a fixed name in a shared directory: never build through a link
    // planted there, or over another user's file.
    if (auto refusal = core::refuse_to_build_over(executable))
        return Outcome::error(*refusal);

    // The build's outcome is not examined: a failed build leaves the previous executable to run.
    const ChildResult build = run_child("cc", bench_build_arguments());
    if (const auto* failure = std::get_if<RunFailure>(&build))
        return Outcome::error(system_error_text(failure->error_number));

    if (auto refusal = core::claim_built_executable(executable))
        return Outcome::error(*refusal);
    const ChildResult run = run_child(executable, {});
    if (const auto* failure = std::get_if<RunFailure>(&run))
        return Outcome::error(system_error_text(failure->error_number));
    return output_unless_silent_failure(std::get<ChildOutput>(run));
}

Outcome get_cluster_status() {
    const ChildResult result = run_child("python3", {std::string(kOrchestratorScript), "status"});
    if (const auto* failure = std::get_if<RunFailure>(&result))
        return Outcome::error(system_error_text(failure->error_number));
    return output_unless_silent_failure(std::get<ChildOutput>(result));
}

}  // namespace jex_studio
