/*
 * Computes the next date of monthly and yearly recurrence rules from a cursor date, keeping the
 * cursor's time of day. Months are counted as a running index, year * 12 + month - 1, so stepping
 * by N months is an addition, and splitMonthIndex rejects indexes outside MinYear..MaxYear, which
 * ends a search with 0. DayOfMonthByOrdinal resolves the n-th or last day of a kind in a month for
 * the ordinal generators.
 */
#include "core/recurrence/recurrencedates.h"

#include <algorithm>
#include <cstdint>

using namespace Recurrence;

namespace {

bool dayBelongsToKind(int weekday, int dayKind) // weekday: 1 = Monday ... 7 = Sunday
{
    switch (dayKind) {
    case Weekday: return weekday <= 5;
    case WeekendDay: return weekday >= 6;
    default:
        // weekday % 7 turns Sunday's 7 into 0, so Sunday matches FirstNamedDay and Saturday (6)
        // matches FirstNamedDay + 6.
        if (dayKind >= FirstNamedDay && dayKind <= LastNamedDay)
            return weekday % 7 == dayKind - FirstNamedDay; // 3 = Sunday ... 9 = Saturday
        // AnyDay and any other value match every day.
        return true;
    }
}

TDateTime atTimeOf(int year, int month, int day, TDateTime timeSource)
{
    return CombineDateTime(EncodeDate(year, month, day), timeSource);
}

// Month index counted from year 0, so stepping months is plain addition.
std::int64_t monthIndex(int year, int month)
{
    return static_cast<std::int64_t>(year) * 12 + (month - 1);
}

bool splitMonthIndex(std::int64_t index, int &year, int &month)
{
    // Bounds the search: stepping past MaxYear ends with false instead of building an out-of-range
    // date.
    if (index < monthIndex(MinYear, 1) || index > monthIndex(MaxYear, 12))
        return false;
    year = static_cast<int>(index / 12);
    month = static_cast<int>(index % 12) + 1;
    return true;
}

} // namespace

int DayOfMonthByOrdinal(int month, int year, int ordinal, int dayKind)
{
    if (ordinal < 0 || ordinal > LastOrdinal)
        ordinal = 0;
    if (dayKind < AnyDay || dayKind > LastNamedDay)
        dayKind = AnyDay;
    const int length = DaysInMonth(year, month);
    const TDateTime first = EncodeDate(year, month, 1);
    // For the last ordinal, the scan goes back from the month's final day to the first matching
    // one.
    if (ordinal == LastOrdinal) {
        for (int day = length; day >= 1; --day) {
            if (dayBelongsToKind(DayOfWeek(first + day - 1), dayKind))
                return day;
        }
        return length;
    }
    int seen = 0;
    for (int day = 1; day <= length; ++day) {
        // seen++ == ordinal matches the (ordinal + 1)-th matching day: with ordinal 1 and the
        // Monday kind, in a month that starts on a Monday, day 1 only raises seen and day 8 is
        // returned.
        if (dayBelongsToKind(DayOfWeek(first + day - 1), dayKind) && seen++ == ordinal)
            return day;
    }
    // Fallback when fewer matching days exist than the ordinal asks for: the month's last day.
    return length;
}

TDateTime NextMonthDay(TDateTime s, int day, int everyMonths)
{
    // Invalid input yields 0, the same value as "no further date".
    if (day < 1 || day > 31 || everyMonths < 1)
        return 0;
    const DateTimeParts p = DecodeDateTime(s);
    // The cursor's own month is tried first: a cursor on 10 January with day 15 gives 15 January
    // at the cursor's time.
    if (IsValidDate(p.year, p.month, day)) {
        const TDateTime candidate = atTimeOf(p.year, p.month, day, s);
        if (candidate > s)
            return candidate;
    }
    // Months without the day are skipped: day 31 falls only in 31-day months.
    // A series starting in a month without the day searches forward the same way.
    for (std::int64_t index = monthIndex(p.year, p.month) + everyMonths;; index += everyMonths) {
        int year = 0, month = 0;
        // For example, day 31 every month from a cursor on 31 January: the same day is not later,
        // February lacks day 31, and 31 March is returned.
        if (!splitMonthIndex(index, year, month))
            return 0;
        if (IsValidDate(year, month, day))
            return atTimeOf(year, month, day, s);
    }
}

TDateTime NextMonthOrdinal(TDateTime s, int ordinal, int dayKind, int everyMonths)
{
    if (everyMonths < 1)
        return 0;
    const DateTimeParts p = DecodeDateTime(s);
    const TDateTime candidate =
        atTimeOf(p.year, p.month, DayOfMonthByOrdinal(p.month, p.year, ordinal, dayKind), s);
    // Only one step of everyMonths is tried, since DayOfMonthByOrdinal yields a day in any month.
    if (candidate > s)
        return candidate;
    int year = 0, month = 0;
    if (!splitMonthIndex(monthIndex(p.year, p.month) + everyMonths, year, month))
        return 0;
    return atTimeOf(year, month, DayOfMonthByOrdinal(month, year, ordinal, dayKind), s);
}

TDateTime NextYearDay(TDateTime s, int month0, int day)
{
    if (month0 < 0 || month0 > 11 || day < 1)
        return 0;
    const int month = month0 + 1;
    const DateTimeParts p = DecodeDateTime(s);
    // A missing day of 30 or more never exists in any year, so it gives 0; a missing 29 February
    // falls through to the leap-year search.
    if (!IsValidDate(p.year, month, day) && day >= 30)
        return 0;
    if (IsValidDate(p.year, month, day)) {
        const TDateTime candidate = atTimeOf(p.year, month, day, s);
        if (candidate > s)
            return candidate;
    }
    // 29 February waits for the next leap year.
    for (int year = p.year + 1; year <= MaxYear; ++year) {
        if (IsValidDate(year, month, day))
            return atTimeOf(year, month, day, s);
    }
    return 0;
}

TDateTime NextYearOrdinal(TDateTime s, int ordinal, int dayKind, int month0)
{
    if (month0 < 0 || month0 > 11)
        return 0;
    const int month = month0 + 1;
    const DateTimeParts p = DecodeDateTime(s);
    const TDateTime candidate =
        atTimeOf(p.year, month, DayOfMonthByOrdinal(month, p.year, ordinal, dayKind), s);
    if (candidate > s)
        return candidate;
    // No following year is allowed past MaxYear.
    if (p.year >= MaxYear)
        return 0;
    return atTimeOf(p.year + 1, month, DayOfMonthByOrdinal(month, p.year + 1, ordinal, dayKind), s);
}
