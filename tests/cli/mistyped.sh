#!/bin/sh
# The program itself, without a display: a mistyped command or option ends
# with a message on standard error and exit code 1 instead of starting the
# window (which, with no display, would abort).
prog=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

run() {
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$home" XDG_DATA_HOME="$home/data" \
        XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" timeout 30 "$prog" "$@" 2>"$home/err" >"$home/out"
}

for args in "bogus" "Export" "--verison" "-v" "holidays.slv"; do
    run $args
    code=$?
    [ "$code" -eq 1 ] || fail "selvane $args exited with $code, not 1"
    grep -q "^selvane: Unknown" "$home/err" || fail "selvane $args printed no error: $(cat "$home/err")"
    [ -s "$home/out" ] && fail "selvane $args wrote to standard output"
done

run --version || fail "selvane --version failed"
grep -q "Version" "$home/out" || fail "selvane --version printed no version"
echo "ok"
