#!/usr/bin/env bash
# Takes a screenshot of each page of the main window and of both editors on a virtual X server:
#   scripts/screenshots.sh OUT_DIR
# The editors are reached as a user would: "Inserisci" on the activity list opens the activity
# editor on a new activity; "Nuova" under the recipe list opens the recipe editor.
set -euo pipefail
command -v xdotool >/dev/null && command -v import >/dev/null ||
    { apt-get update -qq && apt-get install -y -qq xvfb xdotool imagemagick >/dev/null; }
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
# Activity editor: right click on the empty grid, "Inserisci" (the fifth command), a description.
xdotool mousemove --window "$win" 142 42 click 1
sleep 0.5
xdotool mousemove --window "$win" 300 200 click 3
sleep 0.5
xdotool key Down Down Down Down Down Return
sleep 1
xdotool type --delay 40 "FARINA"
sleep 0.5
import -window root "$out/TFActivity.png"
xdotool key Escape   # asks whether to save the change
sleep 1
import -window root "$out/TFActivity-ask.png"
xdotool key Escape
sleep 0.5
# Recipe editor: the footer "Nuova" of the recipe list on "RICETTE".
xdotool mousemove --window "$win" 229 42 click 1
sleep 0.5
h=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
xdotool mousemove --window "$win" 150 $(( h - 22 )) click 1
sleep 1
import -window root "$out/TFRecipe.png"
kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
echo "screenshots in $out"
