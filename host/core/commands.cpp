#include "core/commands.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/child_process.h"
#include "core/scratch_file.h"
#include "core/text.h"

namespace jex_studio {

namespace {

constexpr std::string_view kWarningSign = "⚠ ";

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

// The log line for a temporary folder that cannot be used, when its cause (folder and reason)
// is not the one said last: said once per cause, and again after the folder worked meanwhile.
std::optional<std::string> unusable_folder_notice(
    const std::optional<core::ScratchFolderFailure>& now) {
    static std::mutex lock;
    static std::optional<core::ScratchFolderFailure> said;
    const std::lock_guard guard(lock);
    if (now == said)
        return std::nullopt;
    said = now;
    if (!now)
        return std::nullopt;
    return std::string(kWarningSign) + now->described();
}

}  // namespace

Outcome encode_source(std::string_view input, JexState& state,
                      const DocumentPlace::Snapshot& place) {
    std::lock_guard lock(state.lock);
    const std::string encoder = state.encoder_location;
    AnswerNotes notes;
    notes.source_name = place.name;
    auto answer = [&notes](Outcome outcome) {
        outcome.notes = std::move(notes);
        return outcome;
    };

    std::string folder;
    const auto unusable = core::scratch_folder(folder);
    if (auto notice = unusable_folder_notice(unusable))
        notes.notice = std::move(*notice);
    // The answer is the system's text alone, as a caller may rely on; the folder is named in the
    // notice beside it.
    if (unusable)
        return answer(Outcome::error(unusable->reason));
    const std::string scratch = core::join_path(folder, kScratchFileName);

    if (auto failure = core::write_private_file(scratch, input))
        return answer(Outcome::error(*failure));

    std::vector<std::string> environment;
    const char* inherited = std::getenv("CPATH");
    if (auto variable = include_path_variable(place.folder, inherited ? inherited : "");
        !variable.empty())
        environment.push_back(std::move(variable));
    const ChildResult result =
        run_child("python3", {encoder, "encode", scratch, "--json"}, environment);
    if (const auto* failure = std::get_if<RunFailure>(&result))
        return answer(
            Outcome::error("JEX execution failed: " + system_error_text(failure->error_number)));
    const auto& output = std::get<ChildOutput>(result);
    if (!output.status.succeeded())
        return answer(Outcome::error("Compilation failed: " + decode_utf8_lossy(output.err)));
    notes.warnings = capped_warnings(decode_utf8_lossy(output.err));
    return answer(Outcome::success(decode_utf8_lossy(output.out)));
}

std::string capped_warnings(std::string text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = text.rfind('\n', limit - 1);
    if (end == std::string::npos) {
        // No line ends in the part kept: cut the line before a character that does not fit.
        end = limit;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
        text += '\n';
    } else {
        text.resize(end + 1);
    }
    text += kCutMark;
    return text;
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
