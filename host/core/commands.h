#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/document_place.h"
#include "core/jex_state.h"
#include "core/jex_version.h"
#include "core/outcome.h"

namespace jex_studio {

inline constexpr std::string_view kScratchFileName = "jex_gui_input.c";
inline constexpr std::string_view kBenchSource = "tools/gpu_bench.c";
inline constexpr std::string_view kBenchExecutable = "/tmp/gpu_bench";
inline constexpr std::string_view kOrchestratorScript = "tools/cluster_orchestrator.py";
inline constexpr std::string_view kStudioVersion = kProjectVersion;

// The most of a successful encode's standard error that goes to the page as its warnings.
inline constexpr std::size_t kWarningsLimit = 64 * 1024;
// The line that ends warnings cut at that limit.
inline constexpr std::string_view kCutMark = "…";

// Writes `input` to the scratch file and runs the encoder on it through python3. The answer is
// the encoder's standard output, or the error text; beside it (Outcome::notes) go the standard
// error of a success (its warnings), the name of the open document, and a line naming a temporary
// folder that cannot be used (once per cause). While a document with a folder is open (`place`),
// the encoder's child gets that folder first on CPATH, so headers beside the document are found.
Outcome encode_source(std::string_view input, JexState& state,
                      const DocumentPlace::Snapshot& place = {});

// `text` cut to at most `limit` bytes at a line's end (or a character's, in a line longer than
// that), with a last line kCutMark when anything was cut.
std::string capped_warnings(std::string text, std::size_t limit = kWarningsLimit);

// Builds tools/gpu_bench.c into /tmp/gpu_bench with cc, runs it and answers what it printed.
// Without the source, nothing is built or run. A run that fails without printing anything
// answers its reason as an error.
Outcome run_gpu_benchmark();

// Asks the orchestrator script for the cluster's node states. A run that fails without printing
// anything answers its reason as an error.
Outcome get_cluster_status();

}  // namespace jex_studio
