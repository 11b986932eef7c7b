#!/usr/bin/env bash
# Installs the Debian packages the reader, its tools and its tests need.
# Does nothing when everything is already there.
set -euo pipefail
PACKAGES=(
  cmake ninja-build pkg-config g++ ccache clang libclang-rt-14-dev
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core fonts-wine
  libcurl4-openssl-dev libjpeg62-turbo-dev libexif-dev liblcms2-dev libxcb1-dev libsqlite3-dev nlohmann-json3-dev libcpp-httplib-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils libxcb1-dev
  qt6-translations-l10n
  dpkg-dev desktop-file-utils appstream
  clang-format
  nginx-light openssl
  dbus dbus-x11 dunst at-spi2-core python3-pyatspi weston qt6-wayland
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
