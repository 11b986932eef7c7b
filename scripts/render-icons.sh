#!/usr/bin/env bash
# Renders the hicolor PNGs from the SVG icon (needs rsvg-convert, Debian's
# librsvg2-bin). The PNGs are committed; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" org.qfb.QFB.svg -o "qfb-$size.png"
done
