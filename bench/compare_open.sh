#!/usr/bin/env bash
# The time to the first page, the program against mutool, on one file:
# RUNS (default 31) interleaved runs of each, whole processes, medians and
# minimums in milliseconds. Run it on an otherwise idle machine.
# Usage: bench/compare_open.sh FILE.pdf [RUNS]
set -euo pipefail
file="$1"
runs="${2:-31}"
bench="$(dirname "$0")/../build/lumbrel-bench"

# Tenths of a millisecond the command takes, read off bash's own clock (no
# process is started to read the time).
elapsed_ms() {
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  end=$EPOCHREALTIME
  echo $(( (${end/[.,]/} - ${start/[.,]/}) / 100 ))
}

ours=(); theirs=()
for _ in $(seq 1 "$runs"); do
  theirs+=("$(elapsed_ms mutool draw -q -F png -o /dev/null -w 972 "$file" 1)")
  ours+=("$(elapsed_ms "$bench" open "$file")")
done

# "median min" of tenths of a millisecond
summary() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1] }'; }
read -r our_median our_min <<<"$(summary "${ours[@]}")"
read -r their_median their_min <<<"$(summary "${theirs[@]}")"
awk -v om="$our_median" -v on="$our_min" -v tm="$their_median" -v tn="$their_min" 'BEGIN {
  printf "mutool         median %.1f ms, min %.1f ms\n", tm / 10, tn / 10
  printf "lumbrel-bench  median %.1f ms, min %.1f ms\n", om / 10, on / 10
  printf "ratio          %.2f (medians), %.2f (minimums)\n", om / tm, on / tn
}'
