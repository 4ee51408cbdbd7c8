#!/usr/bin/env bash
# Builds the fuzzers with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and runs each for
# SECONDS seconds (default 30) from the committed seed corpora. Usage: fuzz.sh [SECONDS]
set -euo pipefail
seconds="${1:-30}"
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DJEX_FUZZ=ON -DJEX_BUILD_SHELL=OFF \
    -DJEX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo ${JEX_FUZZ_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)" --target dispatcher_fuzzer page_path_fuzzer policy_fuzzer

status=0
for name in dispatcher page_path policy; do
    echo "== $name: ${seconds}s"
    "$top/scripts/run-fuzzer.sh" "$build/fuzz/${name}_fuzzer" "$top/fuzz/corpus/$name" "$seconds" ||
        status=1
done
exit $status
