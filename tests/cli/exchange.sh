#!/bin/sh
# The program itself on a fresh home: what import, export and agenda write
# and tell the user.
prog=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

run() {
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        XDG_RUNTIME_DIR="$home" TMPDIR="$home" timeout 60 "$prog" "$@" 2>"$home/err" >"$home/out"
}
crlf() { printf '%s\r\n' "$@"; }
header='"Subject","Start Date","Start Time","Description","End Date","End Time","All day event"'

# A day lists by time: all-day notes first, then by start time.
crlf "$header" 'Late,2026-03-02,18:00,,2026-03-02,19:00,false' 'Holiday,2026-03-02,09:00,,2026-03-02,09:30,true' \
    'Early,2026-03-02,07:00,,2026-03-02,08:00,false' >"$home/day.csv"
run import "$home/day.csv" || fail "import day.csv: $(cat "$home/err")"
run agenda --from 2026-03-02 --days 1 || fail "agenda: $(cat "$home/err")"
printf '2026-03-02\tall-day\t\tday\tHoliday\n2026-03-02\t07:00\t08:00\tday\tEarly\n2026-03-02\t18:00\t19:00\tday\tLate\n' \
    >"$home/expected"
cmp -s "$home/out" "$home/expected" || fail "agenda order: $(cat "$home/out")"

# Lines after an unclosed quote are reported with their numbers.
crlf "$header" 'Good,2026-03-03,09:00,,2026-03-03,10:00,false' \
    'Broken,2026-03-03,11:00,"never closed,2026-03-03,12:00,false' \
    'Lost,2026-03-04,09:00,,2026-03-04,10:00,false' >"$home/quote.csv"
run import "$home/quote.csv" || fail "import quote.csv: $(cat "$home/err")"
grep -q 'Imported 1 notes' "$home/out" || fail "quote.csv: $(cat "$home/out")"
grep -qx 'selvane: Lines 3 to 4 were not imported: the record that starts on line 3 has a quote that is never closed.' \
    "$home/err" || fail "quote.csv report: $(cat "$home/err")"
crlf "$header" 'Broken,2026-03-03,11:00,"never closed,2026-03-03,12:00,false' >"$home/first.csv"
run import "$home/first.csv" && fail "an import of nothing but a broken record succeeded"
grep -q 'has a quote that is never closed' "$home/err" || fail "first.csv: $(cat "$home/err")"

# A long file name imported twice gives two layers, each named as printed.
long=$home/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.csv
cp "$home/day.csv" "$long"
run import "$long" || fail "import long name: $(cat "$home/err")"
grep -q "layer \"$(printf 'a%.0s' $(seq 50))\"\.$" "$home/out" || fail "first long name: $(cat "$home/out")"
run import "$long" || fail "import long name again: $(cat "$home/err")"
grep -q "layer \"$(printf 'a%.0s' $(seq 47))(1)\"\.$" "$home/out" || fail "second long name: $(cat "$home/out")"

# Without dates an export takes the Export dialog's interval, so a series
# running far ahead does not fill the file.
year=$(date +%Y)
crlf 'BEGIN:VCALENDAR' 'VERSION:2.0' 'PRODID:-//Selvane tests//EN' 'BEGIN:VEVENT' 'UID:yearly' \
    'DTSTAMP:20260101T000000Z' 'DTSTART:20200301T090000' 'DTEND:20200301T100000' 'RRULE:FREQ=YEARLY;UNTIL=20991231T235959' \
    'SUMMARY:Yearly' 'END:VEVENT' 'END:VCALENDAR' >"$home/yearly.ics"
run import "$home/yearly.ics" || fail "import yearly.ics: $(cat "$home/err")"
run export "$home/all.csv" || fail "export: $(cat "$home/err")"
grep -q "(notes starting from $((year - 7))-01-01 to $((year + 8))-01-01)" "$home/out" || fail "export: $(cat "$home/out")"
lines=$(grep -c Yearly "$home/all.csv")
[ "$lines" -le 20 ] || fail "the export wrote $lines lines of an endless yearly note"
echo "ok"
