#!/usr/bin/env bash
# Fills in a form in the real program under Xvfb, with the keyboard as a
# person would: a text field and a check box, then saves a copy and checks
# the values in it with qpdf.
# Usage: form_test.sh LUMBREL MAKE_FIXTURE
set -euo pipefail
lumbrel="$1"
make_fixture="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_fixture" "$work/form.pdf" form
export APPDATA="$work/appdata"   # keep the settings file out of the real home

source "$(dirname "$0")/common.sh"

on_screen "$lumbrel" "$work" <<'INNER'
start_and_find_window "$lumbrel" "$work/form.pdf" "form.pdf — Corvantle Lumbrel"
xdotool windowfocus --sync "$win"
# The fields are read once the first pages are drawn.
sleep 2
# A click on the page gives it the keyboard; Tab goes to the first field,
# the text field "name".
xdotool mousemove --window "$win" 600 500 click 1
sleep 0.3
xdotool key --window "$win" Tab
sleep 0.3
xdotool type --delay 20 "Ada Lovelace"
# On through "code" and "notes" to the check box, which Space ticks.
xdotool key --window "$win" Tab
sleep 0.2
xdotool key --window "$win" Tab
sleep 0.2
xdotool key --window "$win" Tab
sleep 0.2
xdotool key --window "$win" space
sleep 0.2
xdotool key --window "$win" Escape
sleep 0.3
title=$(xdotool getwindowname "$win")
echo "title: $title"
case "$title" in
  "• form.pdf"*) ;;
  *) echo "FAIL: the window does not show unsaved changes"; exit 1 ;;
esac
# Save a copy: the dialog takes the whole path.
xdotool key --window "$win" ctrl+s
sleep 1
dialog=$(wait_for_window "Save a copy as…" 50)
if [ -z "$dialog" ]; then echo "FAIL: no save dialog"; exit 1; fi
# The dialog has the keyboard once shown: keys go to it as typed.
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 10 "$work/filled.pdf"
xdotool key Return
for _ in $(seq 1 100); do [ -s "$work/filled.pdf" ] && break; sleep 0.1; done
if [ ! -s "$work/filled.pdf" ]; then echo "FAIL: no copy written"; exit 1; fi
sleep 0.5
json=$(qpdf --json --json-key=acroform "$work/filled.pdf")
echo "$json" | grep -q '"fullname": "name"' || { echo "FAIL: no field name"; exit 1; }
echo "$json" | grep -q '"value": "u:Ada Lovelace"' || { echo "FAIL: the text is not in the copy"; echo "$json"; exit 1; }
echo "$json" | grep -q '"value": "/Yes"' || { echo "FAIL: the tick is not in the copy"; echo "$json"; exit 1; }
xdotool windowclose "$win" 2>/dev/null || kill $pid
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
echo "PASS"
INNER
