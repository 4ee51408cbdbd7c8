#!/usr/bin/env bash
# Bundles the editor (main.js and what it imports) into one minified script: bundle.sh OUTPUT.
# Installs the editor's packages from the committed lock file first when they are missing or no
# longer match it.
set -euo pipefail
output=$(realpath -m "$1")
cd "$(dirname "$0")"

lock_hash=$(sha256sum package-lock.json | cut -d' ' -f1)
stamp=node_modules/.installed-lock-sha256
if [ ! -d node_modules ] || [ "$(cat "$stamp" 2>/dev/null)" != "$lock_hash" ]; then
    npm ci --no-audit --no-fund --loglevel=error </dev/null
    echo "$lock_hash" > "$stamp"
fi
# The encoder's scratch file name, kept once, in the host (diagnostics.js finds its locations).
scratch=$(sed -n 's/^inline constexpr std::string_view kScratchFileName = "\([^"\\]*\)";$/\1/p' \
    ../../core/commands.h)
if [ -z "$scratch" ]; then
    echo "bundle.sh: no kScratchFileName in host/core/commands.h" >&2
    exit 1
fi
node_modules/.bin/esbuild main.js --bundle --minify --format=iife --target=es2020 \
    --define:SCRATCH_FILE_NAME="\"$scratch\"" \
    --legal-comments=none --log-level=warning --outfile="$output"
