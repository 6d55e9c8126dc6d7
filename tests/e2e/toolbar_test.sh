#!/usr/bin/env bash
# Starts the real program under Xvfb at its first size, 1100 x 850, and
# checks what a person would see: the window that size, the toolbar's last
# control (the background swatch with its checkerboard) and the text colour
# swatch on screen, so nothing of the bottom row is cut off; then starts it
# on a password-protected file and checks that the prompt stands over the
# main window rather than alone.
# Usage: toolbar_test.sh LUMBREL MAKE_FIXTURE [SCREENSHOT_COPY]
set -euo pipefail
lumbrel="$1"
make_fixture="$2"
keep="${3:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_fixture" "$work/report.pdf" 17
"$make_fixture" "$work/locked.pdf" 2 open-sesame
mkdir -p "$work/appdata"
export APPDATA="$work/appdata"   # no settings: the first size

source "$(dirname "$0")/common.sh"

on_screen "$lumbrel" "$work" <<'INNER'
start_and_find_window "$lumbrel" "$work/report.pdf" "report.pdf — Corvantle Lumbrel"
sleep 2
eval "$(xdotool getwindowgeometry --shell "$win")"   # X, Y, WIDTH, HEIGHT
echo "window at ${X},${Y}, ${WIDTH}x${HEIGHT}"
if [ "$WIDTH" != 1100 ] || [ "$HEIGHT" != 850 ]; then
  echo "FAIL: the first size is not 1100 x 850"; exit 1
fi
import -window root "$work/shot.png"
convert "$work/shot.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/window.png"

# The toolbar: the top 100 px of the window.
count() {  # colour: pixels of exactly that colour
  convert "$work/window.png" -crop "${WIDTH}x100+0+0" +repage \
    -fill "rgb(1,2,3)" -opaque "$1" -fill black +opaque "rgb(1,2,3)" -fill white -opaque "rgb(1,2,3)" \
    -format "%[fx:round(mean*w*h)]" info:
}
checker=$(count "rgb(198,203,210)")
black=$(count "rgb(0,0,0)")
echo "toolbar: checkerboard pixels $checker, black swatch pixels $black"
if [ "$checker" -lt 150 ]; then echo "FAIL: the background swatch is not on screen"; exit 1; fi
if [ "$black" -lt 150 ]; then echo "FAIL: the text colour swatch is not on screen"; exit 1; fi
cp "$work/window.png" "$work/first_size.png"
xdotool windowclose "$win" 2>/dev/null || kill $pid
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done

# A password-protected file: two windows titled with the program's name,
# both on screen: the main window and its prompt.
"$lumbrel" "$work/locked.pdf" &
pid=$!
shown=0
for _ in $(seq 1 100); do
  shown=$(xdotool search --onlyvisible --name "^Corvantle Lumbrel\$" 2>/dev/null | wc -l || true)
  [ "$shown" -ge 2 ] && break
  sleep 0.1
done
echo "windows titled Corvantle Lumbrel on screen: $shown"
kill $pid 2>/dev/null || true
if [ "$shown" -lt 2 ]; then echo "FAIL: the password prompt stands alone"; exit 1; fi
echo "PASS"
INNER
if [ -n "$keep" ]; then cp "$work/first_size.png" "$keep"; fi
