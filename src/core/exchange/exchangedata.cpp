#include "core/exchange/exchangedata.h"

namespace {
constexpr double OneMs = 1.0 / MsPerDay;

bool isMidnight(TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    return p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0;
}
} // namespace

TImportedTimes ImportNoteTimes(TDateTime start, TDateTime end, bool allDay)
{
    TImportedTimes t{ShiftDateTime(start, OneMs), end, allDay};
    if (LinearDays(t.end) < LinearDays(t.start)) {
        t.allDay = true;
        t.end = ShiftDateTime(t.start, 30.0 / (24 * 60));
    }
    // A note over several days keeps its end time: moving it to the
    // midnight of its last day would take that day's hours away.
    if (t.allDay && isMidnight(t.end))
        t.end = ShiftDateTime(t.end, -OneMs);
    else
        t.end = ShiftDateTime(t.end, OneMs);
    return t;
}
