#!/bin/sh
# The program itself on a fresh home: after a command-line import of a
# repeating event (the window never ran), agenda and export read the data
# file without writing to it, and list every occurrence.
prog=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

run() {
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$home" XDG_DATA_HOME="$home/data" \
        XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" TZ=UTC timeout 60 "$prog" "$@" \
        2>"$home/err" >"$home/out"
}

printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:choir-weekly\r\nDTSTAMP:20300101T000000Z\r\nDTSTART:20300107T190000\r\nDTEND:20300107T210000\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\nSUMMARY:Choir\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' \
    >"$home/choir.ics"
run import "$home/choir.ics" || fail "import: $(cat "$home/err")"
data="$home/data/Quillmark/Selvane/data.zdb"
cp "$data" "$home/imported.zdb"

run agenda --from 2030-01-01 --days 60 || fail "agenda: $(cat "$home/err")"
[ "$(grep -c "	Choir$" "$home/out")" -eq 5 ] || fail "agenda lists not 5 occurrences: $(cat "$home/out")"
grep -q "^2030-02-04	19:00	21:00	choir	Choir$" "$home/out" || fail "agenda lacks the fifth: $(cat "$home/out")"

run export "$home/choir.csv" --from 2030-01-01 --to 2030-12-31 || fail "export csv: $(cat "$home/err")"
[ "$(grep -c "^Choir," "$home/choir.csv")" -eq 5 ] || fail "csv holds not 5 records: $(cat "$home/choir.csv")"
run export "$home/choir.slv" || fail "export slv: $(cat "$home/err")"

cmp -s "$data" "$home/imported.zdb" || fail "a reading command changed the data file"
echo "ok"
