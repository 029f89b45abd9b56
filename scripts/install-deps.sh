#!/usr/bin/env bash
# Installs every Debian package Selvane needs to build, run and test.
# Idempotent: packages already present are skipped.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build make pkg-config ccache python3
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-tools-dev-tools
  libqt6svg6 qt6-qpa-plugins qt6-image-formats-plugins
  libqt6opengl6-dev libgl-dev
  libsqlite3-dev sqlite3
  # the .ics import benchmark compares with it (bench/ical.cpp); nothing else uses it
  calcurse
  libswe-dev
  libical-dev radicale qtkeychain-qt6-dev
  libcups2-dev poppler-utils cups printer-driver-cups-pdf
  fonts-liberation2 fonts-dejavu-core
  xvfb xauth x11-utils imagemagick
  dbus-daemon
  appstream desktop-file-utils dpkg-dev lintian
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
