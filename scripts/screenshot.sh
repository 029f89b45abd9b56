#!/usr/bin/env bash
# Starts Selvane's main window under a virtual X server with a throw-away home
# holding a sample database, and saves pictures of the main window (each tab),
# its menus and dialogs into <build>/screenshots/, and again at 200 % into
# <build>/screenshots/scale2/. The walk is a program of its own
# (tools/screenshots), so the product carries none of it.
#   scripts/screenshot.sh [build folder]
set -euo pipefail

BUILD=${1:-build}
cmake --build "$BUILD" -j2 --target selvane_screenshots selvane_sampledb >/dev/null

OUT=$(realpath -m "$BUILD/screenshots")
rm -rf "$OUT"
mkdir -p "$OUT"

SANDBOX=$(mktemp -d)
trap 'rm -rf "$SANDBOX"' EXIT
export HOME="$SANDBOX/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$SANDBOX/run"
# The single-instance socket lives in TMPDIR: keep it apart from a running copy.
export TMPDIR="$SANDBOX/tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$BUILD/tools/selvane_sampledb" "$XDG_DATA_HOME/Quillmark/Selvane" "$BUILD/bin/Res/default.zdb" >/dev/null

cp -a "$HOME" "$SANDBOX/home-at-start"
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD/bin/selvane_screenshots" "$OUT"

# The same walk at 200 % (a second set in scale2/), from the same start.
rm -rf "$HOME" && cp -a "$SANDBOX/home-at-start" "$HOME"
mkdir -p "$OUT/scale2"
QT_SCALE_FACTOR=2 timeout 240 \
  xvfb-run -a -s "-screen 0 2560x2048x24" "$BUILD/bin/selvane_screenshots" "$OUT/scale2"

ls "$OUT"
