#!/usr/bin/env bash
# Builds the studio and starts it in the sample workspace (demo/), where the encoder stand-in,
# the benchmark source and the orchestrator live.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh run
# A tree of its own, apart from the test tree that scripts/test.sh configures, and without the
# tests, so that no test package (GoogleTest, Google Benchmark) is needed to run the studio.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target jex-studio
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: run it under a virtual one with: xvfb-run -a bash scripts/run.sh" >&2
    exit 1
fi
cd "$top/demo"
exec "$top/build-release/host/jex-studio"
