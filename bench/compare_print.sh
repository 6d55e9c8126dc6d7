#!/usr/bin/env bash
# Printing a whole document into a PDF file, the program (`lumbrel-bench
# print`: the printing layer and an engine process, as the program prints
# to a file) against pdftocairo -pdf, both printing the document composed
# with marks on every page: RUNS (default 11) interleaved runs, medians and
# minimums in milliseconds; then the sizes of the printouts and of the
# composed copy, and whether pdftotext finds the same text in the printout
# as in the copy. Run it on an otherwise idle machine.
# Usage: bench/compare_print.sh FILE.pdf [RUNS]
set -euo pipefail
file="$1"
runs="${2:-11}"
bench="$(dirname "$0")/../build/lumbrel-bench"
. "$(dirname "$0")/timing.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# What Print sends: the document with marks on every page, composed as a
# copy is; both print that.
"$bench" compose "$file" "$scratch/composed.pdf" >/dev/null 2>&1
ours=(); theirs=()
for _ in $(seq 1 "$runs"); do
  theirs+=("$(elapsed_ms pdftocairo -pdf "$scratch/composed.pdf" "$scratch/cairo.pdf")")
  ours+=("$(elapsed_ms "$bench" print "$scratch/composed.pdf" "$scratch/printed.pdf")")
done

read -r our_median our_min <<<"$(summary "${ours[@]}")"
read -r their_median their_min <<<"$(summary "${theirs[@]}")"
awk -v om="$our_median" -v on="$our_min" -v tm="$their_median" -v tn="$their_min" 'BEGIN {
  printf "pdftocairo -pdf  median %.1f ms, min %.1f ms\n", tm / 10, tn / 10
  printf "lumbrel print    median %.1f ms, min %.1f ms\n", om / 10, on / 10
  printf "ratio            %.2f (medians), %.2f (minimums)\n", om / tm, on / tn
}'
printed=$(stat -c %s "$scratch/printed.pdf")
composed=$(stat -c %s "$scratch/composed.pdf")
echo "sizes: printout $printed bytes, composed copy $composed bytes, pdftocairo $(stat -c %s "$scratch/cairo.pdf") bytes"
awk -v p="$printed" -v c="$composed" 'BEGIN { printf "printout / composed copy: %.2f\n", p / c }'
if cmp -s <(pdftotext "$scratch/composed.pdf" - | tr -s ' \n') \
          <(pdftotext "$scratch/printed.pdf" - | tr -s ' \n'); then
  echo "text: the same as the document's"
else
  echo "text: differs from the document's"
fi
