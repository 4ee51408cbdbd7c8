#pragma once

#include <string_view>

#include "core/jex_state.h"
#include "core/jex_version.h"
#include "core/outcome.h"

namespace jex_studio {

inline constexpr std::string_view kScratchFileName = "jex_gui_input.c";
inline constexpr std::string_view kBenchSource = "tools/gpu_bench.c";
inline constexpr std::string_view kBenchExecutable = "/tmp/gpu_bench";
inline constexpr std::string_view kOrchestratorScript = "tools/cluster_orchestrator.py";
inline constexpr std::string_view kStudioVersion = kProjectVersion;

// Writes `input` to the scratch file and runs the encoder on it through python3.
Outcome encode_source(std::string_view input, JexState& state);

// Builds tools/gpu_bench.c into /tmp/gpu_bench with cc, runs it and answers what it printed.
// Without the source, nothing is built or run. A run that fails without printing anything
// answers its reason as an error.
Outcome run_gpu_benchmark();

// Asks the orchestrator script for the cluster's node states. A run that fails without printing
// anything answers its reason as an error.
Outcome get_cluster_status();

}  // namespace jex_studio
