#!/usr/bin/env bash
# Runs the Windows test programs under Wine, in a prefix of the build tree.
#
#   wine.sh create PREFIX       make a fresh prefix (once per test run)
#   wine.sh run PREFIX PROGRAM  run one test program in it
#   wine.sh stop PREFIX         end the prefix's wineserver and its programs
#
# Exits 77 (reported by ctest as skipped) only when Wine cannot run at all:
# not installed, or unable to start in a new prefix.
set -uo pipefail

SKIP=77
command=${1:?command}
prefix=$(realpath -m "${2:?prefix}")

wine=""
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then
    wine=$(command -v "$candidate")
    break
  fi
done
wineserver=""
for candidate in wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
  if command -v "$candidate" >/dev/null 2>&1; then
    wineserver=$(command -v "$candidate")
    break
  fi
done

# Quiet, headless and kept to the build tree: no debug channels, no display,
# no Mono or Gecko installer prompts, no menu entries or file associations
# written into the user's desktop, a home folder of its own.
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export HOME="$prefix.home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
unset DISPLAY WAYLAND_DISPLAY

case "$command" in
  create)
    if [ -z "$wine" ]; then
      echo "SKIPPED: Wine is not installed (wine64; scripts/setup.sh installs it)"
      exit $SKIP
    fi
    [ -n "$wineserver" ] && "$wineserver" -k >/dev/null 2>&1
    rm -rf "$prefix" "$HOME"
    mkdir -p "$HOME"
    # WINELOADER lets Wine start its own helpers with the same 64-bit loader.
    export WINELOADER="$wine"
    if ! output=$("$wine" wineboot --init 2>&1); then
      echo "SKIPPED: Wine cannot start here: $output"
      rm -rf "$prefix"
      exit $SKIP
    fi
    # wineboot returns before its services have written the registry out.
    [ -n "$wineserver" ] && "$wineserver" -w
    if [ ! -f "$prefix/system.reg" ]; then
      echo "SKIPPED: Wine cannot start here: no registry was made in $prefix. $output"
      exit $SKIP
    fi
    echo "Wine prefix ready: $prefix ($("$wine" --version 2>/dev/null))"
    ;;
  run)
    program=${3:?program}
    if [ -z "$wine" ]; then
      echo "SKIPPED: Wine is not installed (wine64; scripts/setup.sh installs it)"
      exit $SKIP
    fi
    if [ ! -f "$prefix/system.reg" ]; then
      echo "SKIPPED: no Wine prefix at $prefix: Wine could not start (see win32_wine_prefix)"
      exit $SKIP
    fi
    export WINELOADER="$wine"
    shift 3
    exec "$wine" "$program" "$@"
    ;;
  stop)
    [ -n "$wineserver" ] && [ -d "$prefix" ] && "$wineserver" -k >/dev/null 2>&1
    exit 0
    ;;
  *)
    echo "unknown command: $command" >&2
    exit 2
    ;;
esac
