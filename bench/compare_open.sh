#!/usr/bin/env bash
# The time to the first page, the program against mutool, on one file:
# RUNS (default 31) interleaved runs of each, medians and minimums in
# milliseconds. mutool's is its whole run; the program's is from its start
# to page 1 on the canvas (the bench reports it), and its whole run is
# shown too. Run it on an otherwise idle machine.
# Usage: bench/compare_open.sh FILE.pdf [RUNS]
set -euo pipefail
file="$1"
runs="${2:-31}"
bench="$(dirname "$0")/../build/lumbrel-bench"
. "$(dirname "$0")/timing.sh"

# Tenths of a millisecond from the program's start to its first page.
first_page_ms() {
  local start="$EPOCHREALTIME" said
  said=$(LUMBREL_BENCH_LAUNCHED_US="${start/[.,]/}" "$bench" open "$file" 2>/dev/null)
  awk '{ printf "%d\n", $3 * 10 }' <<<"$said"
}

# A moment's pause before each run: a process that has just ended (the
# program's window and engine give back a hundred megabytes) still takes
# the processor for a while, and would slow whichever run came next.
settle() { sleep 0.3; }

ours=(); whole=(); theirs=()
for _ in $(seq 1 "$runs"); do
  settle
  theirs+=("$(elapsed_ms mutool draw -q -F png -o /dev/null -w 972 "$file" 1)")
  settle
  ours+=("$(first_page_ms)")
  settle
  whole+=("$(elapsed_ms "$bench" open "$file")")
done

read -r our_median our_min <<<"$(summary "${ours[@]}")"
read -r whole_median whole_min <<<"$(summary "${whole[@]}")"
read -r their_median their_min <<<"$(summary "${theirs[@]}")"
awk -v om="$our_median" -v on="$our_min" -v wm="$whole_median" -v wn="$whole_min" \
    -v tm="$their_median" -v tn="$their_min" 'BEGIN {
  printf "mutool, whole run          median %.1f ms, min %.1f ms\n", tm / 10, tn / 10
  printf "lumbrel, to the first page median %.1f ms, min %.1f ms\n", om / 10, on / 10
  printf "lumbrel, whole run         median %.1f ms, min %.1f ms\n", wm / 10, wn / 10
  printf "ratio to the first page    %.2f (medians), %.2f (minimums)\n", om / tm, on / tn
  printf "ratio of whole runs        %.2f (medians), %.2f (minimums)\n", wm / tm, wn / tn
}'
