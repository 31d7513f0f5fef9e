#!/usr/bin/env bash
# Renders the application icon's PNG sizes from resources/icons/mixora.svg. The PNGs are committed,
# so a build needs no SVG tool; run this after changing the drawing.
#   scripts/render-icons.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v rsvg-convert >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get install -y --no-install-recommends librsvg2-bin ||
        { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends librsvg2-bin; }
fi
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" resources/icons/mixora.svg -o "resources/icons/mixora-$size.png"
done
echo "rendered resources/icons/mixora-{16,32,48,64,128,256}.png"
