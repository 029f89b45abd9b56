#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root made by mmdebstrap
# (needs root and Debian's package servers, a few minutes) and starts the
# program there: the command line, an iCalendar import read back by the
# agenda, and the window offscreen up to its first painted page.
# Nothing is kept: the root goes to /dev/null.
# Usage: packaging/chroot-test.sh build/selvane_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
command -v mmdebstrap >/dev/null || { echo "mmdebstrap is missing: apt-get install mmdebstrap" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deb" "$work/selvane.deb"
cp "$here/tests/data/ical/import/evolution.ics" "$work/evolution.ics"
cat >"$work/check.sh" <<'CHECK'
set -e
export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run QT_QPA_PLATFORM=offscreen
mkdir -p $HOME $XDG_RUNTIME_DIR && chmod 700 $XDG_RUNTIME_DIR
selvane --version
selvane import /tmp/evolution.ics --years 2030-2030
selvane agenda --from 2030-07-10 --days 1 | grep -q 'Lunch with Ada'
SELVANE_FIRST_PAINT_REPORT=/tmp/painted timeout 300 selvane 2>/dev/null
test -s /tmp/painted
echo "installed package runs"
CHECK
mmdebstrap --variant=apt bookworm /dev/null \
  --customize-hook="copy-in $work/selvane.deb $work/evolution.ics $work/check.sh /tmp" \
  --customize-hook='chroot "$1" apt-get install -y /tmp/selvane.deb' \
  --customize-hook='chroot "$1" sh /tmp/check.sh'
