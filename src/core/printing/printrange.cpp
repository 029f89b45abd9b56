/*
 * Chooses the print-range mode the dialog starts in, how its toggle moves between month and sign
 * ranges and the labels of each mode, and turns a chosen range option into a TPeriod of dates.
 * Sign ranges come from PeriodOf on the zodiac definition, with the year held within
 * MinYear..MaxYear.
 */
#include "core/printing/printrange.h"

#include "core/calendar/zodiacdefinition.h"

TPrintRangeMode InitialPrintRangeMode(bool signCalendar)
{
    return signCalendar ? TPrintRangeMode::Sign : TPrintRangeMode::MonthOnly;
}

TPrintRangeMode ToggledPrintRangeMode(TPrintRangeMode mode)
{
    // MonthOnly stays as it is, with its toggle disabled; Month and Sign swap.
    switch (mode) {
    case TPrintRangeMode::MonthOnly:
        return TPrintRangeMode::MonthOnly;
    case TPrintRangeMode::Month:
        return TPrintRangeMode::Sign;
    case TPrintRangeMode::Sign:
        break;
    }
    return TPrintRangeMode::Month;
}

TPrintRangeTexts PrintRangeTexts(TPrintRangeMode mode)
{
    TPrintRangeTexts t;
    t.toggleEnabled = mode != TPrintRangeMode::MonthOnly;
    if (mode == TPrintRangeMode::Sign) {
        t.toggleHint = QStringLiteral("Toggle:  Sign to Month");
        t.thisMonth = QStringLiteral("This sign");
        t.nextMonth = QStringLiteral("Next sign");
        t.restOfMonth = QStringLiteral("including the rest of this sign");
        return t;
    }
    if (mode == TPrintRangeMode::Month)
        t.toggleHint = QStringLiteral("Toggle:  Month to Sign");
    t.thisMonth = QStringLiteral("This month");
    t.nextMonth = QStringLiteral("Next month");
    t.restOfMonth = QStringLiteral("including the rest of this month");
    return t;
}

namespace {

// Days from `day` back to the first day of its week (0..6).
int daysIntoWeek(TDateTime day, bool mondayFirst)
{
    const int dow = DayOfWeek(day); // 1 Monday .. 7 Sunday
    // DayOfWeek counts Monday as 1 and Sunday as 7, so a Sunday is 6 days into a Monday week and 0
    // days into a Sunday week.
    return mondayFirst ? dow - 1 : dow % 7;
}

TDateTime weekStartOf(TDateTime day, bool mondayFirst)
{
    return day - daysIntoWeek(day, mondayFirst);
}

TDateTime weekEndOf(TDateTime day, bool mondayFirst)
{
    return weekStartOf(day, mondayFirst) + 6;
}

int clampYear(int year)
{
    // At either end of the year range, year - 1 or year + 1 clamps to the edge year and repeats
    // it.
    return year < MinYear ? MinYear : (year > MaxYear ? MaxYear : year);
}

TPeriod periodOf(const TZodiacDefinition &def, int k, int year)
{
    return PeriodOf(def, k, clampYear(year));
}

} // namespace

TPeriod GetPrintRange(const TPrintRangeOptions &o, TDateTime today, bool mondayFirst,
                      const TZodiacDefinition &def)
{
    today = DateOf(today);
    int year = 0, month = 0, day = 0;
    DecodeDate(today, year, month, day);
    const bool signs = o.mode == TPrintRangeMode::Sign;

    switch (o.choice) {
    case TPrintRangeChoice::Today:
        return {today, today};
    case TPrintRangeChoice::ThisWeek:
        return {weekStartOf(today, mondayFirst), weekEndOf(today, mondayFirst)};
    case TPrintRangeChoice::ThisMonth: {
        if (!signs)
            return {EncodeDate(year, month, 1), EncodeDate(year, month, DaysInMonth(year, month))};
        // The period of today's sign that holds today. Computed signs belong
        // to the zodiac year, fixed ones may end in the next calendar year,
        // so the neighbouring years are looked at too.
        const int k = SignOfDate(def, today);
        // The first of the three years whose period contains today wins.
        for (int y : {year - 1, year, year + 1})
            if (const TPeriod p = periodOf(def, k, y); p.Contains(today))
                return p;
        const TPeriod p = periodOf(def, k, year);
        TPeriod result;
        // When no period contains today, a start after today is taken from the previous year and
        // an end before that start from the next year.
        result.first = p.first > today ? periodOf(def, k, year - 1).first : p.first;
        result.last = p.last < result.first ? periodOf(def, k, year + 1).last : p.last;
        return result;
    }
    case TPrintRangeChoice::NextWeek: {
        const TDateTime end = weekEndOf(today + 7, mondayFirst);
        // The range always ends on the last day of next week; it starts today with restOfWeek,
        // otherwise on the first day of next week.
        const TDateTime start = o.restOfWeek ? today : weekEndOf(today, mondayFirst) + 1;
        return {start, end};
    }
    case TPrintRangeChoice::NextMonth: {
        if (!signs) {
            // December rolls over to January of the next year; when that year is past MaxYear the
            // range is today through December 31.
            const int ny = month == 12 ? year + 1 : year;
            const int nm = month == 12 ? 1 : month + 1;
            if (ny > MaxYear)
                return {today, EncodeDate(year, 12, 31)};
            return {o.restOfMonth ? today : EncodeDate(ny, nm, 1),
                    EncodeDate(ny, nm, DaysInMonth(ny, nm))};
        }
        // The next period of the following sign that begins after today.
        const int k = (SignOfDate(def, today) + 1) % 12;
        TPeriod next{0, 0};
        for (int y : {year - 1, year, year + 1}) {
            const TPeriod p = periodOf(def, k, y);
            // next.first of 0 marks none found yet; the earliest start after today among the three
            // years is kept, and year + 1 is the fallback when none qualifies.
            if (p.first > today && (next.first == 0 || p.first < next.first))
                next = p;
        }
        if (next.first == 0)
            next = periodOf(def, k, year + 1);
        return {o.restOfMonth ? today : next.first, next.last};
    }
    case TPrintRangeChoice::Custom:
        // Times of day are dropped from both ends.
        return {DateOf(o.customStart), DateOf(o.customEnd)};
    }
    return {today, today};
}
