#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package
# build/qfb_VERSION_ARCH.deb (dependencies found by dpkg-shlibdeps).
# Install it with: sudo apt install ./build/qfb_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
cpack -G DEB
ls -1 "$PWD"/qfb_*.deb
