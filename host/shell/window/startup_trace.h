#pragma once

// Start-up timeline for the benchmark (bench/peers.py). When JEX_STUDIO_STARTUP_TRACE names a
// file, each start-up stage is written there the first time it is reached, as a line
// "MICROSECONDS STAGE" on the CLOCK_MONOTONIC clock, so the bench can line the stages up with the
// moment it started the process. Without the variable nothing is recorded and nothing is written.

#include <string_view>

namespace jex_studio::shell {

// Whether the variable is set; read once.
bool startup_trace_enabled();

// Notes "STAGE" or "STAGE DETAIL"; a stage seen before is not noted again.
void trace_startup(std::string_view stage, std::string_view detail = {});

}  // namespace jex_studio::shell
