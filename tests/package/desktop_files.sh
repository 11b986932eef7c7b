#!/usr/bin/env bash
# The desktop entry and the AppStream file as installed pass their
# validators; every hicolor PNG has the size of its folder.
#   desktop_files.sh BUILD_DIR
set -euo pipefail
BUILD=$1
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" > /dev/null || { echo "$tool missing (scripts/install-deps.sh installs it)"; exit 77; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cmake --install "$BUILD" --prefix "$WORK/p" > /dev/null
SHARE=$WORK/p/share

desktop-file-validate "$SHARE/applications/org.qfb.QFB.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$SHARE/metainfo/org.qfb.QFB.metainfo.xml" || fail "AppStream file"

entry=$SHARE/applications/org.qfb.QFB.desktop
grep -qx 'Exec=qfb' "$entry" || fail "the entry does not start qfb"
grep -qx 'Categories=Network;News;' "$entry" || fail "categories"
grep -q '^Name\[fr\]=' "$entry" && grep -q '^Comment\[fr\]=' "$entry" || fail "no French name or comment"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$SHARE/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"

# Screenshots named in the AppStream file are the README's.
for shot in $(sed -n 's#.*<image>.*/\([^/<]*\)</image>.*#\1#p' "$SHARE/metainfo/org.qfb.QFB.metainfo.xml"); do
  grep -q "(docs/$shot)" "$(dirname "$0")/../../README.md" || fail "$shot is not one of README's images"
done

# Width and height from the PNG header (bytes 16 to 23, big-endian).
for size in 16 22 24 32 48 64 128 256; do
  png=$SHARE/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no $png"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}"
done
