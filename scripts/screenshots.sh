#!/usr/bin/env bash
# Takes a screenshot of each page of the main window, its menus, both editors, the question box
# and the About box on a virtual X server, in one language:
#   scripts/screenshots.sh OUT_DIR [LANGUAGE]        (LANGUAGE: Italiano, English, Deutsch...)
# With a language, the program starts from a settings file whose `lingua` names it (the settings
# file beside the executable is kept and put back afterwards).
# The editors are reached as a user would: "Inserisci" on the activity list opens the activity
# editor on a new activity; "Nuova" under the recipe list opens the recipe editor.
set -euo pipefail
command -v xdotool >/dev/null && command -v import >/dev/null ||
    { apt-get update -qq && apt-get install -y -qq xvfb xdotool imagemagick >/dev/null; }
out=${1:-shots}
lingua=${2:-}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."
if [ -n "$lingua" ]; then
    [ -f "build/$lingua.lng" ] || { echo "no build/$lingua.lng" >&2; exit 1; }
    [ -f build/Mixora.dat ] && cp build/Mixora.dat build/Mixora.dat.screenshots
    printf '0\r\n%s\r\n100\r\n100\r\n820\r\n560\r\n%s\r\n' "$PWD/build/Mixora.db" "$lingua" > build/Mixora.dat
fi
restore_settings() {
    [ -n "$lingua" ] || return 0
    if [ -f build/Mixora.dat.screenshots ]; then mv build/Mixora.dat.screenshots build/Mixora.dat; else rm -f build/Mixora.dat; fi
}
disp=$(( 300 + RANDOM % 600 ))
Xvfb ":$disp" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null; restore_settings' EXIT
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
# The menus: Languages (first) and File.
xdotool mousemove --window "$win" 142 42 click 1
sleep 0.3
xdotool mousemove --window "$win" 30 12 click 1
sleep 0.7
import -window root "$out/menu-Languages.png"
xdotool key Escape
sleep 0.3
# The context menu of the activity grid.
xdotool mousemove --window "$win" 300 200 click 3
sleep 0.7
import -window root "$out/PopMenu.png"
xdotool key Escape
sleep 0.3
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
xdotool key Escape
sleep 0.5
# "Salva DB" asks its question in the question box (the new recipe is a change): the answer is NO.
xdotool mousemove --window "$win" $(( $(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p') - 50 )) $(( h - 50 )) click 1
sleep 1
import -window root "$out/TFbox.png"
xdotool key Escape
sleep 0.5
kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
echo "screenshots in $out"
