#!/usr/bin/env bash
# The real program's command line under Xvfb: a file that does not exist
# still opens the window, with the warning box that says why; a second file
# is named on standard error and ignored.
# Usage: command_line_test.sh LUMBREL
set -euo pipefail
lumbrel="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export APPDATA="$work/appdata"   # keep the settings file out of the real home

source "$(dirname "$0")/common.sh"

"${isolate[@]}" xvfb-run -a -s "$xvfb_args" bash -s "$lumbrel" "$work" <<'INNER'
set -euo pipefail
lumbrel="$1"; work="$2"
"$lumbrel" "$work/gone.pdf" "$work/second.pdf" 2>"$work/stderr" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

# The main window and the warning box both carry the program's name.
windows=""
for _ in $(seq 1 100); do
  windows=$(xdotool search --onlyvisible --name "^Corvantle Lumbrel\$" 2>/dev/null || true)
  [ "$(echo "$windows" | grep -c .)" -ge 2 ] && break
  sleep 0.1
done
[ "$(echo "$windows" | grep -c .)" -ge 2 ] ||
  { echo "FAIL: no main window and warning box for a missing file ($windows)"; exit 1; }
echo "windows: $(echo $windows)"
grep -q "ignoring '$work/second.pdf'" "$work/stderr" ||
  { echo "FAIL: the second file was not named on standard error:"; cat "$work/stderr"; exit 1; }
echo "PASS"
INNER
