#!/usr/bin/env bash
# Takes a screenshot of each page of the main window on a virtual X server:
#   scripts/screenshots.sh OUT_DIR   (needs xvfb, xdotool and imagemagick)
set -euo pipefail
out=${1:-shots}
mkdir -p "$out"
cd "$(dirname "$0")/.."
disp=$(( 300 + RANDOM % 600 ))
Xvfb ":$disp" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null' EXIT
sleep 0.5
export DISPLAY=":$disp"
build/mixora &
pid=$!
sleep 3
win=$(xdotool search --onlyvisible --name 'Mixora' | head -1)
# Tab captions sit 42 pixels below the window's top; their x positions at the default font.
for page in ATTIVITA:142 RICETTE:229 PARAMETRI:325 CODICI:410; do
    name=${page%%:*} x=${page##*:}
    xdotool mousemove --window "$win" "$x" 42 click 1
    sleep 0.7
    import -window root "$out/$name.png"
done
kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
echo "screenshots in $out"
