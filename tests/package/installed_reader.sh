#!/usr/bin/env bash
# The reader as installed by `cmake --install`, run from a prefix it cannot
# write to: its settings go to ~/.config/QFB, its cache to ~/.cache/QFB
# (emptied at exit), and nothing under the prefix changes.
#   installed_reader.sh BUILD_DIR
set -euo pipefail
BUILD=$1
WORK=$(mktemp -d)
SERVER=""
READER=""
cleanup() {
  [ -n "$READER" ] && kill -KILL "$READER" 2>/dev/null || true
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null || true
  wait 2>/dev/null || true
  chmod -R u+w "$WORK" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" > /dev/null
export HOME=$WORK/home
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_CACHE_HOME
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

# The installed demo forum, for something to cache.
"$PREFIX/bin/qfb-demo-forum" --port 0 --port-file "$WORK/port" --quiet > "$WORK/forum.log" 2>&1 &
SERVER=$!
for _ in $(seq 100); do [ -s "$WORK/port" ] && break; sleep 0.1; done
[ -s "$WORK/port" ] || fail "the demo forum did not start: $(cat "$WORK/forum.log")"
URL="http://127.0.0.1:$(cat "$WORK/port")/forum/"
CONFIG=$HOME/.config/QFB
CACHE=$HOME/.cache/QFB
mkdir -p "$CONFIG"
printf '[URL]\r\ncPrefURL=%s\r\n' "$URL" > "$CONFIG/QFB.ini"

listing() { (cd "$PREFIX" && find . -printf '%p %s %m %T@\n' | sort); }
listing > "$WORK/before"

# Read-only for the reader: a read-only bind mount in a mount namespace of
# its own when we are root (root writes through permission bits), else the
# permission bits.
if [ "$(id -u)" -eq 0 ]; then
  unshare -m sh -c '
    mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" "$1" || exit 97
    touch "$1/bin/probe" 2>/dev/null && exit 98
    exec "$1/bin/qfb"' sh "$PREFIX" > "$WORK/reader.log" 2>&1 &
else
  chmod -R a-w "$PREFIX"
  "$PREFIX/bin/qfb" > "$WORK/reader.log" 2>&1 &
fi
READER=$!

# The first forum's board, then its first discussion and pictures, cached.
for _ in $(seq 600); do
  compgen -G "$CACHE/*.htm" > /dev/null && compgen -G "$CACHE/*/*.htm" > /dev/null && break
  kill -0 "$READER" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$READER" 2>/dev/null || { wait "$READER" || true; fail "the reader ended early: $(cat "$WORK/reader.log")"; }
compgen -G "$CACHE/*.htm" > /dev/null || fail "nothing cached in $CACHE"
sleep 0.5
kill -TERM "$READER"
status=0
wait "$READER" || status=$?
READER=""
[ "$status" -eq 0 ] || fail "the reader ended with status $status: $(cat "$WORK/reader.log")"

grep -q '^kcVersion=v 1.00' "$CONFIG/QFB.ini" || fail "settings not written in $CONFIG"
grep -qF "cPrefURL=$URL" "$CONFIG/QFB.ini" || fail "forum address lost from $CONFIG/QFB.ini"
[ -d "$CACHE" ] || fail "no cache folder $CACHE"
left=$(find "$CACHE" -type f \( -name '*.htm' -o -name '*.jpg' \))
[ -z "$left" ] || fail "cache not emptied at exit: $left"
listing > "$WORK/after"
diff "$WORK/before" "$WORK/after" > "$WORK/diff" || fail "the prefix changed: $(cat "$WORK/diff")"
