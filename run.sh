#!/usr/bin/env bash
# Builds Corvantle Lumbrel (installing what is missing) and starts it.
# Usage: ./run.sh [FILE.pdf]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/build.sh" --target lumbrel
exec "$here/build/lumbrel" "$@"
