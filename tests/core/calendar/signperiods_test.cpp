/*
 * Checks the sign calendar's date arithmetic: where each of the twelve signs starts and ends in a
 * zodiac year, how out-of-range date fields are turned into valid dates, which sign and name a day
 * gets under the computed, fixed-date and month definitions, and the status texts for a selected
 * date. A zodiac year begins with Aries in March, so its signs 10 and 11 fall in the next calendar
 * year. Sign 0 is Aries, 9 Capricorn and 11 Pisces, as the expected names show.
 */
#include "calendartestutil.h"

#include "core/datetime/formatsettings.h"

#include <gtest/gtest.h>

using namespace CalendarTest;

TEST(SignPeriods, FirstDaysOfZodiacYears2007And2008)
{
    // Month and day of each sign's first day in zodiac year 2007, in sign order from Aries; y2008
    // holds the same for zodiac year 2008.
    const std::array<std::pair<int, int>, 12> y2007 = {
        {{3, 21}, {4, 20}, {5, 21}, {6, 21}, {7, 23}, {8, 23}, {9, 23}, {10, 23}, {11, 22},
         {12, 22}, {1, 20}, {2, 19}}};
    const std::array<std::pair<int, int>, 12> y2008 = {
        {{3, 20}, {4, 19}, {5, 20}, {6, 21}, {7, 22}, {8, 22}, {9, 22}, {10, 23}, {11, 21},
         {12, 21}, {1, 19}, {2, 18}}};
    for (int k = 0; k < 12; ++k) {
        // Signs 10 and 11 start in January and February of the next calendar year: sign 10 of
        // zodiac year 2007 starts on 20 January 2008.
        const int yearOffset = k >= 10 ? 1 : 0;
        EXPECT_EQ(SignStart(2007, k), D(2007 + yearOffset, y2007[k].first, y2007[k].second)) << k;
        EXPECT_EQ(SignStart(2008, k), D(2008 + yearOffset, y2008[k].first, y2008[k].second)) << k;
    }
    // A period includes its last day, the day before the next sign starts: Pisces of 2007 ends on
    // 19 March 2008 because Aries of 2008 starts on 20 March, and Aries 2007 ends on 19 April
    // because Taurus starts on 20 April.
    EXPECT_EQ(SignPeriod(2007, 11), (TPeriod{D(2008, 2, 19), D(2008, 3, 19)}));
    EXPECT_EQ(SignPeriod(2007, 0), (TPeriod{D(2007, 3, 21), D(2007, 4, 19)}));
}

TEST(SignPeriods, GregorianLeapYearsInOtherCenturies)
{
    // 1900 and 2100 are not leap years; the starts must still fall right.
    EXPECT_EQ(SignStart(1903, 10), D(1904, 1, 21));
    EXPECT_EQ(SignStart(2103, 10), D(2104, 1, 20));
}

TEST(SignPeriods, EquinoxInstantKeepsWholeMinutes)
{
    EXPECT_EQ(EquinoxInstant(2000), EncodeDateTime(2000, 3, 20, 7, 36));
    const TDateTime e2007 = EquinoxInstant(2007);
    // The equinox day is the first day of Aries of the same year, and the instant carries no
    // seconds or milliseconds.
    EXPECT_EQ(DateOf(e2007), SignStart(2007, 0));
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(e2007, h, n, s, ms);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(ms, 0);
}

