#!/usr/bin/env bash
# The real program under Xvfb is killed (SIGKILL) a few seconds after the
# user typed a note. Started again on the document, it offers the note
# back; Restore brings it back, and Ctrl+S saves a copy that holds it.
# Usage: recovery_test.sh LUMBREL MAKE_FIXTURE
set -euo pipefail
lumbrel="$1"
make_fixture="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_fixture" "$work/doc.pdf" 3
export APPDATA="$work/appdata"   # keep the settings file out of the real home
journals="$APPDATA/Corvantle/Lumbrel/recovery"

source "$(dirname "$0")/common.sh"

on_screen "$lumbrel" "$work" <<'INNER'
journals="$APPDATA/Corvantle/Lumbrel/recovery"
start_and_find_window "$lumbrel" "$work/doc.pdf" "doc.pdf — Corvantle Lumbrel"
sleep 1
xdotool mousemove --window "$win" 600 500 click 1   # the window takes the keys
sleep 0.3
xdotool key --window "$win" --clearmodifiers ctrl+t
sleep 0.3
xdotool mousemove --window "$win" 400 350 click 1
sleep 0.5
xdotool type --delay 30 "kept through a crash"
xdotool key Return
sleep 3   # the journal is written within two seconds
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
if ! grep -q "kept through a crash" "$journals"/*.journal; then
  echo "FAIL: no journal holds the note"; ls -la "$journals" || true; exit 1
fi
echo "the journal holds the note"

start_and_find_window "$lumbrel" "$work/doc.pdf" "doc.pdf — Corvantle Lumbrel"
sleep 1.5
# The offer is the first bar under the toolbar; Restore stands rightmost.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --window "$win" $((WIDTH - 50)) 109 click 1
changed=$(wait_for_window "• doc.pdf — Corvantle Lumbrel" 30)
if [ -z "$changed" ]; then echo "FAIL: Restore brought no unsaved marks back"; exit 1; fi
echo "restored: $(xdotool getwindowname "$win")"
xdotool key --window "$win" --clearmodifiers ctrl+s
dialog=$(wait_for_window "Save a copy as…" 50)
if [ -z "$dialog" ]; then echo "FAIL: Ctrl+S showed no save dialog"; exit 1; fi
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "$work/copy.pdf"
xdotool key Return
for _ in $(seq 1 50); do [ -s "$work/copy.pdf" ] && break; sleep 0.1; done
if ! pdftotext "$work/copy.pdf" - | grep -q "kept through a crash"; then
  echo "FAIL: the saved copy lacks the restored note"; exit 1
fi
# Saved: nothing is left to recover.
sleep 0.5
if ls "$journals"/*.journal >/dev/null 2>&1; then echo "FAIL: a journal outlived the save"; exit 1; fi
echo "PASS"
INNER
