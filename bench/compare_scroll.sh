#!/usr/bin/env bash
# Scrolling a whole document from top to bottom, one view at a time, each
# view drawn before the next (`lumbrel-bench scroll`), against mutool
# drawing every page at the width the view shows them (972 pixels, as
# bench/compare_open.sh): RUNS (default 5) interleaved runs, medians and
# minimums in milliseconds. Run it on an otherwise idle machine.
# Usage: bench/compare_scroll.sh FILE.pdf [RUNS]
set -euo pipefail
file="$1"
runs="${2:-5}"
bench="$(dirname "$0")/../build/lumbrel-bench"
. "$(dirname "$0")/timing.sh"

ours=(); theirs=()
for _ in $(seq 1 "$runs"); do
  theirs+=("$(elapsed_ms mutool draw -q -F png -o /dev/null -w 972 "$file")")
  ours+=("$(elapsed_ms "$bench" scroll "$file")")
done

read -r our_median our_min <<<"$(summary "${ours[@]}")"
read -r their_median their_min <<<"$(summary "${theirs[@]}")"
awk -v om="$our_median" -v on="$our_min" -v tm="$their_median" -v tn="$their_min" 'BEGIN {
  printf "mutool, every page at 972 px  median %.1f ms, min %.1f ms\n", tm / 10, tn / 10
  printf "lumbrel, scrolled to the end  median %.1f ms, min %.1f ms\n", om / 10, on / 10
  printf "ratio                         %.2f (medians), %.2f (minimums)\n", om / tm, on / tn
}'
