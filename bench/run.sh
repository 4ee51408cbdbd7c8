#!/usr/bin/env bash
# Runs every benchmark and writes bench/RESULTS.md. Usage: bash bench/run.sh [ROUNDS]
# Needs a machine set up by scripts/install-deps.sh test (Xvfb, WebKitWebDriver, Chromium).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-9}"
cd "$top"
bash scripts/install-deps.sh test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target jex-studio core_bench

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
build-bench/bench/core_bench --benchmark_format=json --benchmark_min_time=0.5 \
    >"$out/core.json"
python3 bench/round_trip.py build-bench/host/jex-studio --json "$out/round_trip.json" >/dev/null
python3 bench/peers.py --studio build-bench/host/jex-studio --runs "$rounds" \
    --json "$out/peers.json" >/dev/null
if [ ! -d tests/page/node_modules ]; then
    (cd tests/page && npm ci --no-audit --no-fund --loglevel=error </dev/null)
fi
node bench/page_typing.js --json "$out/typing.json" >/dev/null
strip -o "$out/jex-studio.stripped" build-bench/host/jex-studio
python3 bench/report.py "$out" "$out/jex-studio.stripped" >bench/RESULTS.md
cat bench/RESULTS.md
