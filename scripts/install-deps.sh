#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those missing. Usage: install-deps.sh run|test
set -euo pipefail

build=(build-essential cmake pkg-config python3 libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev
       nlohmann-json3-dev libglib2.0-dev)
run=(xvfb xauth fonts-noto-color-emoji)
test=(acl googletest libgtest-dev libgmock-dev xvfb xauth webkit2gtk-driver imagemagick xdotool
      chromium fonts-noto-color-emoji desktop-file-utils appstream dpkg-dev file clang libclang-rt-14-dev hyperfine
      python3-selenium python3-gi gir1.2-gtk-3.0 weston libxtst-dev libxext-dev clang-format)

case "${1:-}" in
    run) wanted=("${build[@]}" "${run[@]}") ;;
    test) wanted=("${build[@]}" "${test[@]}") ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac
# Node and npm bundle the editor (host/shell/editor/) and run the page tests; a Node that is
# already there (any source) will do.
command -v npm >/dev/null 2>&1 || wanted+=(nodejs npm)

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
