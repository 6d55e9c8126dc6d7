#!/usr/bin/env bash
# Drawing every page at 300 dpi, the engine as the program drives it
# (`lumbrel-bench render`, and through an engine process) against mutool:
# RUNS (default 11) interleaved runs, medians and minimums in milliseconds.
# Run it on an otherwise idle machine.
# Usage: bench/compare_render.sh FILE.pdf [RUNS]
set -euo pipefail
file="$1"
runs="${2:-11}"
bench="$(dirname "$0")/../build/lumbrel-bench"
. "$(dirname "$0")/timing.sh"

ours=(); process=(); theirs=()
for _ in $(seq 1 "$runs"); do
  theirs+=("$(elapsed_ms mutool draw -q -r 300 -o /dev/null "$file")")
  ours+=("$(elapsed_ms "$bench" render "$file")")
  process+=("$(elapsed_ms "$bench" render "$file" process)")
done

read -r our_median our_min <<<"$(summary "${ours[@]}")"
read -r process_median process_min <<<"$(summary "${process[@]}")"
read -r their_median their_min <<<"$(summary "${theirs[@]}")"
awk -v om="$our_median" -v on="$our_min" -v pm="$process_median" -v pn="$process_min" \
    -v tm="$their_median" -v tn="$their_min" 'BEGIN {
  printf "mutool draw -r 300           median %.1f ms, min %.1f ms\n", tm / 10, tn / 10
  printf "lumbrel, engine              median %.1f ms, min %.1f ms\n", om / 10, on / 10
  printf "lumbrel, via engine process  median %.1f ms, min %.1f ms\n", pm / 10, pn / 10
  printf "ratio, engine                %.2f (medians), %.2f (minimums)\n", om / tm, on / tn
  printf "ratio, via engine process    %.2f (medians), %.2f (minimums)\n", pm / tm, pn / tn
}'
