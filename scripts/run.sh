#!/usr/bin/env bash
# Installs what is missing, builds, and starts the reader.
#
#   scripts/run.sh [DEMO-FORUM OPTIONS...]   the reader on the demo forum
#   scripts/run.sh --local                   the reader on its local samples
#
# By default the demo forum (qfb-demo-forum) is started on a free loopback
# port and the reader is pointed at it; the forum stops when the reader
# exits. Options are handed to qfb-demo-forum (see qfb-demo-forum --help),
# e.g. scripts/run.sh --seed 3 --fault 'topic,=drip'.
set -euo pipefail
cd "$(dirname "$0")/.."

LOCAL=0
if [ "${1:-}" = "--local" ]; then
  LOCAL=1
  shift
fi

scripts/install-deps.sh
scripts/build.sh
BIN=build/bin
INI="$BIN/QFB.ini"
FLAG="$BIN/local.txt"
LOG=build/demo-forum.log
# What this script writes into a local.txt it creates. Only such a file is
# ever removed here ("local" alone is what earlier versions of it wrote).
MARK="created by scripts/run.sh --local; scripts/run.sh without --local removes it"

flag_is_ours() {
  [ -f "$FLAG" ] || return 1
  local content
  content=$(tr -d '\r' < "$FLAG")
  [ "$content" = "$MARK" ] || [ "$content" = "local" ]
}

start_reader() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting the reader under Xvfb." >&2
    xvfb-run -a -s "-screen 0 1280x800x24" "$BIN/qfb"
  else
    "$BIN/qfb"
  fi
}

if [ "$LOCAL" = 1 ]; then
  [ -e "$FLAG" ] || echo "$MARK" > "$FLAG"
  echo "Local mode: the reader reads the samples in $BIN/Local." >&2
  start_reader
  exit $?
fi

if flag_is_ours; then
  rm -f "$FLAG"
elif [ -e "$FLAG" ]; then
  echo "$FLAG is not one of ours: the reader stays in local mode, no demo forum." >&2
  start_reader
  exit $?
fi

# The reader's settings: written when there are none; a forum address left
# on the loopback by an earlier run (its port is gone) follows the new one;
# any other address is the user's and stays, and then no demo forum is needed.
LOOPBACK='^cPrefURL=http://(127\.0\.0\.1|localhost)(:[0-9]+)?/'
if [ -e "$INI" ] && ! grep -qiE "$LOOPBACK" "$INI"; then
  if grep -qi '^cPrefURL=' "$INI"; then
    echo "$INI names another forum address: the reader uses it, no demo forum." >&2
  else
    echo "$INI sets no cPrefURL: the reader uses its default address, no demo forum." >&2
  fi
  start_reader
  exit $?
fi

# The demo forum, on a free port that it writes into a file once listening.
PORT_FILE=$(mktemp)
rm -f "$PORT_FILE"
"$BIN/qfb-demo-forum" --port 0 --port-file "$PORT_FILE" "$@" > "$LOG" 2>&1 &
SERVER=$!
stop_server() {
  kill "$SERVER" 2>/dev/null && wait "$SERVER" 2>/dev/null
  rm -f "$PORT_FILE" "$PORT_FILE.tmp"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

for _ in $(seq 100); do
  [ -s "$PORT_FILE" ] && break
  if ! kill -0 "$SERVER" 2>/dev/null; then
    echo "The demo forum did not start:" >&2
    cat "$LOG" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$PORT_FILE" ]; then
  echo "The demo forum did not say which port it listens on (see $LOG)." >&2
  exit 1
fi
for _ in $(seq 50); do
  grep -q '^listening on ' "$LOG" && break
  sleep 0.1
done
URL=$(sed -n 's/^listening on \(http:[^ ]*\)$/\1/p' "$LOG" | head -n 1)
[ -n "$URL" ] || URL="http://127.0.0.1:$(cat "$PORT_FILE")/forum/"
echo "Demo forum on $URL (requests logged in $LOG)." >&2

if [ ! -e "$INI" ]; then
  printf '[URL]\r\ncPrefURL=%s\r\n' "$URL" > "$INI"
else
  sed -i -E "s#${LOOPBACK}[^\r]*#cPrefURL=$URL#I" "$INI"
fi

status=0
start_reader || status=$?
exit "$status"
