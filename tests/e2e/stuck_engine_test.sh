#!/usr/bin/env bash
# The real program under Xvfb, on a document whose first page keeps its
# engine process busy for many seconds. The window answers (Ctrl+O opens
# the dialog), and opening another file does not wait for that page: the
# same window shows the file within two seconds, and the busy engine
# process is ended with the document it drew.
# Usage: stuck_engine_test.sh LUMBREL MAKE_FIXTURE
set -euo pipefail
lumbrel="$1"
make_fixture="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_fixture" "$work/slow.pdf" slow
"$make_fixture" "$work/other.pdf" 4
export APPDATA="$work/appdata"   # keep the settings file out of the real home

source "$(dirname "$0")/common.sh"

on_screen "$lumbrel" "$work" <<'INNER'
start_and_find_window "$lumbrel" "$work/slow.pdf" "slow.pdf — Corvantle Lumbrel"
first=$pid
sleep 1
xdotool mousemove --window "$win" 500 500 click 1   # the window takes the keys
sleep 0.3
xdotool key --window "$win" --clearmodifiers ctrl+o
dialog=$(wait_for_window "Open PDF" 50)
if [ -z "$dialog" ]; then echo "FAIL: Ctrl+O showed no open dialog while the page was drawn"; exit 1; fi
echo "the open dialog came while the engine was busy"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
sleep 0.3
xdotool type --delay 20 "$work/other.pdf"
xdotool key Return
asked=$(date +%s.%N)
other=$(wait_for_window "other.pdf — Corvantle Lumbrel")
if [ -z "$other" ]; then echo "FAIL: other.pdf did not show within 10 seconds"; exit 1; fi
shown=$(date +%s.%N)
took=$(awk "BEGIN { printf \"%.1f\", $shown - $asked }")
echo "other.pdf shown $took s after it was asked for"
if awk "BEGIN { exit !($took > 2.0) }"; then echo "FAIL: other.pdf took over 2 s"; exit 1; fi
owner=$(xdotool getwindowpid "$other")
if [ "$owner" != "$first" ]; then echo "FAIL: another program ($owner) shows other.pdf"; exit 1; fi
# One engine process is left: the new document's.
engines=0
for _ in $(seq 1 30); do
  engines=$(pgrep -P "$first" -c lumbrel-engine || true)
  [ "$engines" = 1 ] && break
  sleep 0.1
done
if [ "$engines" != 1 ]; then echo "FAIL: $engines engine processes run"; exit 1; fi
echo "PASS"
INNER
