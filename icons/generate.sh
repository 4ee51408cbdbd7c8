#!/usr/bin/env bash
# Renders the JEX Studio app icons from icon.svg (the only hand-drawn source).
#
# Output (next to this script, all committed):
#   32x32.png, 128x128.png, 128x128@2x.png (256x256)  - 8-bit RGBA PNGs
#   icon.icns                                         - macOS icon set (16..512)
#   icon.ico                                          - Windows icon, PNG entries (16..256)
#
# Tools (Debian packages): librsvg2-bin (rsvg-convert), icnsutils (png2icns),
# python3 (standard library only, writes the .ico). Missing ones are installed
# with apt-get when running as root.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$here/icon.svg"
[[ -f "$src" ]] || { echo "generate.sh: $src not found" >&2; exit 1; }

need_pkgs=()
command -v rsvg-convert >/dev/null 2>&1 || need_pkgs+=(librsvg2-bin)
command -v png2icns     >/dev/null 2>&1 || need_pkgs+=(icnsutils)
command -v python3      >/dev/null 2>&1 || need_pkgs+=(python3)
if ((${#need_pkgs[@]})); then
  if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
    echo "generate.sh: installing ${need_pkgs[*]}" >&2
    apt-get install -y -qq "${need_pkgs[@]}" >/dev/null || {
      apt-get update -qq && apt-get install -y -qq "${need_pkgs[@]}" >/dev/null; }
  else
    echo "generate.sh: missing tools; install: apt-get install ${need_pkgs[*]}" >&2
    exit 1
  fi
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

render() { # size out
  rsvg-convert --format=png --width="$1" --height="$1" "$src" -o "$2"
}

for s in 16 24 32 48 64 128 256 512; do
  render "$s" "$tmp/$s.png"
done

cp "$tmp/32.png"  "$here/32x32.png"
cp "$tmp/128.png" "$here/128x128.png"
cp "$tmp/256.png" "$here/128x128@2x.png"

# macOS icon set.
png2icns "$tmp/icon.icns" "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" \
  "$tmp/128.png" "$tmp/256.png" "$tmp/512.png" >/dev/null
mv "$tmp/icon.icns" "$here/icon.icns"

# Windows icon: an ICONDIR followed by PNG-compressed entries.
python3 - "$here/icon.ico" "$tmp"/{16,24,32,48,64,128,256}.png <<'PY'
import struct, sys

out, pngs = sys.argv[1], sys.argv[2:]
blobs = []
for path in pngs:
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"not a PNG: {path}")
    w, h, depth, ctype = struct.unpack(">IIBB", data[16:26])
    if depth != 8 or ctype != 6:
        sys.exit(f"{path}: expected 8-bit RGBA, got depth {depth} colour type {ctype}")
    blobs.append((w, h, data))

header = struct.pack("<HHH", 0, 1, len(blobs))
offset = len(header) + 16 * len(blobs)
entries, body = b"", b""
for w, h, data in blobs:
    entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
    body += data
    offset += len(data)
with open(out, "wb") as f:
    f.write(header + entries + body)
PY

# Sanity checks: the PNGs must be 8-bit RGBA of the expected sizes.
python3 - "$here" <<'PY'
import struct, sys, os
d = sys.argv[1]
for name, size in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256)):
    with open(os.path.join(d, name), "rb") as f:
        head = f.read(26)
    w, h, depth, ctype = struct.unpack(">IIBB", head[16:26])
    if (w, h, depth, ctype) != (size, size, 8, 6):
        sys.exit(f"{name}: got {w}x{h} depth {depth} colour type {ctype}, want {size}x{size} 8-bit RGBA")
PY

echo "generate.sh: wrote 32x32.png 128x128.png 128x128@2x.png icon.icns icon.ico in $here"
