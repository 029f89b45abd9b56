#!/usr/bin/env bash
# Installs the build into a throw-away prefix, checks that every file of an
# installed desktop program is there, and starts the installed program
# headless with an empty home: it must find its resources beside bin/ and
# its window module in lib/<triplet>/selvane. Where lintian is installed it
# also builds the Debian package and lints it: no error, no warning.
# Usage: install-test.sh <build folder> <scratch folder> <iCalendar file> <module folder>
# (the module folder relative to the prefix, e.g. lib/x86_64-linux-gnu/selvane)
set -euo pipefail
build=$1
scratch=$2
calendar=$3
modules=$4
prefix=$scratch/prefix
home=$scratch/home
rm -rf "$scratch"
mkdir -p "$home"

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in bin/selvane "$modules/libselvane-window.so" "$modules/libselvane-otlimp.so" \
         share/selvane/Planets.zdb share/selvane/DefaultAlarm.wav \
         share/selvane/Res/default.zdb share/selvane/Res/selvane.png share/selvane/Res/splash.png \
         share/selvane/XML/Zodiac.xml \
         share/applications/com.quillmark.Selvane.desktop \
         share/metainfo/com.quillmark.Selvane.metainfo.xml \
         share/man/man1/selvane.1.gz \
         share/doc/selvane/copyright share/doc/selvane/changelog.gz \
         share/icons/hicolor/scalable/apps/selvane.svg; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/selvane.png
  [ -s "$icon" ] || fail "the ${size}px icon is not installed"
  # PNG width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}px icon measures $dims"
done
# Machine code stays out of the architecture-independent tree.
so_in_share=$(find "$prefix/share" -name '*.so*')
[ -z "$so_in_share" ] || fail "shared objects under share/: $so_in_share"
gzip -t "$prefix/share/man/man1/selvane.1.gz" || fail "the man page is no gzip file"
# The launcher starts a program that exists.
exec_line=$(grep '^Exec=' "$prefix/share/applications/com.quillmark.Selvane.desktop")
[ -x "$prefix/bin/${exec_line#Exec=}" ] || fail "the launcher's $exec_line names no installed program"

export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cd "$scratch"   # not the build tree: nothing may be found by accident

"$prefix/bin/selvane" --version | grep -q '^Selvane' || fail "--version"

# An import makes the user's data from the installed template; the agenda
# reads it back (a floating time, the same in every zone).
"$prefix/bin/selvane" import "$calendar" >/dev/null || fail "import into the installed program's data"
[ -s "$XDG_DATA_HOME/Quillmark/Selvane/data.zdb" ] || fail "no data file was made"
agenda=$("$prefix/bin/selvane" agenda --from 2030-07-10 --days 1)
echo "$agenda" | grep -q "12:00	13:00	.*Lunch with Ada" || fail "the agenda lacks the imported note: $agenda"

# The window comes from the installed module: it runs to its first paint.
TMPDIR=$scratch/tmp && mkdir -p "$TMPDIR" && export TMPDIR   # apart from a running copy
SELVANE_FIRST_PAINT_REPORT=$scratch/painted timeout 120 "$prefix/bin/selvane" \
  || fail "the installed window did not start"
[ -s "$scratch/painted" ] || fail "the installed window never painted"

# A program without its module says so instead of starting nothing.
mkdir -p "$scratch/alone/bin" && cp "$prefix/bin/selvane" "$scratch/alone/bin/"
if "$scratch/alone/bin/selvane" 2>"$scratch/alone/err"; then
  fail "the program without its window module exited with 0"
else
  code=$?
fi
[ "$code" -eq 1 ] || fail "the program without its window module exited with $code, not 1"
grep -q "cannot load the window" "$scratch/alone/err" || fail "no message on a missing module: $(cat "$scratch/alone/err")"
echo "installed program runs from $prefix"

# The Debian package passes lintian. Everything lintian reads is in the
# package: no network.
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed: the package is not linted"
  exit 0
fi
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1 \
  || fail "cpack: $(cat "$scratch/cpack.log")"
deb=$(find "$scratch/package" -maxdepth 1 -name 'selvane_*.deb' | head -n 1)
[ -n "$deb" ] || fail "cpack made no package: $(cat "$scratch/cpack.log")"
contents=$(dpkg-deb --contents "$deb")
grep -q "\./usr/$modules/libselvane-otlimp.so\$" <<<"$contents" \
  || fail "the package lacks /usr/$modules/libselvane-otlimp.so"
# The modules are private: nothing runs ldconfig for them on install or removal.
dpkg-deb --control "$deb" "$scratch/control"
if grep -rl ldconfig "$scratch/control"; then
  fail "the package's maintainer scripts or triggers call ldconfig"
fi
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1; then
  fail "lintian on $(basename "$deb"): $(cat "$scratch/lintian.log")"
fi
echo "lintian passes $(basename "$deb")"
