#!/usr/bin/env bash
# Runs the page's browser tests in headless Chromium. Installs the test tooling from the
# committed lock file first when it is missing or no longer matches the lock file.
set -euo pipefail
cd "$(dirname "$0")"

chromium_path="${CHROMIUM_PATH:-/usr/bin/chromium}"
if [ ! -x "$chromium_path" ]; then
    echo "page tests: no Chromium at $chromium_path (Debian package: chromium)" >&2
    exit 1
fi

lock_hash=$(sha256sum package-lock.json | cut -d' ' -f1)
stamp=node_modules/.installed-lock-sha256
if [ ! -d node_modules ] || [ "$(cat "$stamp" 2>/dev/null)" != "$lock_hash" ]; then
    npm ci --no-audit --no-fund --loglevel=error </dev/null
    echo "$lock_hash" > "$stamp"
fi

# One file at a time, each under its own time limit: the test runner's options for both came only
# with Node 20, and Debian 12's own nodejs is Node 18.
status=0
for file in ./*.test.js; do
    timeout --kill-after=10 600 node --test "$file" </dev/null || status=1
done
exit $status
