#!/bin/sh
# The desktop session ends (SIGTERM) while the window runs: the program
# saves like Exit and ends with status 0, its data file whole. The second
# argument is how long after the window starts listening the session ends
# (0: while the window is still being built).
prog=$1
delay=${2:-1}
home=$(mktemp -d) || exit 1
pid=
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$TMPDIR"

"$prog" &
pid=$!
# Up once the single-instance socket listens.
socket="$TMPDIR/SelvaneMutex-$(id -u)"
i=0
while [ ! -S "$socket" ]; do
    i=$((i + 1))
    if [ $i -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: the window did not start" >&2
        exit 1
    fi
    sleep 0.1
done
sleep "$delay"

kill -TERM "$pid"
# A window that does not end is killed after 30 s (and fails the test).
( sleep 30; kill -9 "$pid" ) >/dev/null 2>&1 &
watchdog=$!
wait "$pid"
status=$?
pid=
kill "$watchdog" 2>/dev/null
if [ $status -ne 0 ]; then
    echo "FAIL: exit status $status after SIGTERM" >&2
    exit 1
fi

db="$XDG_DATA_HOME/Quillmark/Selvane/data.zdb"
check=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("PRAGMA integrity_check").fetchone()[0])' "$db" 2>&1)
if [ "$check" != "ok" ]; then
    echo "FAIL: data file after SIGTERM: $check" >&2
    exit 1
fi
if ! grep -q '^LastRun=' "$XDG_CONFIG_HOME/Quillmark/Selvane.ini"; then
    echo "FAIL: the settings were not written at the end of the session" >&2
    exit 1
fi
echo "ok"
