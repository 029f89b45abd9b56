#!/bin/sh
# The command line's bounds on what one iCalendar event brings: a rule by
# the minute only with --sub-daily, at most --max-occurrences notes, and the
# report of where a cut event stopped.
prog=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

run() {
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        XDG_RUNTIME_DIR="$home" TMPDIR="$home" timeout 60 "$prog" "$@" 2>"$home/err" >"$home/out"
}
crlf() { printf '%s\r\n' "$@"; }

crlf 'BEGIN:VCALENDAR' 'VERSION:2.0' 'PRODID:-//t//EN' 'BEGIN:VEVENT' 'UID:tick' 'DTSTART:20250101T000000' \
    'RRULE:FREQ=MINUTELY' 'SUMMARY:Tick' 'END:VEVENT' 'END:VCALENDAR' >"$home/tick.ics"
[ "$(wc -c <"$home/tick.ics")" -lt 250 ] || fail "tick.ics is no tiny file"

# Refused unless asked for, and nothing else in the file: nothing imported.
run import "$home/tick.ics" --years 2025-2031 && fail "a minutely rule was imported unasked"
grep -q 'Nothing was imported' "$home/err" || fail "refusal: $(cat "$home/err")"
grep -q '1 event repeating hourly or more often was not imported: "Tick".' "$home/err" || fail "refusal: $(cat "$home/err")"
grep -q -- '--sub-daily' "$home/err" || fail "no hint at --sub-daily: $(cat "$home/err")"

# Asked for, within a bound, which the report names with the last note.
run import "$home/tick.ics" --years 2025-2031 --sub-daily --max-occurrences 500 || fail "sub-daily: $(cat "$home/err")"
grep -q 'Imported 500 notes' "$home/out" || fail "sub-daily: $(cat "$home/out")"
grep -q 'as 500 single notes (2025 to 2025)\.' "$home/out" || fail "years claimed: $(cat "$home/out")"
grep -qx 'One of them was cut at 500 occurrences: "Tick" (500 notes, the last on 2025-01-01 08:19).' "$home/out" \
    || fail "cut report: $(cat "$home/out")"

# A daily rule over every year there is stops at the default bound.
crlf 'BEGIN:VCALENDAR' 'VERSION:2.0' 'PRODID:-//t//EN' 'BEGIN:VEVENT' 'UID:day' 'DTSTART:20250101T090000' \
    'RRULE:FREQ=DAILY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12' 'SUMMARY:Day' 'END:VEVENT' 'END:VCALENDAR' >"$home/day.ics"
run import "$home/day.ics" --years 1-9999 || fail "daily: $(cat "$home/err")"
grep -q 'Imported 10000 notes' "$home/out" || fail "daily: $(cat "$home/out")"
grep -q '(1 to 2052)\.' "$home/out" || fail "daily years: $(cat "$home/out")"
grep -q '"Day" (10000 notes, the last on 2052-05-18 09:00)' "$home/out" || fail "daily cut: $(cat "$home/out")"

for bad in 0 -3 many 100001; do
    run import "$home/day.ics" --max-occurrences "$bad" && fail "--max-occurrences $bad was taken"
    grep -q -- "--max-occurrences wants a number from 1 to 100000, not \"$bad\"" "$home/err" \
        || fail "--max-occurrences $bad: $(cat "$home/err")"
done
echo "ok"
