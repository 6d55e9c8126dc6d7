#!/usr/bin/env bash
# The real program under Xvfb remembers where the reader left a document:
# open it, go to its last page, leave the program, start it again on the
# same file: the same page is on screen and the page counter reads as it
# did. The program writes the place down a moment after the view comes to
# rest, so it is kept however the program ends.
# Usage: place_test.sh LUMBREL MAKE_FIXTURE
set -euo pipefail
lumbrel="$1"
make_fixture="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_fixture" "$work/reader.pdf" reader
export APPDATA="$work/appdata"   # keep the settings file out of the real home

source "$(dirname "$0")/common.sh"

on_screen "$lumbrel" "$work" <<'INNER'
title="reader.pdf — Corvantle Lumbrel"
purple="rgb(153,0,153)"   # the stripe across the top of page 5, the last
# Pixels on screen of the last page's stripe colour.
last_page_stripe() {
  import -window root "$work/shot.png"
  convert "$work/shot.png" -fill black +opaque "$purple" -fill white -opaque "$purple" \
      -format "%[fx:round(mean*w*h)]" info:
}
# The left end of the status strip, where the page counter stands, as FILE.
counter_shot() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  import -window root -crop "240x16+$((X + 20))+$((Y + HEIGHT - 19))" +repage "$1"
}
press() { xdotool key --window "$win" --clearmodifiers "$@"; sleep 0.6; }

start_and_find_window "$lumbrel" "$work/reader.pdf" "$title"
sleep 1.5
counter_shot "$work/first.png"
xdotool mousemove --window "$win" 500 500 click 1   # the window takes the keys
sleep 0.3
press ctrl+End
counter_shot "$work/last.png"
seen=$(last_page_stripe)
echo "purple (page 5) pixels at the last page: $seen"
if [ "$seen" -lt 20000 ]; then echo "FAIL: the view did not go to page 5"; exit 1; fi
if compare -metric AE "$work/first.png" "$work/last.png" null: 2>/dev/null; then
  echo "FAIL: the page counter reads the same on page 1 and page 5"; exit 1
fi
sleep 2.5   # the place is written once the view has rested
kill "$pid"; wait "$pid" 2>/dev/null || true

start_and_find_window "$lumbrel" "$work/reader.pdf" "$title"
sleep 1.5
seen=$(last_page_stripe)
echo "purple (page 5) pixels after starting again: $seen"
if [ "$seen" -lt 20000 ]; then echo "FAIL: the document did not reopen at page 5"; exit 1; fi
counter_shot "$work/again.png"
if ! compare -metric AE "$work/last.png" "$work/again.png" null: 2>/dev/null; then
  echo "FAIL: the page counter does not read as it did on page 5"; exit 1
fi
kill $pid 2>/dev/null || true
echo "PASS"
INNER
