# Shared by the end-to-end scripts.

# The program looks for a new release a moment after it starts: `isolate`
# runs a command in a private network namespace with nothing but loopback,
# where the system allows one, so that check stays off the real network.
isolate=()
if unshare -rn true 2>/dev/null; then isolate=(unshare -rn); fi

# Prints the id of the shown window titled TITLE once there is one, within
# TENTHS tenths of a second (default 100); nothing when none comes.
wait_for_window() {
  local title="$1" tenths="${2:-100}" found=""
  for _ in $(seq 1 "$tenths"); do
    found=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}

# Runs the script on standard input on a fresh Xvfb screen (in the private
# network namespace where there is one), with `set -euo pipefail` on,
# `lumbrel` and `work` set to LUMBREL and WORK, and these helpers at hand.
on_screen() {
  local common
  common="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/common.sh"
  { printf 'set -euo pipefail\nlumbrel=%q; work=%q\nsource %q\n' "$1" "$2" "$common"; cat; } |
    "${isolate[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" bash -s
}

# Starts the program on FILE and waits for its window titled TITLE; sets
# `pid` and `win`, and kills the program when the script exits.
start_and_find_window() {
  local lumbrel="$1" file="$2" title="$3"
  "$lumbrel" "$file" &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  win=$(wait_for_window "$title")
  if [ -z "$win" ]; then
    echo "FAIL: no window titled '$title'"; exit 1
  fi
  echo "window $win: $(xdotool getwindowname "$win")"
}
