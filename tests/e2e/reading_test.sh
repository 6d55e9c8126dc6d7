#!/usr/bin/env bash
# The real program under Xvfb, used as a reader would: Ctrl+F, a word that
# stands only on later pages, Return; then Ctrl+G, a page number, Return.
# Each page of the fixture has a stripe of its own colour across its top,
# so the screen shows which page the view went to.
# Usage: reading_test.sh LUMBREL MAKE_FIXTURE
set -euo pipefail
lumbrel="$1"
make_fixture="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_fixture" "$work/reader.pdf" reader
export APPDATA="$work/appdata"   # keep the settings file out of the real home

source "$(dirname "$0")/common.sh"

on_screen "$lumbrel" "$work" <<'INNER'
start_and_find_window "$lumbrel" "$work/reader.pdf" "reader.pdf — Corvantle Lumbrel"
sleep 1.5
# Pixels on screen of one page's stripe colour.
stripe() {
  import -window root "$work/shot.png"
  convert "$work/shot.png" -fill black +opaque "$1" -fill white -opaque "$1" \
      -format "%[fx:round(mean*w*h)]" info:
}
green="rgb(26,153,26)"; orange="rgb(204,153,0)"; red="rgb(204,26,26)"
press() { xdotool key --window "$win" --clearmodifiers "$@"; sleep 0.6; }

xdotool mousemove --window "$win" 500 500 click 1   # the window takes the keys
sleep 0.3
press ctrl+f
xdotool type --window "$win" --delay 40 "zebracorn"
sleep 1
press Return           # the first hit is on page 2; Return goes on to page 4
on_page_4=$(stripe "$orange")
echo "orange (page 4) pixels after finding: $on_page_4"
if [ "$on_page_4" -lt 20000 ]; then echo "FAIL: the view did not go to page 4's hit"; exit 1; fi

press Escape
press ctrl+g
xdotool type --window "$win" --delay 40 "2"
press Return
on_page_2=$(stripe "$green")
echo "green (page 2) pixels after going to page 2: $on_page_2"
if [ "$on_page_2" -lt 20000 ]; then echo "FAIL: the view did not go to page 2"; exit 1; fi
on_page_4=$(stripe "$orange")
if [ "$on_page_4" -gt 1000 ]; then echo "FAIL: page 4 is still in view"; exit 1; fi
kill $pid 2>/dev/null || true
echo "PASS"
INNER
