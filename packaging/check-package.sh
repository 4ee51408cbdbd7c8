#!/usr/bin/env bash
# Checks a built JEX Studio Debian package.
#
#   bash packaging/check-package.sh build/jex-studio_<version>_amd64.deb
#
# Unpacks the package into a scratch folder and checks that it holds the program, the desktop
# file, the AppStream metainfo and the hicolor icons; that its control file has a Depends line;
# and that the unpacked desktop file and metainfo pass desktop-file-validate and
# `appstreamcli validate --no-net`. Exits non-zero with a message on the first failure.
#
# Needs (Debian packages): dpkg (dpkg-deb), desktop-file-utils, appstream. The last two are
# installed with apt-get when missing (as root).
set -euo pipefail

app_id="com.quorvane.jex-studio"

fail() { echo "check-package: FAIL: $*" >&2; exit 1; }
ok() { echo "check-package: ok: $*"; }

[[ $# -eq 1 ]] || { echo "usage: $0 DEB_FILE" >&2; exit 2; }
deb="$1"
[[ -f "$deb" ]] || fail "no such file: $deb"
command -v dpkg-deb >/dev/null 2>&1 || fail "dpkg-deb not found (Debian package dpkg)"

# Validator tools: install only what is missing.
need_pkgs=()
command -v desktop-file-validate >/dev/null 2>&1 || need_pkgs+=(desktop-file-utils)
command -v appstreamcli >/dev/null 2>&1 || need_pkgs+=(appstream)
if ((${#need_pkgs[@]})); then
  [[ $(id -u) -eq 0 ]] || fail "missing ${need_pkgs[*]}; run as root or: apt-get install ${need_pkgs[*]}"
  echo "check-package: installing ${need_pkgs[*]}"
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need_pkgs[@]}" >/dev/null; then
    apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need_pkgs[@]}" >/dev/null ||
      fail "could not install ${need_pkgs[*]}"
  fi
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/check-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

dpkg-deb --info "$deb" >/dev/null 2>&1 || fail "$deb is not a readable Debian package"
dpkg-deb -x "$deb" "$scratch/root" || fail "could not unpack $deb"
dpkg-deb -e "$deb" "$scratch/DEBIAN" || fail "could not read the control area of $deb"
ok "unpacked $deb"

# Control file.
control="$scratch/DEBIAN/control"
[[ -f "$control" ]] || fail "the package has no control file"
grep -q '^Package: jex-studio$' "$control" || fail "control: Package is not jex-studio"
depends="$(grep -m1 '^Depends:' "$control" || true)"
[[ -n "$depends" ]] || fail "control: no Depends line"
[[ "$depends" =~ ^Depends:[[:space:]]*[^[:space:]] ]] || fail "control: the Depends line is empty"
ok "control: $depends"

# Files.
root="$scratch/root"
expect=(
  "usr/bin/jex-studio"
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
  "usr/share/icons/hicolor/32x32/apps/$app_id.png"
  "usr/share/icons/hicolor/128x128/apps/$app_id.png"
  "usr/share/icons/hicolor/256x256/apps/$app_id.png"
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
)
for f in "${expect[@]}"; do
  [[ -f "$root/$f" && -s "$root/$f" ]] || fail "missing or empty in the package: /$f"
done
[[ -x "$root/usr/bin/jex-studio" ]] || fail "/usr/bin/jex-studio is not executable"
ok "all ${#expect[@]} expected files present"

# Each hicolor PNG must be an 8-bit RGBA PNG of the size its folder names.
check_png() { # file size
  local head w h depth ctype
  head="$(od -An -tx1 -j0 -N26 "$1" | tr -d ' \n')"
  [[ "${head:0:16}" == "89504e470d0a1a0a" ]] || fail "$2 icon is not a PNG: /${1#"$root"/}"
  w=$((16#${head:32:8})); h=$((16#${head:40:8}))
  depth=$((16#${head:48:2})); ctype=$((16#${head:50:2}))
  [[ $w -eq $2 && $h -eq $2 ]] || fail "/${1#"$root"/} is ${w}x${h}, want ${2}x${2}"
  [[ $depth -eq 8 && $ctype -eq 6 ]] ||
    fail "/${1#"$root"/} is not 8-bit RGBA (depth $depth, colour type $ctype)"
}
for s in 32 128 256; do
  check_png "$root/usr/share/icons/hicolor/${s}x${s}/apps/$app_id.png" "$s"
done
ok "hicolor PNG icons have the right sizes (8-bit RGBA)"

# Validators.
desktop="$root/usr/share/applications/$app_id.desktop"
if ! out="$(desktop-file-validate "$desktop" 2>&1)"; then
  echo "$out" >&2
  fail "desktop-file-validate rejected /usr/share/applications/$app_id.desktop"
fi
[[ -z "$out" ]] && ok "desktop-file-validate" || { echo "$out"; ok "desktop-file-validate (with hints above)"; }

metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
if ! out="$(appstreamcli validate --no-net "$metainfo" 2>&1)"; then
  echo "$out" >&2
  fail "appstreamcli validate rejected /usr/share/metainfo/$app_id.metainfo.xml"
fi
ok "appstreamcli validate --no-net"

# The desktop file the metainfo launches and the icon the desktop file names must both be there.
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "metainfo: no <launchable> for $app_id.desktop"
grep -q "^Icon=$app_id$" "$desktop" || fail "desktop file: Icon is not $app_id"
grep -q "^Exec=jex-studio\\b" "$desktop" || fail "desktop file: Exec does not start jex-studio"
grep -q "^Exec=jex-studio %F$" "$desktop" || fail "desktop file: Exec does not take the files (%F)"
grep -q "^MimeType=text/x-csrc;text/x-chdr;$" "$desktop" ||
  fail "desktop file: MimeType does not name C sources and headers"
for type in text/x-csrc text/x-chdr; do
  grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "metainfo: does not provide $type"
done
version="$(sed -n 's/^Version: //p' "$control")"
grep -q "<release version=\"$version\"" "$metainfo" ||
  fail "metainfo: no release for the package version $version"
ok "desktop file, metainfo, icons and version agree"

echo "check-package: PASS: $deb"
