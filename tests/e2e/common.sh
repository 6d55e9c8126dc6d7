# Shared by the end-to-end scripts.

# The program looks for a new release a moment after it starts: `isolate`
# runs a command in a private network namespace with nothing but loopback,
# where the system allows one, so that check stays off the real network.
isolate=()
if unshare -rn true 2>/dev/null; then isolate=(unshare -rn); fi

# The Xvfb screen the scripts run on. `-noreset`: by default the X server
# starts afresh when its last client leaves, and drops any client that is
# still connecting at that moment. A desktop always has other clients; here
# the program handing a file over to a fresh copy of itself may be the last
# one, so the fresh copy would lose its display.
xvfb_args="-screen 0 1280x1024x24 -noreset"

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
# When the script fails, what the X server said is shown too.
on_screen() {
  local common status=0
  common="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/common.sh"
  { printf 'set -euo pipefail\nlumbrel=%q; work=%q\nsource %q\n' "$1" "$2" "$common"; cat; } |
    "${isolate[@]}" xvfb-run -a -e "$2/xvfb.log" -s "$xvfb_args" bash -s || status=$?
  if [ "$status" -ne 0 ] && [ -s "$2/xvfb.log" ]; then
    echo "The X server said:"; cat "$2/xvfb.log"
  fi
  return "$status"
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

# A desktop of its own: HOME and the XDG folders under WORK, the system's
# data folders left out but for the file types, so that whatever is
# installed on this machine (the program's own package, another PDF reader)
# has no say in which program opens PDF files.
private_desktop() {
  local work="$1"
  export HOME="$work/home"
  mkdir -p "$HOME" "$work/system-share" "$work/runtime"
  ln -sfn /usr/share/mime "$work/system-share/mime"
  export XDG_DATA_DIRS="$work/system-share" XDG_CONFIG_DIRS="$work/system-config"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$work/runtime"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
}
