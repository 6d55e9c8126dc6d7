#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need, only when
# something is missing, so that a second run costs a fraction of a second.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libasan8 liblsan0 libubsan1 libtsan2  # gcc's sanitizer runtimes (build-asan/, LUMBREL_SANITIZE)
  qt6-base-dev qt6-pdf-dev qt6-svg-dev libqt6svg6
  libqpdf-dev qpdf libhpdf-dev nlohmann-json3-dev libcups2-dev nettle-dev libfontconfig-dev
  libgtest-dev clang-format
  xvfb xauth xdotool imagemagick x11-utils openssl
  g++-mingw-w64-x86-64-posix googletest wine64 wine
  mupdf-tools poppler-utils
  dpkg-dev file desktop-file-utils appstream xdg-utils libglib2.0-bin shared-mime-info strace
  fonts-dejavu-core fonts-liberation2 fonts-crosextra-carlito
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
