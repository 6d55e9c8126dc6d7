#!/usr/bin/env bash
# Compiles each Windows-only source with MinGW-w64 (compile only, no link).
set -euo pipefail
cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++)
src_root="$(cd "$(dirname "$0")/../src" && pwd)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for f in "$@"; do
  echo "compiling $f"
  "$cxx" -std=c++17 -Wall -Wextra -Werror -DUNICODE -D_UNICODE -I"$src_root" -c "$f" -o "$out/$(basename "$f").o"
done
