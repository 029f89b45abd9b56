/*
 * Expands one stored repeat rule into occurrence start days on demand. The constructor copies the
 * start day and time, sorts and deduplicates the excluded days, and calls sanitize. sanitize maps
 * the rule's type, subtype and parameters onto one Kind with its interval, mask, day, month or
 * ordinal, and falls back to StartOnly when a value is out of range. seekPattern finds the next
 * day the pattern produces, withinEnd applies the end mode, and seek combines the two. The public
 * queries are built from repeated seeks, and those answering about occurrences skip excluded days
 * afterwards. For a counted rule the constructor walks the pattern once to fix m_lastPattern,
 * which withinEnd, patternLastStart and EndWriteBack all read.
 */
#include "core/recurrence/ruleseries.h"

#include "core/recurrence/recurrencedates.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

using namespace Recurrence;

namespace {

using Day = TRuleSeries::Day;

// Whole day numbers of the first and last supported dates. sanitize refuses starts outside them,
// and seekPattern and withinEnd never give a day past LastRuleDay.
const Day FirstRuleDay = static_cast<Day>(EncodeDate(MinYear, 1, 1));
const Day LastRuleDay = static_cast<Day>(EncodeDate(MaxYear, 12, 31));

// Lattice months whose day never exists (30 February every 12 months) are
// found within this many steps; anything longer repeats.
constexpr int MonthSearchLimit = 1200;

// Division rounding toward negative infinity for positive b, so a month offset before the start
// lands on the lattice step at or below it: floorDiv(-5, 3) gives -((5 + 2) / 3) = -2, where plain
// division would give -1.
Day floorDiv(Day a, Day b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int weekdayOf(Day d) // 1 = Monday ... 7 = Sunday
{
    return DayOfWeek(static_cast<double>(d));
}

// Saturday and Sunday, which are 6 and 7 in weekdayOf's numbering.
bool isWeekend(Day d)
{
    return weekdayOf(d) >= 6;
}

Day dayOf(int year, int month, int day)
{
    return static_cast<Day>(EncodeDate(year, month, day));
}

// Months counted from year 0, so stepping months is plain addition.
Day monthIndex(int year, int month)
{
    // March 2024 gives 2024 * 12 + 2 = 24290.
    return static_cast<Day>(year) * 12 + (month - 1);
}

// Inverse of monthIndex, refusing indices outside January of MinYear to December of MaxYear so
// that seekPattern stops there; 24290 splits into 2024 and 3.
bool splitMonthIndex(Day index, int &year, int &month)
{
    if (index < monthIndex(MinYear, 1) || index > monthIndex(MaxYear, 12))
        return false;
    year = static_cast<int>(index / 12);
    month = static_cast<int>(index % 12) + 1;
    return true;
}

void ymdOf(Day d, int &year, int &month, int &day)
{
    DecodeDate(static_cast<double>(d), year, month, day);
}

// Both ends are inclusive.
bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace

// m_span is at least 1, and m_storedEnd is kept only for EndWriteBack. Excludes' binary search and
// ForEachStart's merge both need the excluded days sorted without repeats, which the next two
// lines ensure.
TRuleSeries::TRuleSeries(const TRepeatRule &rule, int spanDays, std::vector<Day> excluded)
    : m_ruleId(rule.id), m_span(std::max(spanDays, 1)), m_storedEnd(rule.endDateTime), m_excluded(std::move(excluded))
{
    std::sort(m_excluded.begin(), m_excluded.end());
    m_excluded.erase(std::unique(m_excluded.begin(), m_excluded.end()), m_excluded.end());
    const TDateTime s = rule.startDateTime;
    // A non-finite start leaves m_startDay at 0; sanitize then refuses the rule on the same test.
    if (std::isfinite(s)) {
        m_startDay = static_cast<Day>(DateOf(s));
        m_time = TimeOf(s);
    }
    // Must follow the start setup, because sanitize range-checks m_startDay and the weekly and
    // monthly setup compute from it.
    sanitize(rule);
    if (m_kind == Kind::StartOnly)
        return;
    // seekPattern is used rather than seek because withinEnd in count mode itself reads
    // m_lastPattern. With count 3 and every 2 days from day 100, the loop runs twice and leaves
    // m_lastPattern at 104.
    if (m_endMode == EndMode::Count) {
        // The count includes the start; the last further start is found once.
        m_lastPattern = m_startDay;
        for (int i = 1; i < m_count; ++i) {
            const auto next = seekPattern(m_lastPattern + 1);
            // A pattern that runs out (at LastRuleDay or at its search limit) before the count is
            // used up stops here; the last start found bounds the series.
            if (!next)
                break;
            m_lastPattern = *next;
        }
        // No further start at all, including a count of 1, reduces the series to its start, so
        // repeats() reports false.
        if (m_lastPattern == m_startDay)
            m_kind = Kind::StartOnly;
    }
}

// Reads the end mode first, then the pattern, stopping at the first refusal. refuse logs and sets
// StartOnly. A rule that is valid but yields nothing after its start (empty weekly mask, a yearly
// day the month never has, a monthly day the lattice never hits) also ends StartOnly, but without
// a warning.
void TRuleSeries::sanitize(const TRepeatRule &rule)
{
    auto refuse = [&](const char *what) {
        qWarning().noquote() << QStringLiteral("Recurrence rule %1: %2 outside what can be edited; only its start is used")
                                    .arg(rule.id)
                                    .arg(QLatin1String(what));
        m_kind = Kind::StartOnly;
    };
    const TDateTime s = rule.startDateTime;
    // Returning here leaves m_endMode at None, so the count walk in the constructor is never
    // reached.
    if (!std::isfinite(s) || m_startDay < FirstRuleDay || m_startDay > LastRuleDay) {
        refuse("start");
        return;
    }

    // Below zero means no end, zero an end-by date, above zero a count of occurrences; a
    // non-finite end-by value is read as 0.
    if (rule.endOccurences < 0) {
        m_endMode = EndMode::None;
    } else if (rule.endOccurences == 0) {
        m_endMode = EndMode::ByDate;
        m_endBy = std::isfinite(rule.endDateTime) ? rule.endDateTime : 0;
    } else {
        m_endMode = EndMode::Count;
        m_count = rule.endOccurences;
        if (m_count > MaxCount) {
            qWarning().noquote() << QStringLiteral("Recurrence rule %1: count %2 read as %3")
                                        .arg(rule.id)
                                        .arg(m_count)
                                        .arg(MaxCount);
            m_count = MaxCount;
        }
    }

    const int p1 = rule.recParam1, p2 = rule.recParam2, p3 = rule.recParam3;
    switch (rule.recType) {
    case Daily:
        switch (rule.recSubtype) {
        case EveryNDays:
            if (!inRange(p1, 1, MaxInterval))
                return refuse("interval");
            m_kind = Kind::EveryNDays;
            m_interval = p1;
            return;
        case EveryWeekday: m_kind = Kind::Weekdays; return;
        case EveryWeekendDay: m_kind = Kind::WeekendDays; return;
        default: return refuse("daily kind");
        }
    case Weekly:
        if (rule.recSubtype != 0)
            return refuse("weekly kind");
        if (!inRange(p1, 1, MaxInterval))
            return refuse("interval");
        // Bits are indexed by weekdayOf % 7: Sunday is bit 0 and Monday to Saturday are bits 1 to
        // 6. Bits outside AllWeekdayBits are dropped.
        m_mask = p2 & AllWeekdayBits;
        // A rule that matches no day has nothing after its start.
        if (m_mask == 0)
            return;
        m_kind = Kind::Weekly;
        m_interval = p1;
        {
            // The start's own week contributes only the start; the walk
            // begins at the Sunday of the week N weeks on.
            const Day ahead = m_startDay + 7 * static_cast<Day>(p1);
            // weekdayOf(ahead) % 7 counts the days since Sunday, so a Wednesday (3) steps back
            // three days to its Sunday, and a Sunday (7 % 7 = 0) stays where it is.
            m_firstWeek = ahead - weekdayOf(ahead) % 7;
        }
        return;
    case Monthly:
        // For monthly by day, p1 is the day of the month and p2 the interval in months.
        if (rule.recSubtype == ByDay) {
            if (!inRange(p1, 1, 31))
                return refuse("day");
            if (!inRange(p2, 1, MaxInterval))
                return refuse("interval");
            m_kind = Kind::MonthDay;
            m_day = p1;
            m_interval = p2;
            // Day 30 of February every 12 months never occurs.
            if (!seekPattern(m_startDay + 1))
                m_kind = Kind::StartOnly;
            return;
        }
        if (rule.recSubtype == ByOrdinal) {
            if (!inRange(p3, 1, MaxInterval))
                return refuse("interval");
            m_kind = Kind::MonthOrdinal;
            // An ordinal or day kind out of range is replaced by 0 or AnyDay instead of refused,
            // so only the interval can make a monthly ordinal rule start-only.
            m_ordinal = inRange(p1, 0, LastOrdinal) ? p1 : 0;
            m_dayKind = inRange(p2, AnyDay, LastNamedDay) ? p2 : AnyDay;
            m_interval = p3;
            return;
        }
        return refuse("monthly kind");
    case Yearly:
        if (rule.recSubtype == ByDay) {
            if (!inRange(p1, 0, 11))
                return refuse("month");
            if (!inRange(p2, 1, 31))
                return refuse("day");
            // p1 is zero-based; m_month is kept as 1 to 12.
            m_month = p1 + 1;
            m_day = p2;
            // 30 February, 31 April and the like never occur.
            if (m_day > DaysInMonth(2000, m_month))
                return;
            m_kind = Kind::YearDay;
            return;
        }
        if (rule.recSubtype == ByOrdinal) {
            if (!inRange(p3, 0, 11))
                return refuse("month");
            m_kind = Kind::YearOrdinal;
            m_ordinal = inRange(p1, 0, LastOrdinal) ? p1 : 0;
            m_dayKind = inRange(p2, AnyDay, LastNamedDay) ? p2 : AnyDay;
            m_month = p3 + 1;
            return;
        }
        return refuse("yearly kind");
    default: return refuse("type");
    }
}

// A day past LastRuleDay is outside in every mode. Count mode accepts days up to the precomputed
// m_lastPattern. End-by mode combines the day with the start's time of day and compares it with
// the end-by value, both passed through LinearDays.
bool TRuleSeries::withinEnd(Day day) const
{
    if (day > LastRuleDay)
        return false;
    switch (m_endMode) {
    case EndMode::None: return true;
    case EndMode::Count: return day <= m_lastPattern;
    case EndMode::ByDate: {
        const double t = LinearDays(CombineDateTime(static_cast<double>(day), m_time));
        const double endBy = LinearDays(m_endBy);
        // The weekly walk examines the end-by date itself; the others stop
        // before it.
        return m_kind == Kind::Weekly ? t <= endBy : t < endBy;
    }
    }
    return false;
}

std::optional<Day> TRuleSeries::seek(Day from) const
{
    const auto d = seekPattern(from);
    if (d && withinEnd(*d))
        return d;
    return std::nullopt;
}

// f is never earlier than the day after the start, so the start itself never comes back from here;
// callers add it on their own.
std::optional<Day> TRuleSeries::seekPattern(Day from) const
{
    const Day f = std::max(from, m_startDay + 1);
    if (f > LastRuleDay)
        return std::nullopt;
    std::optional<Day> found;
    switch (m_kind) {
    case Kind::StartOnly: return std::nullopt;
    case Kind::EveryNDays: {
        // k is the number of whole intervals needed to reach f, rounded up and at least 1: start
        // 100, interval 7, from 110 gives k = (10 + 6) / 7 = 2 and the day 114.
        const Day k = std::max<Day>(1, (f - m_startDay + m_interval - 1) / m_interval);
        found = m_startDay + k * m_interval;
        break;
    }
    case Kind::Weekdays: {
        // At most two steps, since a weekend is two days long.
        Day d = f;
        while (isWeekend(d))
            ++d;
        found = d;
        break;
    }
    case Kind::WeekendDays: {
        Day d = f;
        while (!isWeekend(d))
            ++d;
        found = d;
        break;
    }
    // week is the Sunday of the period holding g, counted in whole periods from m_firstWeek, and
    // only the first 7 days of each period are examined. If g lies past the last masked day of
    // that week, or past the examined week when the interval is above 1, the second round scans
    // the next period's full week. A nonzero mask always matches in a full week. Example: interval
    // 2, m_firstWeek 1000, g 1010 gives week 1000 with nothing examined, then days 1014 to 1020.
    case Kind::Weekly: {
        const Day period = 7 * static_cast<Day>(m_interval);
        const Day g = std::max(f, m_firstWeek);
        Day week = m_firstWeek + (g - m_firstWeek) / period * period;
        for (int round = 0; round < 2 && !found; ++round, week += period) {
            for (Day d = std::max(week, g); d < week + 7; ++d) {
                if (m_mask & (1 << (weekdayOf(d) % 7))) {
                    found = d;
                    break;
                }
            }
        }
        break;
    }
    case Kind::MonthDay:
    // k starts at the lattice step of f's month, floored and never before the start's month. Each
    // step moves one interval and skips months where the day does not exist, until a date on or
    // after f appears. MonthSearchLimit ends the loop when no month in the lattice has the day.
    case Kind::MonthOrdinal: {
        int sy = 0, sm = 0, sd = 0, fy = 0, fm = 0, fd = 0;
        ymdOf(m_startDay, sy, sm, sd);
        ymdOf(f, fy, fm, fd);
        const Day base = monthIndex(sy, sm);
        Day k = std::max<Day>(0, floorDiv(monthIndex(fy, fm) - base, m_interval));
        for (int i = 0; i < MonthSearchLimit && !found; ++i, ++k) {
            int y = 0, m = 0;
            // Leaving the supported years ends the search with nothing.
            if (!splitMonthIndex(base + k * m_interval, y, m))
                return std::nullopt;
            int day = m_day;
            if (m_kind == Kind::MonthOrdinal)
                day = DayOfMonthByOrdinal(m, y, m_ordinal, m_dayKind);
            else if (!IsValidDate(y, m, day))
                continue;
            const Day d = dayOf(y, m, day);
            // The first candidate month can hold a day before f (f on the 20th, day 10), and then
            // the next step is tried.
            if (d >= f)
                found = d;
        }
        break;
    }
    case Kind::YearDay:
    case Kind::YearOrdinal: {
        int sy = 0, sm = 0, sd = 0, fy = 0, fm = 0, fd = 0;
        ymdOf(m_startDay, sy, sm, sd);
        ymdOf(f, fy, fm, fd);
        // Years are scanned from the later of the start's year and f's year; a date in that year
        // before f fails d >= f and the next year is tried.
        for (int y = std::max(sy, fy); y <= MaxYear && !found; ++y) {
            int day = m_day;
            if (m_kind == Kind::YearOrdinal)
                day = DayOfMonthByOrdinal(m_month, y, m_ordinal, m_dayKind);
            else if (!IsValidDate(y, m_month, day))
                continue; // 29 February waits for the next leap year
            const Day d = dayOf(y, m_month, day);
            if (d >= f)
                found = d;
        }
        break;
    }
    }
    // A date built in MaxYear can still lie past the last supported day.
    if (found && *found > LastRuleDay)
        return std::nullopt;
    return found;
}

std::vector<Day> TRuleSeries::Starts(Day from, Day to) const
{
    std::vector<Day> out;
    ForEachStart(from, to, [&out](Day d) { out.push_back(d); });
    return out;
}

// An excluded day loses even the rule's own start, and days before the start never match.
// Otherwise a day is a start exactly when seeking from it lands on it.
bool TRuleSeries::StartsOn(Day day) const
{
    if (Excludes(day))
        return false;
    if (day == m_startDay)
        return true;
    if (day < m_startDay)
        return false;
    const auto d = seek(day);
    return d && *d == day;
}

std::optional<Day> TRuleSeries::LastStartBefore(Day day) const
{
    // Back over excluded days, one pattern start at a time: as many steps
    // as excluded days lie next to each other.
    auto q = PatternStartBefore(day);
    while (q && Excludes(*q))
        q = PatternStartBefore(*q);
    return q;
}

// A start-only or counted series whose last start lies before day answers at once. Otherwise,
// seek(x) < day holds for every x up to the latest start before day and fails past it. width
// doubles until that holds, and lo and hi are then bisected. Example: every 10 days from 0, day
// 95. Widths 1, 2 and 4 seek 100; width 8 seeks from 87 and finds 90. Bisection of 87 to 91 ends
// at lo 90, and seek(90) is 90.
std::optional<Day> TRuleSeries::PatternStartBefore(Day day) const
{
    if (day <= m_startDay)
        return std::nullopt;
    if (const auto last = patternLastStart(); last && *last < day)
        return last;
    // Widen the look back until a start turns up, then narrow down to the
    // latest: a few seeks however far the day lies from the start.
    auto before = [&](Day from) {
        const auto d = seek(from);
        return d && *d < day;
    };
    Day width = 1;
    while (!before(day - width)) {
        // Once the look back reaches the day after the start without finding a further start
        // before day, the rule's own start is the latest.
        if (day - width <= m_startDay + 1)
            return m_startDay;
        width *= 2;
    }
    Day lo = day - width;        // a start at or after it lies before `day`
    Day hi = day - width / 2;    // none does from here (or hi == lo + 1 ... day)
    // With width 1, seek(day - 1) already lies before day, so it is day - 1 itself.
    if (width == 1)
        return seek(lo);
    while (hi - lo > 1) {
        const Day mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid;
        else
            hi = mid;
    }
    return seek(lo);
}

// Counts the start as 1, then walks every further start with seek, so the cost grows with the
// number of starts before day. The n <= MaxCount test stops the walk once the cap is passed.
int TRuleSeries::PatternCountBefore(Day day) const
{
    if (day <= m_startDay)
        return 0;
    int n = 1;
    for (auto d = seek(m_startDay + 1); d && *d < day && n <= MaxCount; d = seek(*d + 1))
        ++n;
    return n;
}

// A day is covered when it is a start, or when it lies fewer than m_span days after the latest
// non-excluded start before it. With span 3 and a start on day 10, days 10 to 12 are covered and
// day 13 is not.
bool TRuleSeries::Covers(Day day) const
{
    if (StartsOn(day))
        return true;
    if (m_span <= 1)
        return false;
    const auto q = LastStartBefore(day);
    return q && day - *q < m_span;
}

// When the pattern's last start is excluded, the latest non-excluded start before it is taken. For
// a series without end patternLastStart has nothing, and so does this.
std::optional<Day> TRuleSeries::LastStart() const
{
    const auto last = patternLastStart();
    if (!last || !Excludes(*last))
        return last;
    return LastStartBefore(*last);
}

// Start-only and counted series have a known last start; an end-by or endless series gets nothing
// here.
std::optional<Day> TRuleSeries::patternLastStart() const
{
    if (m_kind == Kind::StartOnly)
        return m_startDay;
    if (m_endMode == EndMode::Count)
        return m_lastPattern;
    return std::nullopt;
}

// For a counted rule the last covered day is the last start plus the span minus 1, and the stored
// end's day wins when later. Last start 104, span 3 and a stored end on day 100 give day 106 at
// the start's time of day.
std::optional<TDateTime> TRuleSeries::EndWriteBack() const
{
    if (m_endMode == EndMode::None)
        return TDateTime(0);
    if (m_endMode == EndMode::ByDate)
        return std::nullopt;
    const Day lastStart = m_kind == Kind::StartOnly ? m_startDay : m_lastPattern;
    const double lastCovered = static_cast<double>(lastStart + m_span - 1);
    return CombineDateTime(std::max(lastCovered, DateOf(m_storedEnd)), m_time);
}
