#!/usr/bin/env bash
# The Debian package made by CPack: its dependencies come from
# dpkg-shlibdeps, it holds the programs, samples, desktop entry, icons and
# AppStream file, and the reader unpacked from it (never installed on this
# machine) starts under Xvfb, reads its installed samples and keeps its
# settings in the user's configuration folder.
#   deb_package.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
for tool in dpkg-deb dpkg-shlibdeps xvfb-run xwininfo; do
  command -v "$tool" > /dev/null || { echo "$tool missing (scripts/install-deps.sh installs it)"; exit 77; }
done
WORK=$(mktemp -d)
READER=""
cleanup() {
  [ -n "$READER" ] && kill -KILL "$READER" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" > "$WORK/cpack.log" 2>&1) ||
  fail "cpack: $(tail -20 "$WORK/cpack.log")"
DEB=$(ls "$WORK"/out/qfb_*.deb)

depends=$(dpkg-deb -f "$DEB" Depends)
for dep in libqt6widgets6 libcurl4 libjpeg62-turbo liblcms2-2 libc6 qt6-qpa-plugins qt6-translations-l10n; do
  [[ "$depends" == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done
[ "$(dpkg-deb -f "$DEB" Package)" = qfb ] || fail "package name"

ROOT=$WORK/root
dpkg-deb -x "$DEB" "$ROOT"
for f in usr/bin/qfb usr/bin/qfbtool usr/bin/qfb-demo-forum usr/lib/qfb/qfbtool-fetch \
         usr/lib/qfb/qfbtool-archive usr/lib/qfb/qfbtool-picture \
         usr/share/applications/org.qfb.QFB.desktop usr/share/metainfo/org.qfb.QFB.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/org.qfb.QFB.svg; do
  [ -e "$ROOT/$f" ] || fail "$f missing from the package"
done
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/org.qfb.QFB.png" ] || fail "no ${size}x${size} icon"
done
samples=$(cd "$(dirname "$0")/../../Local" && find . -type f | sort)
packed=$(cd "$ROOT/usr/share/qfb/Local" && find . -type f | sort)
[ "$samples" = "$packed" ] || fail "the samples in share/qfb/Local differ from Local/"
! find "$ROOT" -name 'test_*' -o -name 'bench_*' | grep -q . || fail "test or bench programs packed"

# The unpacked reader, started by the menu entry's command, in local mode:
# no network, the samples from usr/share/qfb/Local. The window title counts
# the discussions read.
EXEC=$(sed -n 's/^Exec=//p' "$ROOT/usr/share/applications/org.qfb.QFB.desktop")
[ -n "$EXEC" ] || fail "the desktop entry has no Exec line"
export EXEC PATH="$ROOT/usr/bin:$PATH"
export HOME=$WORK/home
unset XDG_CONFIG_HOME XDG_CACHE_HOME
export XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$HOME/.config/QFB" && mkdir -m 700 "$XDG_RUNTIME_DIR"
echo x > "$HOME/.config/QFB/local.txt"
export ROOT
xvfb-run -a -s "-screen 0 1280x1000x24" bash -c '
  [ "$(command -v $EXEC)" = "$ROOT/usr/bin/qfb" ] || { echo "$EXEC is not the unpacked reader" > "$HOME/reader.log"; exit 1; }
  $EXEC > "$HOME/reader.log" 2>&1 &
  pid=$!
  title=""
  for _ in $(seq 300); do
    title=$(xwininfo -root -tree | grep -F "(\"qfb\" \"QFB\")" | grep -o "\"QFB - [^\"]*\"" | head -n 1) || true
    [[ "$title" =~ \([1-9][0-9]*\) ]] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  echo "$title" > "$HOME/title"
  kill -TERM $pid 2>/dev/null
  wait $pid
' || fail "the reader under Xvfb ended badly: $(cat "$HOME/reader.log")"
title=$(cat "$HOME/title")
[[ "$title" =~ \([1-9][0-9]*\) ]] || fail "no forum shown from the samples (title: '$title'): $(cat "$HOME/reader.log")"
grep -q '^kcVersion=v 1.00' "$HOME/.config/QFB/QFB.ini" || fail "settings not in ~/.config/QFB"
[ ! -e "$ROOT/usr/bin/QFB.ini" ] || fail "settings written beside the program"
echo "$title; Depends: $depends"
