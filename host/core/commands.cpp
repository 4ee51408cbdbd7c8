#include "commands.h"

#include <mutex>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_file.h"
#include "text.h"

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

}  // namespace

Outcome encode_source(std::string_view input, JexState& state) {
    std::lock_guard lock(state.lock);
    const std::string encoder = state.encoder_location;
    const std::string scratch = join_path(scratch_directory(), kScratchFileName);

    if (auto failure = write_private_file(scratch, input))
        return Outcome::error(*failure);

    const ChildResult result = run_child("python3", {encoder, "encode", scratch, "--json"});
    if (const auto* failure = std::get_if<SpawnFailure>(&result))
        return Outcome::error("JEX execution failed: " + system_error_text(failure->error_number));
    const auto& output = std::get<ChildOutput>(result);
    if (!output.status.succeeded())
        return Outcome::error("Compilation failed: " + decode_utf8_lossy(output.err));
    return Outcome::success(decode_utf8_lossy(output.out));
}

Outcome run_gpu_benchmark() {
    const std::string executable(kBenchExecutable);
    // The executable sits at a fixed name in a shared directory: never build over, or run,
    // something another user put there.
    if (auto refusal = refuse_foreign_executable(executable))
        return Outcome::error(*refusal);

    // The build's outcome is not examined: a failed build leaves the previous executable to run.
    const ChildResult build = run_child("cc", bench_build_arguments());
    if (const auto* failure = std::get_if<SpawnFailure>(&build))
        return Outcome::error(system_error_text(failure->error_number));

    if (auto refusal = refuse_foreign_executable(executable))
        return Outcome::error(*refusal);
    const ChildResult run = run_child(executable, {});
    if (const auto* failure = std::get_if<SpawnFailure>(&run))
        return Outcome::error(system_error_text(failure->error_number));
    return Outcome::success(decode_utf8_lossy(std::get<ChildOutput>(run).out));
}

Outcome get_cluster_status() {
    const ChildResult result = run_child("python3", {std::string(kOrchestratorScript), "status"});
    if (const auto* failure = std::get_if<SpawnFailure>(&result))
        return Outcome::error(system_error_text(failure->error_number));
    return Outcome::success(decode_utf8_lossy(std::get<ChildOutput>(result).out));
}

}  // namespace jex_studio