TEST(SignPeriods, FixedDateMakesValidDates)
{
    // The flag picks the direction of the repair. With end set, a field that is too large drops to
    // its last valid value: 30 February becomes 28 February in 2007 and 29 in 2008, month 13
    // becomes 12, and year 10000 becomes 9999. Without the flag, a bad day rolls over to the first
    // of the next month, and a bad month or year goes to 1.
    struct Case { int y, m, d; bool end; TDateTime expected; };
    const Case cases[] = {
        {2007, 2, 30, false, D(2007, 3, 1)},
        {2007, 2, 30, true, D(2007, 2, 28)},
        {2008, 2, 30, true, D(2008, 2, 29)},
        {2008, 2, 30, false, D(2008, 3, 1)},
        {2007, 4, 31, true, D(2007, 4, 30)},
        {2007, 12, 31, false, D(2007, 12, 31)},
        {2007, 13, 5, true, D(2007, 12, 5)},
        {2007, 13, 5, false, D(2007, 1, 5)},
        {10000, 1, 1, true, D(9999, 1, 1)},
        {10000, 1, 1, false, D(1, 1, 1)},
        {2007, 6, 65535, true, D(2007, 6, 30)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FixedDate(c.y, c.m, c.d, c.end), c.expected) << c.y << "-" << c.m << "-" << c.d;
}

TEST(SignPeriods, SignOfDateComputed)
{
    const TZodiacDefinition def = Computed();
    EXPECT_EQ(SignOfDate(def, D(2008, 1, 10)), 9);   // before the 2008 equinox: zodiac year 2007
    // 19 March 2008 is the last day of Pisces of zodiac year 2007; Aries of 2008 starts the next
    // day.
    EXPECT_EQ(SignOfDate(def, D(2008, 3, 19)), 11);
    EXPECT_EQ(SignOfDate(def, D(2008, 3, 20)), 0);
    // A time of day, here 0.99 of a day, does not move the date into another sign.
    EXPECT_EQ(SignOfDate(def, D(2008, 3, 20) + 0.99), 0);
    EXPECT_EQ(SignOfDate(def, D(2007, 12, 22)), 9);
    // Capricorn of 2007 starts on 22 December, so the day before is still sign 8.
    EXPECT_EQ(SignOfDate(def, D(2007, 12, 21)), 8);
}

TEST(SignPeriods, ComputedSignOfEveryDayLiesInItsPeriod)
{
    // Each day from 1890 to 2110: the sign found by either search holds the day
    // in the period of its zodiac year, and the two searches agree.
    const TZodiacDefinition def = Computed();
    // ASSERT stops at the first failing day instead of reporting a run of thousands.
    for (TDateTime day = D(1890, 1, 1); day <= D(2110, 12, 31); day += 1) {
        const int k = SignOfDate(def, day);
        // The zodiac year a day belongs to: 10 January 2008 lies in zodiac year 2007.
        const int y = ZodiacYearOfDate(day);
        ASSERT_TRUE(SignPeriod(y, k).Contains(day)) << day;
        ASSERT_EQ(StandardSignOfDate(day), k) << day;
    }
}

TEST(SignPeriods, SignOfDateFixedAcrossTheTurnOfTheYear)
{
    // The fixed-date definition's Capricorn spans the turn of the year, and its Aries starts on 21
    // March, so 20 March 2008 is still Pisces there while the computed definition gives Aries.
    const TZodiacDefinition def = Tropical();
    EXPECT_EQ(SignOfDate(def, D(2007, 12, 25)), 9);
    EXPECT_EQ(SignOfDate(def, D(2008, 1, 10)), 9);
    EXPECT_EQ(SignOfDate(def, D(2007, 12, 10)), 8);
    EXPECT_EQ(SignOfDate(def, D(2008, 1, 20)), 10);
    EXPECT_EQ(SignOfDate(def, D(2008, 3, 21)), 0);
    // In the months definition the sign index is the month minus one.
    EXPECT_EQ(SignOfDate(Months(), D(2008, 2, 29)), 1);
    EXPECT_EQ(SignOfDate(Months(), D(2008, 12, 31)), 11);
}

TEST(SignPeriods, PeriodOfFixedSignRunsIntoNextYear)
{
    const TZodiacDefinition def = Tropical();
    // The year argument is the calendar year of the period's first day. Capricorn 2007 starts in
    // December 2007, and Pisces 2008 starts in February 2008 and ends on 20 March, the day before
    // the fixed Aries start.
    EXPECT_EQ(PeriodOf(def, 9, 2007), (TPeriod{D(2007, 12, 22), D(2008, 1, 19)}));
    EXPECT_EQ(PeriodOf(def, 11, 2008), (TPeriod{D(2008, 2, 19), D(2008, 3, 20)}));
    EXPECT_EQ(PeriodOf(Months(), 1, 2008), (TPeriod{D(2008, 2, 1), D(2008, 2, 29)}));
    EXPECT_EQ(PeriodOf(Computed(), 9, 2007), SignPeriod(2007, 9));
}

TEST(SignPeriods, StandardSignOfDate)
{
    EXPECT_EQ(StandardSignOfDate(D(2008, 1, 10)), 9);
    EXPECT_EQ(StandardSignOfDate(D(2008, 1, 25)), 10);
    EXPECT_EQ(StandardSignOfDate(D(2008, 1, 25) + 0.75), 10);
    EXPECT_EQ(StandardSignOfDate(D(2008, 3, 20)), 0);
}

TEST(SignPeriods, SignNameOfDate)
{
    const TSignEntries sun = SunSigns();
    struct Case { const char *label; TZodiacDefinition def; TDateTime date; const char *name; };
    // The months definition is not a sign calendar, so its names come from the sign list passed
    // in, on the same entry days as the fixed definition: 20 January for Aquarius and 21 March for
    // Aries.
    const Case cases[] = {
        {"computed, January", Computed(), D(2008, 1, 10), "Capricorn"},
        {"computed, December", Computed(), D(2007, 12, 25), "Capricorn"},
        {"computed, equinox", Computed(), D(2008, 3, 20), "Aries"},
        {"fixed, January: the period that began last year", Tropical(), D(2008, 1, 10), "Capricorn"},
        {"fixed, December", Tropical(), D(2007, 12, 25), "Capricorn"},
        {"fixed, March", Tropical(), D(2008, 3, 20), "Pisces"},
        {"months: the Sun's sign, January", Months(), D(2008, 1, 10), "Capricorn"},
        {"months: entry day belongs to the new sign", Months(), D(2008, 1, 20), "Aquarius"},
        {"months: the day before the entry", Months(), D(2008, 3, 20), "Pisces"},
        {"months: entry of Aries", Months(), D(2008, 3, 21), "Aries"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SignNameOfDate(c.def, c.date, sun), QString::fromLatin1(c.name)) << c.label;
    // Without a sign list a calendar of months has no sign name.
    EXPECT_EQ(SignNameOfDate(Months(), D(2008, 1, 10), TSignEntries{}), QString());
}

TEST(SignPeriods, DateStatusTexts)
{
    const TZodiacDefinition def = Computed();
    // 21 February 2008 is day 31 + 21 = 52 of the leap year's 366 days. The US format writes
    // month/day/year, and the German one uses a two-digit year.
    const TDateStatus s = ShowDateStatus(def, D(2008, 2, 21), TFormatSettings::us(), SunSigns());
    EXPECT_EQ(s.selectedDate, QStringLiteral("Selected date: 2/21/2008"));
    EXPECT_EQ(s.dayOfYear, QStringLiteral("52/366"));
    EXPECT_EQ(s.dayNumber, QStringLiteral("JDN: 2454519"));
    EXPECT_EQ(s.sign, QStringLiteral("Selected date sign: Pisces"));

    const TDateStatus g = ShowDateStatus(def, D(2007, 1, 14), TFormatSettings::german(), SunSigns());
    EXPECT_EQ(g.selectedDate, QStringLiteral("Selected date: 14.01.07"));
    EXPECT_EQ(g.dayNumber, QStringLiteral("JDN: 2454116"));
    EXPECT_EQ(g.dayOfYear, QStringLiteral("14/365"));
    EXPECT_EQ(ShowDateStatus(def, D(2008, 12, 31), TFormatSettings::us(), SunSigns()).dayOfYear,
              QStringLiteral("366/366"));
    EXPECT_EQ(ShowDateStatus(def, D(1899, 12, 30), TFormatSettings::us(), SunSigns()).dayNumber,
              QStringLiteral("JDN: 2415020"));
}

TEST(SignPeriods, RangeEndsDoNotFail)
{
    const TZodiacDefinition def = Computed();
    // The first and last days of the supported range, and a late-March day of year 1, must each
    // give a sign from 0 to 11 and a non-empty name.
    for (TDateTime d : {D(1, 1, 1), D(1, 3, 25), D(9999, 12, 31)}) {
        const int k = SignOfDate(def, d);
        EXPECT_GE(k, 0);
        EXPECT_LE(k, 11);
        EXPECT_FALSE(SignNameOfDate(def, d, SunSigns()).isEmpty());
        EXPECT_GE(SignOfDate(Tropical(), d), 0);
        // The result is not checked; the call only has to return.
        SignNameOfDate(Months(), d, SunSigns());
    }
}
