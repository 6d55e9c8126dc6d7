#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch
# root and checks it as an installation: its name and control fields, its
# files, the unpacked program's --version and --help, that the program finds
# its artwork in the installed data folder, and the desktop entry and
# AppStream file through their validators.
# Usage: deb_test.sh BUILD_DIR PACKAGE_VERSION APP_VERSION
set -euo pipefail
build="$1"
package_version="$2"
app_version="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not build the package"; }
deb="$work/out/corvantle-lumbrel_${package_version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/out"; fail "no $(basename "$deb")"; }
echo "built $(basename "$deb")"

# Control fields; the libraries come from dpkg-shlibdeps.
[ "$(dpkg-deb -f "$deb" Package)" = corvantle-lumbrel ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$package_version" ] || fail "version"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libc6 libqt6widgets6 libqt6pdf6 libqt6printsupport6 libqpdf29 libhpdf-2.3.0 \
              qt6-qpa-plugins fonts-dejavu-core; do
  [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
    fail "Depends does not name $needed"
done

# Exactly these files, nothing of the build or the tests.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$work/files"
{
  echo /usr/bin/lumbrel
  echo /usr/bin/lumbrel-engine
  echo /usr/lib/corvantle-lumbrel/liblumbrel-engine.so
  echo /usr/share/applications/corvantle-lumbrel.desktop
  echo /usr/share/corvantle-lumbrel/assets/mascot.png
  echo /usr/share/corvantle-lumbrel/assets/wordmark.png
  echo /usr/share/corvantle-lumbrel/pdfviewer.ico
  for size in 16 24 32 48 64 128 256; do
    echo "/usr/share/icons/hicolor/${size}x${size}/apps/corvantle-lumbrel.png"
  done
  echo /usr/share/metainfo/com.example.corvantle.lumbrel.metainfo.xml
} | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package's files differ (- expected, + packaged)"
for size in 16 24 32 48 64 128 256; do
  dpkg-deb --fsys-tarfile "$deb" |
    tar -xO "./usr/share/icons/hicolor/${size}x${size}/apps/corvantle-lumbrel.png" >"$work/icon.png"
  [ "$(identify -format '%wx%h' "$work/icon.png")" = "${size}x${size}" ] ||
    fail "the ${size}x${size} icon is $(identify -format '%wx%h' "$work/icon.png")"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/lumbrel"

export QT_QPA_PLATFORM=offscreen
export HOME="$work/home" APPDATA="$work/appdata" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

version=$("$program" --version)
echo "lumbrel --version: $version"
[ "$version" = "Corvantle Lumbrel $app_version" ] || fail "--version printed '$version'"
help=$("$program" --help)
[ "$(echo "$help" | sed -n 1p)" = "Usage: lumbrel [FILE.pdf]" ] || fail "--help printed '$help'"
set +e
"$program" --no-such-option >/dev/null 2>"$work/usage.err"
code=$?
set -e
[ "$code" = 2 ] || fail "an unknown option ended with $code, not 2"
grep -q "unknown option '--no-such-option'" "$work/usage.err" || fail "no word on the unknown option"

# The unpacked program reads its artwork from root/usr/share/corvantle-lumbrel:
# watch which files it opens while its window comes up on a one-page file.
# The file is there to be opened: the first engine, which would be let go
# at once on a missing file, has a document to open.
"$build/tests/make_fixture" "$work/one.pdf" 1 >/dev/null || fail "no one-page file to open"
source "$(dirname "$0")/../e2e/common.sh"
# The traced shell writes its process number and becomes the program, so
# that the program itself can be ended (strace then ends with it).
"${isolate[@]}" strace -f -qq -e trace=openat -o "$work/trace" \
  sh -c 'echo $$ >"$1"; exec "$2" "$3"' sh "$work/pid" "$program" "$work/one.pdf" \
  >"$work/run.log" 2>&1 &
tracer=$!
wordmark="$root/usr/share/corvantle-lumbrel/assets/wordmark.png"
# Its first engine, started with it, is a copy of it that loads the
# packaged engine library: the two are read in either order.
library="$root/usr/lib/corvantle-lumbrel/liblumbrel-engine.so"
opened_in_trace() { grep -F "\"$1\"" "$work/trace" 2>/dev/null | grep -qv ' = -1 '; }
for _ in $(seq 1 600); do
  opened_in_trace "$wordmark" && opened_in_trace "$library" && break
  kill -0 $tracer 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/pid" ] && kill "$(cat "$work/pid")" 2>/dev/null || true
wait $tracer 2>/dev/null || true
opened_in_trace "$wordmark" ||
  { cat "$work/run.log"; fail "the installed program never opened $wordmark"; }
echo "the installed program read its wordmark from the data folder"
opened_in_trace "$library" || fail "the installed program's first engine did not load $library"
echo "its first engine loaded the engine library"

desktop-file-validate "$root/usr/share/applications/corvantle-lumbrel.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.example.corvantle.lumbrel.metainfo.xml" ||
  fail "appstreamcli validate"
echo "PASS"
