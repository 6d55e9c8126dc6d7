#!/usr/bin/env bash
# Finding a word in a whole document, the program against pdftotext and
# grep: RUNS (default 11) interleaved runs of each, medians and minimums in
# milliseconds, and both counts (they must agree). The program's figures
# are the bench's own: the time to the first hit and to the full count,
# through engine processes as the find bar searches. Run it on an otherwise
# idle machine.
# Usage: bench/compare_find.sh FILE.pdf WORD [RUNS]
set -euo pipefail
file="$1"
word="$2"
runs="${3:-11}"
bench="$(dirname "$0")/../build/lumbrel-bench"
. "$(dirname "$0")/timing.sh"

# Tenths of a millisecond the pipeline takes, read off bash's own clock.
peer_run() {
  local start end
  start=$EPOCHREALTIME
  peer_count=$(pdftotext "$file" - | grep -o -i -F -- "$word" | wc -l)
  end=$EPOCHREALTIME
  echo $(( (${end/[.,]/} - ${start/[.,]/}) / 100 ))
}

ours=(); firsts=(); theirs=()
for _ in $(seq 1 "$runs"); do
  theirs+=("$(peer_run)")
  said=$("$bench" find "$file" "$word" 2>&1 | grep ' hits on ')
  # "N hits on P pages; first hit F ms, all pages T ms"
  our_count=$(awk '{ print $1 }' <<<"$said")
  firsts+=("$(awk '{ print $8 * 10 }' <<<"$said")")
  ours+=("$(awk '{ print $12 * 10 }' <<<"$said")")
done
peer_count=$(pdftotext "$file" - | grep -o -i -F -- "$word" | wc -l)

read -r our_median our_min <<<"$(summary "${ours[@]}")"
read -r first_median first_min <<<"$(summary "${firsts[@]}")"
read -r their_median their_min <<<"$(summary "${theirs[@]}")"
echo "counts: lumbrel $our_count, pdftotext + grep $peer_count"
awk -v om="$our_median" -v on="$our_min" -v fm="$first_median" -v fn="$first_min" \
    -v tm="$their_median" -v tn="$their_min" 'BEGIN {
  printf "pdftotext + grep      median %.1f ms, min %.1f ms\n", tm / 10, tn / 10
  printf "lumbrel, whole count  median %.1f ms, min %.1f ms\n", om / 10, on / 10
  printf "lumbrel, first hit    median %.1f ms, min %.1f ms\n", fm / 10, fn / 10
  printf "ratio of whole counts %.2f (medians), %.2f (minimums)\n", om / tm, on / tn
}'
