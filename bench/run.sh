#!/usr/bin/env bash
# Runs every benchmark and writes bench/RESULTS.md. Usage: bash bench/run.sh [ROUNDS]
# Needs a machine set up by scripts/install-deps.sh test (Xvfb, WebKitWebDriver, Chromium) and
# should run as root (the programs under test then run ahead of other work, and the own set of
# memory can be read). About 30 minutes with 11 start-up rounds on an idle 2-core machine.
#
# JEX_BENCH_QUICK=1: a few minutes, to check that every part works (2 start-up rounds unless
# ROUNDS says otherwise, a few keys, small files); RESULTS.md then says its figures are not
# results. JEX_BENCH_BUILD=DIR measures an existing build tree instead of building build-bench
# (Release). JEX_BENCH_BEFORE adds another studio (say, the one before a change) to the start-up
# rounds: a path to a built program, or a git revision of this repository, which is then exported
# and built in a temporary folder (about 3 more minutes). JEX_BENCH_NICE (default 15, as root)
# runs the programs under test that much ahead of other work. JEX_BENCH_KEYS sets the keys per
# cell of the typing benchmark (default 20).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
quick="${JEX_BENCH_QUICK:-}"
rounds="${1:-$([[ -n "$quick" ]] && echo 2 || echo 11)}"
build="${JEX_BENCH_BUILD:-build-bench}"

bash scripts/install-deps.sh test
if [[ -z "${JEX_BENCH_BUILD:-}" ]]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target jex-studio core_bench startup_floor key_probe \
    document_report_bench
studio="$build/host/jex-studio"
bundle="$build/host/shell/editor.js"
floor="$build/bench/startup_floor"

# The WebDriver parts go through Debian's python3-selenium, which is installed for the system's
# interpreter: that need not be the first python3 on PATH.
python=python3
if ! python3 -c "import selenium" 2>/dev/null && [ -x /usr/bin/python3 ]; then
    python=/usr/bin/python3
fi

# On a machine shared with other work, the programs under test go ahead of it (as root only).
nice=0
[ "$(id -u)" -eq 0 ] && nice="${JEX_BENCH_NICE:-15}"

# What each part takes: the full bench, or a quick check that every part works.
if [[ -n "$quick" ]]; then
    core_time=0.01
    keys="${JEX_BENCH_KEYS:-2}"
    typing_extra=(--sizes 200,3000 --bursts 1 --opens 1 --large-opens 1 --large-mib 1)
    costs_runs=1
    memory_runs=1
    report_extra=(--quick)
else
    core_time=0.5
    keys="${JEX_BENCH_KEYS:-20}"
    typing_extra=()
    costs_runs=5
    memory_runs=3
    report_extra=()
fi

out="$top/$build/bench-results"
rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
before=()
if [[ -n "${JEX_BENCH_BEFORE:-}" ]]; then
    program="$JEX_BENCH_BEFORE"
    if [[ ! -x "$program" ]]; then
        git -C "$top" archive "$JEX_BENCH_BEFORE" | tar -x -C "$work" --one-top-level=before-src
        cmake -S "$work/before-src" -B "$work/before-build" -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$work/before-build" -j"$(nproc)" --target jex-studio >/dev/null
        program="$work/before-build/host/jex-studio"
    fi
    before=(--before "$program")
fi

"$python" bench/report.py --describe-machine >"$out/machine.json"
echo "core" >&2
"$build/bench/core_bench" --benchmark_format=json --benchmark_min_time="$core_time" \
    >"$out/core.json"
"$build/bench/document_report_bench" >"$out/document_report.json"
echo "bridge round trip" >&2
"$python" bench/round_trip.py "$studio" --json "$out/round_trip.json" >/dev/null
echo "start-up and memory, $rounds rounds" >&2
"$python" bench/peers.py --studio "$studio" --floor "$floor" --floor-editor "$bundle" \
    "${before[@]}" --runs "$rounds" --nice "$nice" --json "$out/peers.json" >/dev/null
echo "the editor's start-up" >&2
"$python" bench/editor_costs.py --studio "$studio" --bundle "$bundle" --runs "$costs_runs" \
    --nice "$nice" --json "$out/editor_costs.json" >/dev/null
echo "the editor's memory" >&2
"$python" bench/editor_memory.py --floor "$floor" --bundle "$bundle" --runs "$memory_runs" \
    --nice "$nice" --json "$out/editor_memory.json" >/dev/null
echo "typing and opening" >&2
"$python" bench/typing_webkit.py --studio "$studio" --floor "$floor" \
    --probe "$build/bench/key_probe" --keys "$keys" "${typing_extra[@]}" --nice "$nice" \
    --json "$out/typing_webkit.json" >/dev/null
strip -o "$work/jex-studio.stripped" "$studio"
"$python" bench/report.py "$out" "$work/jex-studio.stripped" "${report_extra[@]}" \
    >bench/RESULTS.md
cat bench/RESULTS.md
