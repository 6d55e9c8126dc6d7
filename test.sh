#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test; then
# builds the sanitized tree (build-asan/) and runs the unit and widget tests
# again under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
# Fails when either run fails; ends with ctest's summary of each.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/build.sh"

status=0
plain_log="$here/build/ctest.log"
sanitized_log="$here/build-asan/ctest.log"

(cd "$here/build" && ctest --output-on-failure -j 2) 2>&1 | tee "$plain_log" || status=1

mkdir -p "$here/build-asan"
if "$here/scripts/build_sanitized.sh"; then
  (cd "$here/build-asan" && ctest --output-on-failure -j 2 -L '^(unit|widget)$') 2>&1 |
    tee "$sanitized_log" || status=1
else
  echo "The sanitized build failed: its tests did not run." >"$sanitized_log"
  status=1
fi

# ctest's own summary of a run: its lines from "N% tests passed" on, or
# the run's last line when it never got that far.
summary() {
  if grep -q 'tests passed, ' "$1"; then sed -n '/tests passed, /,$p' "$1"; else tail -n 1 "$1"; fi
}
echo
echo "== Every test (build/):"
summary "$plain_log"
echo "== Unit and widget tests under the sanitizers (build-asan/):"
summary "$sanitized_log"
exit "$status"
