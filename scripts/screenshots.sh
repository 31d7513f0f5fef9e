#!/usr/bin/env bash
# Takes a screenshot of each page of the main window, its menus, both editors, the question box
# and the About box on a virtual X server, in one language:
#   scripts/screenshots.sh OUT_DIR [LANGUAGE]        (LANGUAGE: Italiano, English, Deutsch...)
# The program runs from a copy of its folder (build/ and its Mixora.dat and log are left alone),
# connected to a qzr-sim of its own, so the instrument is identified and the CODICI page shows.
# Each page's picture is named after the page: ATTIVITA.png, RICETTE.png, PARAMETRI.png, CODICI.png.
# The editors are reached as a user would: "Inserisci" on the activity list opens the activity
# editor on a new activity; "Nuova" under the recipe list opens the recipe editor.
set -euo pipefail
command -v xdotool >/dev/null && command -v import >/dev/null && command -v Xvfb >/dev/null ||
    { apt-get update -qq && apt-get install -y -qq xvfb xdotool imagemagick >/dev/null; }
out=${1:-shots}
lingua=${2:-Italiano}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."
[ -x build/mixora ] && [ -x build/qzr-sim ] || { echo "build mixora and qzr-sim first (./run.sh or cmake --build build)" >&2; exit 1; }
[ -f "build/$lingua.lng" ] || { echo "no build/$lingua.lng" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The program's folder, copied: the program, its language files and flags, settings of its own.
program="$work/program"
mkdir -p "$program"
cp build/mixora build/*.lng build/*.bmp "$program/"
port="$work/ttyQZR"
build/qzr-sim --link "$port" >"$work/qzr-sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do [ -e "$port" ] && break; sleep 0.1; done
[ -e "$port" ] || { echo "qzr-sim did not start:" >&2; cat "$work/qzr-sim.log" >&2; exit 1; }
# Port, data-set file, top, left, width, height, language: the window connects to qzr-sim at start.
printf '%s\r\n%s\r\n100\r\n100\r\n820\r\n560\r\n%s\r\n' "$port" "$program/Mixora.db" "$lingua" >"$program/Mixora.dat"

# Xvfb takes the first free display number itself and writes it to descriptor 3 when ready.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

MIXORA_PORTS="$port" "$program/mixora" >"$work/mixora.log" 2>&1 &
pid=$!
pids+=("$pid")
win=""
for _ in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --name 'Mixora' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 3   # identification of the instrument, which shows the CODICI page
shot() { import -window root "$out/$1.png"; }

# The pages, in their order. The mouse wheel over the tab bar steps from tab to tab whatever the
# captions' widths in this language; wheel-up first goes back to the first tab.
xdotool mousemove --window "$win" 142 42
for _ in 1 2 3 4 5; do xdotool click 4; sleep 0.1; done
for name in ATTIVITA RICETTE PARAMETRI CODICI; do
    sleep 0.7
    shot "$name"
    xdotool click 5
done
xdotool click 4 click 4 click 4 click 4
sleep 0.5
# The menus: Languages (first) and the activity grid's context menu.
xdotool mousemove --window "$win" 30 12 click 1
sleep 0.7
shot menu-Languages
xdotool key Escape
sleep 0.3
xdotool mousemove --window "$win" 300 200 click 3
sleep 0.7
shot PopMenu
xdotool key Escape
sleep 0.3
# Activity editor: right click on the empty grid, "Inserisci" (the fifth command), a description.
xdotool mousemove --window "$win" 300 200 click 3
sleep 0.5
xdotool key Down Down Down Down Down Return
sleep 1
xdotool type --delay 40 "FARINA"
sleep 0.5
shot TFActivity
xdotool key Escape   # asks whether to save the change
sleep 1
shot TFActivity-ask
xdotool key Escape
sleep 0.5
# Recipe editor: the footer "Nuova" of the recipe list on "RICETTE".
xdotool mousemove --window "$win" 142 42 click 5
sleep 0.5
geometry=$(xdotool getwindowgeometry "$win")
w=$(sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p' <<<"$geometry")
h=$(sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p' <<<"$geometry")
xdotool mousemove --window "$win" 150 $(( h - 22 )) click 1
sleep 1
shot TFRecipe
xdotool key Escape
sleep 0.5
# "Salva DB" asks its question in the question box (the new recipe is a change): the answer is NO.
xdotool mousemove --window "$win" $(( w - 50 )) $(( h - 50 )) click 1
sleep 1
shot TFbox
xdotool key Escape
sleep 0.5
# The About box: the last entry of the menu bar, one step left of the first. Its place depends on
# the captions' widths, so it is found where the highlight is, and clicked.
xdotool mousemove --window "$win" 30 12 click 1
sleep 0.3
xdotool key Left
sleep 0.5
import -window "$win" "$work/menubar.png"
about_x=$(convert "$work/menubar.png" -crop "${w}x1+0+12" txt:- | sed -n 's/^\([0-9]*\),0: .*#308CC6.*/\1/p' | head -1)
xdotool key Escape
sleep 0.3
if [ -n "$about_x" ]; then
    xdotool mousemove --window "$win" $(( about_x + 10 )) 12 click 1
    sleep 1
    shot FAbout
else
    echo "the About entry was not found in the menu bar; no FAbout.png" >&2
fi
xdotool key Escape
sleep 0.3
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
echo "screenshots in $out"
