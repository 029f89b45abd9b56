/*
 * Turns sign definitions into date periods and finds the sign that holds a given day. Computed
 * definitions take every boundary from SignStart, a mean-year formula counted from the 2000
 * equinox. Fixed definitions turn their day-and-month pairs into dates through FixedDate and move
 * an end that comes before its start into the next year. The lookups first reduce the input to a
 * whole day with DateOf, and ShowDateStatus builds the status texts from them.
 */
#include "core/calendar/signperiods.h"

#include "core/calendar/zodiacdefinition.h"
#include "core/datetime/formatsettings.h"

#include <algorithm>
#include <cmath>

namespace {

// Date value of 1 January 2000, the origin of the computed sign starts.
constexpr double Jan2000 = 36526.0;

int YearOf(TDateTime day)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    return y;
}

bool EndFellIntoNextYear(const TPeriod &p, int year)
{
    return YearOf(p.last) > year;
}

} // namespace

TDateTime SignStart(int zodiacYear, int k)
{
    // x counts days after 1 January 2000; for 2001 and k = 0 it is 365.2425 + 79.3167 = 444.5592,
    // floored to 444, which is 20 March 2001. An index outside 0..11 is clamped rather than
    // rejected.
    const double x = (zodiacYear - 2000) * SignOffsets::DaysPerYear + SignOffsets::Equinox2000
                     + SignOffsets::AfterEquinox[size_t(std::clamp(k, 0, 11))];
    return Jan2000 + std::floor(x);
}

TPeriod SignPeriod(int zodiacYear, int k)
{
    const TDateTime next = k >= 11 ? SignStart(zodiacYear + 1, 0) : SignStart(zodiacYear, k + 1);
    return {SignStart(zodiacYear, k), next - 1};
}

TDateTime EquinoxInstant(int zodiacYear)
{
    const double x = (zodiacYear - 2000) * SignOffsets::DaysPerYear + SignOffsets::Equinox2000;
    const double day = std::floor(x);
    // The fraction of the day becomes whole minutes, rounded down: for 2000 it is 0.3167 × 1440 =
    // 456.05, so 456 minutes, 07:36.
    const double minutes = std::floor((x - day) * 1440.0);
    const double dayValue = Jan2000 + day;
    // Before 30 December 1899 the fraction still counts forward from midnight
    // while the whole part counts back, so the time is subtracted there.
    return dayValue >= 0 ? dayValue + minutes / 1440.0 : dayValue - minutes / 1440.0;
}

TDateTime FixedDate(int year, int month, int day, bool isEnd)
{
    if (month > 12)
        month = isEnd ? 12 : 1;
    if (year > MaxYear)
        year = isEnd ? MaxYear : 1;
    // Guards for callers outside the checked range: a definition never holds a
    // day or month of 0, and the grid never goes before year 1.
    month = std::max(month, 1);
    day = std::max(day, 1);
    year = std::max(year, MinYear);
    const int last = DaysInMonth(year, month);
    // Example: start 30 February 2001 finds last = 28 and returns the day after 28 February, 1
    // March; an end returns 28 February.
    if (day <= last)
        return EncodeDate(year, month, day);
    const TDateTime lastDay = EncodeDate(year, month, last);
    return isEnd ? lastDay : lastDay + 1;
}

TPeriod FixedPeriod(const TZodiacDefinition &def, int k, int year)
{
    const TZodiacDefinition::Sign &s = def.SignAt(k);
    TPeriod p{FixedDate(year, s.start.month, s.start.day, false),
              FixedDate(year, s.end.month, s.end.day, true)};
    // A period such as 22 December to 19 January ends before it starts within one year, so its end
    // is taken from year + 1.
    if (p.last < p.first)
        p.last = FixedDate(year + 1, s.end.month, s.end.day, true);
    return p;
}

TPeriod PeriodOf(const TZodiacDefinition &def, int k, int year)
{
    return def.IsComputed() ? SignPeriod(year, k) : FixedPeriod(def, k, year);
}

int ZodiacYearOfDate(TDateTime date)
{
    const TDateTime day = DateOf(date);
    const int y = YearOf(day);
    // Example: 1 February 2001 lies before that year's equinox day, 20 March, so it belongs to
    // zodiac year 2000.
    return day < SignStart(y, 0) ? y - 1 : y;
}

