# Shared by the end-to-end scripts.

# The program looks for a new release a moment after it starts: `isolate`
# runs a command in a private network namespace with nothing but loopback,
# where the system allows one, so that check stays off the real network.
isolate=()
if unshare -rn true 2>/dev/null; then isolate=(unshare -rn); fi

# Starts the program on FILE and waits for its window titled TITLE; sets
# `pid` and `win`, and kills the program when the script exits.
start_and_find_window() {
  local lumbrel="$1" file="$2" title="$3"
  "$lumbrel" "$file" &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  win=""
  for _ in $(seq 1 100); do
    win=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  if [ -z "$win" ]; then
    echo "FAIL: no window titled '$title'"; exit 1
  fi
  echo "window $win: $(xdotool getwindowname "$win")"
}
