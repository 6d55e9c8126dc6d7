#!/usr/bin/env bash
# Configures (once) and builds the sanitized build in build-asan/: the same
# sources under AddressSanitizer and UndefinedBehaviorSanitizer, at -O1 with
# debug information, so that a report names our own lines.
set -euo pipefail
cd "$(dirname "$0")/.."
"$(dirname "$0")/setup.sh"
if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMBREL_SANITIZE=address \
    >/dev/null
fi
cmake --build build-asan -j "$(nproc)" "$@"