int SignOfDate(const TZodiacDefinition &def, TDateTime date)
{
    const TDateTime day = DateOf(date);
    if (def.IsComputed()) {
        const int y = ZodiacYearOfDate(day);
        // Starts ascend through the year, so the sign is the last one begun.
        if (day >= SignStart(y + 1, 0))
            return 0;
        for (int k = 11; k >= 0; --k) {
            if (day >= SignStart(y, k))
                return k;
        }
        return 0;
    }
    int y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    for (int k = 0; k < 12; ++k) {
        const TZodiacDefinition::Sign &s = def.SignAt(k);
        // Only month and day are compared, never the year. For 22 December to 19 January, 5
        // January passes the December-January clause for begun and ed >= d for notEnded. The first
        // matching sign in index order wins.
        const int sm = s.start.month, sd = s.start.day, em = s.end.month, ed = s.end.day;
        // A period over the turn of the year is recognised when it starts in
        // December and ends in January.
        const bool begun = sm < m || (sm == m && d >= sd) || (sm == 12 && m == 1 && em == 1);
        const bool notEnded = m < em || (em == m && ed >= d) || (em == 1 && m == 12 && sm == 12);
        if (begun && notEnded)
            return k;
    }
    return 0;
}

QString SignNameOfDate(const TZodiacDefinition &def, TDateTime date, const TSignEntries &sunSigns)
{
    const TDateTime day = DateOf(date);
    int y = YearOf(day);
    if (def.IsSignCalendar()) {
        if (def.IsComputed()) {
            y = ZodiacYearOfDate(day);
            for (int k = 0; k < 12; ++k) {
                if (SignPeriod(y, k).Contains(day))
                    return def.SignName(k);
            }
            return {};
        }
        for (int k = 0; k < 12; ++k) {
            const TPeriod p = FixedPeriod(def, k, y);
            if (p.Contains(day)
                || (EndFellIntoNextYear(p, y) && FixedPeriod(def, k, y - 1).Contains(day)))
                return def.SignName(k);
        }
        return {};
    }

    // A calendar of months names the Sun's sign; each span ends before the
    // next sign's entry day.
    auto span = [&sunSigns](int k, int year) {
        const TSignEntry &a = sunSigns[size_t(k)];
        const TSignEntry &b = sunSigns[size_t((k + 1) % 12)];
        // The span ends on the next sign's entry day, and holds excludes that day. With Aries
        // entering 21 March and Taurus 20 April, Aries holds 21 March to 19 April. For k = 11 the
        // next entry wraps to index 0.
        TPeriod p{FixedDate(year, a.month, a.day, false), FixedDate(year, b.month, b.day, true)};
        if (p.last < p.first)
            p.last = FixedDate(year + 1, b.month, b.day, true);
        return p;
    };
    auto holds = [day](const TPeriod &p) { return day >= p.first && day < p.last; };
    for (int k = 0; k < 12; ++k) {
        const TPeriod p = span(k, y);
        if (holds(p) || (EndFellIntoNextYear(p, y) && holds(span(k, y - 1))))
            return sunSigns[size_t(k)].name;
    }
    return {};
}

int StandardSignOfDate(TDateTime date)
{
    const TDateTime day = DateOf(date);
    const int y = YearOf(day);
    for (int k = 0; k < 12; ++k) {
        // Signs 10 and 11 lie in January to March, which belong to zodiac year y - 1. Sign 9 is
        // tried only in zodiac year y, where it starts in December. Days from 1 January until sign
        // 10 starts therefore match nothing and fall through to 9.
        if (SignPeriod(k >= 10 ? y - 1 : y, k).Contains(day))
            return k;
    }
    return 9;
}

TDateStatus ShowDateStatus(const TZodiacDefinition &def, TDateTime date, const TFormatSettings &fs,
                           const TSignEntries &sunSigns)
{
    const int y = YearOf(DateOf(date));
    const std::int64_t n = DayNumber(date);
    const std::int64_t first = DayNumber(EncodeDate(y, 1, 1));
    const std::int64_t last = DayNumber(EncodeDate(y, 12, 31));
    TDateStatus s;
    s.selectedDate = QStringLiteral("Selected date: ") + FormatDateTime(fs.shortDateFormat, date, fs);
    // Both counts come from DayNumber differences, so 21 February of a leap year gives 52/366.
    s.dayOfYear = QString::number(n - first + 1) + QLatin1Char('/') + QString::number(last - first + 1);
    s.dayNumber = QStringLiteral("JDN: ") + QString::number(n);
    s.sign = QStringLiteral("Selected date sign: ") + SignNameOfDate(def, date, sunSigns);
    return s;
}
