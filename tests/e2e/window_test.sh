#!/usr/bin/env bash
# Starts the real program under Xvfb with a three-page PDF and checks what a
# person would see: the window's title, and rendered page pixels in the
# page area.
# Usage: window_test.sh LUMBREL MAKE_FIXTURE
set -euo pipefail
lumbrel="$1"
make_fixture="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_fixture" "$work/report.pdf" 3
export APPDATA="$work/appdata"   # keep the settings file out of the real home

source "$(dirname "$0")/common.sh"

on_screen "$lumbrel" "$work" <<'INNER'
start_and_find_window "$lumbrel" "$work/report.pdf" "report.pdf — Corvantle Lumbrel"
# Give the page view a moment to lay out at its real width and render.
sleep 1.5
import -window root "$work/shot.png"
# The fixture's pages are filled with red (220, 40, 40) inside a white margin:
# count the screen pixels of that colour.
red=$(convert "$work/shot.png" -fill black +opaque "rgb(220,40,40)" -fill white -opaque "rgb(220,40,40)" \
        -format "%[fx:round(mean*w*h)]" info:)
white=$(convert "$work/shot.png" -fill black +opaque "rgb(255,255,255)" -fill white -opaque "rgb(255,255,255)" \
        -format "%[fx:round(mean*w*h)]" info:)
echo "page red pixels: $red, white pixels: $white"
if [ "$red" -lt 100000 ]; then echo "FAIL: the page area shows no rendered page"; exit 1; fi
if [ "$white" -lt 10000 ]; then echo "FAIL: no white page margin on screen"; exit 1; fi
# Closing the window stores its geometry.
xdotool windowclose "$win" 2>/dev/null || kill $pid
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
echo "PASS"
INNER
