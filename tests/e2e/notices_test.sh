#!/usr/bin/env bash
# Starts the real program under Xvfb for the first time (an empty settings
# folder) and checks what a person would see: below the toolbar, from the
# top, the default-app offer, the folders hint and the tip, each in its own
# colour, and the page view below them. Then clicks the tip's "Got it" and
# checks that the settings file remembers it.
# Usage: notices_test.sh LUMBREL MAKE_FIXTURE [SCREENSHOT_COPY]
set -euo pipefail
lumbrel="$1"
make_fixture="$2"
keep="${3:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_fixture" "$work/report.pdf" 3
mkdir -p "$work/appdata"
export APPDATA="$work/appdata"   # an empty settings folder: a first start

source "$(dirname "$0")/common.sh"
private_desktop "$work"   # no PDF handler installed here decides the offer

on_screen "$lumbrel" "$work" <<'INNER'
start_and_find_window "$lumbrel" "$work/report.pdf" "report.pdf — Corvantle Lumbrel"
# The bars come 400, 500 and 600 ms after the window is built.
sleep 2
import -window root "$work/shot.png"
eval "$(xdotool getwindowgeometry --shell "$win")"   # X, Y, WIDTH, HEIGHT
echo "window at ${X},${Y}, ${WIDTH}x${HEIGHT}"

# One column of pixels 5 px inside the window's left edge, where every bar
# shows its own background: the first row of each colour, top down.
convert "$work/shot.png" -crop "1x${HEIGHT}+$((X + 5))+${Y}" +repage txt:- \
  | awk -F'[ ,:]+' 'NR > 1 { print $2, $0 }' > "$work/column.txt"
first_row() {  # colour in hex, e.g. FBF3E7
  { grep -i "#$1 " "$work/column.txt" || true; } | head -n 1 | cut -d' ' -f1
}
rows_of() {
  grep -ci "#$1 " "$work/column.txt" || true
}
toolbar=$(first_row FDFBF8)
offer=$(first_row FBF3E7)
folders=$(first_row EEF4FB)
tip=$(first_row FFF9E6)
pages=$(first_row 3F4750)
echo "first rows: toolbar=${toolbar:-none} offer=${offer:-none} folders=${folders:-none}" \
     "tip=${tip:-none} page view=${pages:-none}"
for name in toolbar offer folders tip pages; do
  if [ -z "${!name}" ]; then echo "FAIL: nothing of the $name colour on screen"; exit 1; fi
done
if ! [ "$toolbar" -lt "$offer" ] || ! [ "$offer" -lt "$folders" ] || ! [ "$folders" -lt "$tip" ] \
   || ! [ "$tip" -lt "$pages" ]; then
  echo "FAIL: the bars do not stand toolbar, offer, folders hint, tip, page view"; exit 1
fi
for colour in FBF3E7 EEF4FB FFF9E6; do
  if [ "$(rows_of "$colour")" -lt 20 ]; then
    echo "FAIL: the bar of #$colour is too thin"; exit 1
  fi
done
# The two primary buttons are navy.
navy=$(convert "$work/shot.png" -fill black +opaque "#0E2A50" -fill white -opaque "#0E2A50" \
         -format "%[fx:round(mean*w*h)]" info:)
echo "navy pixels: $navy"
if [ "$navy" -lt 2000 ]; then echo "FAIL: no navy primary buttons on screen"; exit 1; fi
cp "$work/shot.png" "$work/first_start.png"

# "Got it" on the tip is its only button, a plain one 6 px from the right
# edge: click 20 px inside it, halfway down the tip bar.
tip_rows=$(rows_of FFF9E6)
xdotool mousemove --window "$win" $((WIDTH - 6 - 20)) $((tip + tip_rows / 2)) click 1
for _ in $(seq 1 50); do
  grep -q '"tip_hint_done": true' "$APPDATA/Corvantle/Lumbrel/settings.json" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q '"tip_hint_done": true' "$APPDATA/Corvantle/Lumbrel/settings.json" 2>/dev/null; then
  echo "FAIL: \"Got it\" on the tip was not remembered"; exit 1
fi
sleep 0.5
import -window root "$work/after_got_it.png"
convert "$work/after_got_it.png" -crop "1x${HEIGHT}+$((X + 5))+${Y}" +repage txt:- \
  > "$work/column_after.txt"
if grep -qi "#FFF9E6 " "$work/column_after.txt"; then
  echo "FAIL: the tip is still on screen"; exit 1
fi
xdotool windowclose "$win" 2>/dev/null || kill $pid
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
echo "PASS"
INNER
if [ -n "$keep" ]; then cp "$work/first_start.png" "$keep"; fi
