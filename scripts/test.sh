#!/usr/bin/env bash
# Builds everything with warnings as errors, plus sanitized trees and the fuzzers, and runs every
# test in one ctest run.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh test
jobs="$(nproc)"

# Unit tests of the core and the portable shell again under AddressSanitizer +
# UndefinedBehaviorSanitizer (no window needed), and the shell's, which own its threads, under
# ThreadSanitizer.
cmake -S . -B build-asan -DJEX_SANITIZE=ON -DJEX_BUILD_SHELL=OFF -DJEX_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs" --target core_tests shell_tests
cmake -S . -B build-tsan -DJEX_SANITIZE_THREADS=ON -DJEX_BUILD_SHELL=OFF -DJEX_WERROR=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target shell_tests
# The fuzzers, built with clang; ctest runs each briefly from its seed corpus.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DJEX_FUZZ=ON -DJEX_BUILD_SHELL=OFF -DJEX_WERROR=ON \
    >/dev/null
cmake --build build-fuzz -j"$jobs" --target dispatcher_fuzzer page_path_fuzzer policy_fuzzer

cmake -S . -B build -DJEX_WERROR=ON -DJEX_SANITIZED_BUILD="$top/build-asan" \
    -DJEX_THREAD_SANITIZED_BUILD="$top/build-tsan" -DJEX_FUZZ_BUILD="$top/build-fuzz"
cmake --build build -j"$jobs"
cd build
ctest --output-on-failure --timeout 900
