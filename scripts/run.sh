#!/usr/bin/env bash
# Installs what is missing, builds, and starts the reader.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BIN=build/bin
# Until a server is configured the reader runs on its local samples.
[ -e "$BIN/QFB.ini" ] || [ -e "$BIN/local.txt" ] || echo "local" > "$BIN/local.txt"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the reader under Xvfb." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$BIN/qfb"
fi
exec "$BIN/qfb"
