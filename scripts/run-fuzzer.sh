#!/usr/bin/env bash
# Runs one fuzzer for SECONDS from a seed corpus that it only reads. Usage: FUZZER SEEDS SECONDS
set -euo pipefail
fuzzer="$(realpath "$1")" seeds="$(realpath "$2")" seconds="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cd "$work"
if ! "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
        "$work/corpus" "$seeds" >"$work/log" 2>&1; then
    tail -n 60 "$work/log"
    for crash in "$work"/crash-* "$work"/timeout-* "$work"/leak-*; do
        [ -e "$crash" ] && echo "reproducer (base64): $(base64 -w0 "$crash")"
    done
    exit 1
fi
grep -E '^Done|number_of_executed_units' "$work/log"
