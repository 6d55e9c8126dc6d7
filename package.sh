#!/usr/bin/env bash
# Builds the Debian package build/corvantle-lumbrel_<version>_amd64.deb
# (installing what is missing first). Install it with
#   sudo apt-get install ./build/corvantle-lumbrel_<version>_amd64.deb
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/build.sh" --target lumbrel
cd "$here/build"
cpack -G DEB
