#!/usr/bin/env bash
# Runs every benchmark and writes bench/RESULTS.md. Usage: bash bench/run.sh [ROUNDS]
# Needs a machine set up by scripts/install-deps.sh test (Xvfb, WebKitWebDriver, Chromium).
# JEX_BENCH_BEFORE adds another studio (say, the one before a change) to the same rounds, for a
# paired before/after ratio and timeline: a path to a built program, or a git revision of this
# repository, which is then exported and built in a temporary folder (about 3 more minutes).
# JEX_BENCH_NICE (default 15, as root) runs the programs under test that much ahead of other
# work on the machine (nice -N). JEX_BENCH_KEYS sets the keys per cell of the WebKitGTK typing
# benchmark (default 20).
# About 25 minutes with 11 rounds on an idle 2-core machine (start-up 10, typing and opening 12),
# more with a before.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-11}"
cd "$top"
bash scripts/install-deps.sh test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target jex-studio core_bench startup_floor key_probe \
    document_report_bench

# The round-trip benchmark drives the studio through Debian's python3-selenium, which is installed
# for the system's interpreter: that need not be the first python3 on PATH.
python=python3
if ! python3 -c "import selenium" 2>/dev/null && [ -x /usr/bin/python3 ]; then
    python=/usr/bin/python3
fi

# On a machine shared with other work, the programs under test go ahead of it (as root only).
nice=0
[ "$(id -u)" -eq 0 ] && nice="${JEX_BENCH_NICE:-15}"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
before=()
if [[ -n "${JEX_BENCH_BEFORE:-}" ]]; then
    program="$JEX_BENCH_BEFORE"
    if [[ ! -x "$program" ]]; then
        git -C "$top" archive "$JEX_BENCH_BEFORE" | tar -x -C "$out" --one-top-level=before-src
        cmake -S "$out/before-src" -B "$out/before-build" -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$out/before-build" -j"$(nproc)" --target jex-studio >/dev/null
        program="$out/before-build/host/jex-studio"
    fi
    before=(--before "$program")
fi
build-bench/bench/core_bench --benchmark_format=json --benchmark_min_time=0.5 \
    >"$out/core.json"
build-bench/bench/document_report_bench >"$out/document_report.json"
"$python" bench/round_trip.py build-bench/host/jex-studio --json "$out/round_trip.json" >/dev/null
"$python" bench/peers.py --studio build-bench/host/jex-studio \
    --floor build-bench/bench/startup_floor --floor-editor build-bench/host/shell/editor.js \
    "${before[@]}" --runs "$rounds" --nice "$nice" --json "$out/peers.json" >/dev/null
"$python" bench/editor_costs.py --studio build-bench/host/jex-studio \
    --bundle build-bench/host/shell/editor.js --nice "$nice" --json "$out/editor_costs.json" \
    >/dev/null
"$python" bench/typing_webkit.py --studio build-bench/host/jex-studio \
    --floor build-bench/bench/startup_floor --probe build-bench/bench/key_probe \
    --keys "${JEX_BENCH_KEYS:-20}" --nice "$nice" --json "$out/typing_webkit.json" >/dev/null
strip -o "$out/jex-studio.stripped" build-bench/host/jex-studio
"$python" bench/report.py "$out" "$out/jex-studio.stripped" >bench/RESULTS.md
# The start-up figures round by round, with every start's timeline, for a closer look.
cp "$out/peers.json" bench/startup_rounds.json
cp "$out/typing_webkit.json" bench/typing_webkit.json
cp "$out/editor_costs.json" bench/editor_costs.json
cat bench/RESULTS.md
