#!/usr/bin/env bash
# The desktop entry as a desktop uses it, in a private home: once the entry
# is the default PDF handler (what "Set As Default" asks xdg-mime for),
# `xdg-mime query default application/pdf` names it, and opening a PDF from
# the file manager's side (`gio open`, `xdg-open`) starts the program on
# that file.
# Usage: desktop_open_test.sh LUMBREL MAKE_FIXTURE DESKTOP_ENTRY
set -euo pipefail
lumbrel="$1"
make_fixture="$2"
entry="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in xdg-mime xdg-open gio; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

# A home of its own, with no desktop environment to ask: xdg-utils and GIO
# read the desktop entries and mimeapps.list of these folders.
source "$(dirname "$0")/common.sh"
private_desktop "$work"
export APPDATA="$work/appdata"
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$work/bin"

# The entry runs `lumbrel` from the search path, as an installed one would.
ln -s "$lumbrel" "$work/bin/lumbrel"
export PATH="$work/bin:$PATH"
cp "$entry" "$XDG_DATA_HOME/applications/corvantle-lumbrel.desktop"
# Another PDF reader, the user's default until now.
cat > "$XDG_DATA_HOME/applications/other-reader.desktop" <<'OTHER'
[Desktop Entry]
Type=Application
Name=Other Reader
Exec=false %f
MimeType=application/pdf;
OTHER
xdg-mime default other-reader.desktop application/pdf
before=$(xdg-mime query default application/pdf)
if [ "$before" != "other-reader.desktop" ]; then
  echo "FAIL: could not make another reader the default first ($before)"; exit 1
fi

# What the program's "Set As Default" runs on Linux.
xdg-mime default corvantle-lumbrel.desktop application/pdf
after=$(xdg-mime query default application/pdf)
echo "default PDF handler: $after"
if [ "$after" != "corvantle-lumbrel.desktop" ]; then
  echo "FAIL: xdg-mime names '$after' after the entry was made the default"; exit 1
fi
gio_default=$(gio mime application/pdf | sed -n 1p)
echo "gio: $gio_default"
case "$gio_default" in
  *corvantle-lumbrel.desktop*) ;;
  *) echo "FAIL: GIO does not see the entry as the default"; exit 1 ;;
esac

"$make_fixture" "$work/from gio.pdf" 1
"$make_fixture" "$work/from-xdg-open.pdf" 1

source "$(dirname "$0")/common.sh"

"${isolate[@]}" xvfb-run -a -s "$xvfb_args" bash -s "$work" <<'INNER'
set -euo pipefail
work="$1"

# Opens FILE with OPENER and waits for the program's window titled after it;
# then closes that window.
open_and_find() {
  local opener="$1" file="$2" title
  title="$(basename "$file") — Corvantle Lumbrel"
  $opener "$file" >"$work/opener.log" 2>&1 &
  local win=""
  for _ in $(seq 1 300); do
    win=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  if [ -z "$win" ]; then
    echo "FAIL: '$opener' started no window titled '$title'"
    cat "$work/opener.log"
    exit 1
  fi
  local pid
  pid=$(xdotool getwindowpid "$win")
  echo "$opener: window '$(xdotool getwindowname "$win")' of $(readlink "/proc/$pid/exe")"
  kill "$pid"
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
}

open_and_find "gio open" "$work/from gio.pdf"
open_and_find "xdg-open" "$work/from-xdg-open.pdf"
echo "PASS"
INNER
