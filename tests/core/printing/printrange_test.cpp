/*
 * Checks GetPrintRange, which turns a print range choice, a mode, a today value, the first weekday
 * and a zodiac definition into a whole-day period, along with the mode toggle and the captions for
 * the print dialog. Each table row goes through check, which builds the options and compares both
 * ends of the period.
 */
#include "core/calendar/calendartestutil.h"
#include "core/printing/printrange.h"

#include <gtest/gtest.h>

namespace {

using namespace CalendarTest;

// One table row; the rest flag sets both restOfWeek and restOfMonth, so each case tests whichever
// one applies to its choice.
struct RangeCase
{
    const char *name;
    TPrintRangeChoice choice;
    TPrintRangeMode mode;
    bool rest;
    TDateTime today;
    bool mondayFirst;
    TDateTime first;
    TDateTime last;
};

void check(const RangeCase &c, const TZodiacDefinition &def)
{
    TPrintRangeOptions o;
    o.choice = c.choice;
    o.mode = c.mode;
    o.restOfWeek = c.rest;
    o.restOfMonth = c.rest;
    // Adding 0.6 puts today at 14:24, so expected ends that are bare dates show that the time of
    // day is dropped.
    const TPeriod p = GetPrintRange(o, c.today + 0.6, c.mondayFirst, def);
    EXPECT_EQ(p.first, c.first) << c.name;
    EXPECT_EQ(p.last, c.last) << c.name;
}

using C = TPrintRangeChoice;
using M = TPrintRangeMode;

// With the Months definition, Month gives plain calendar months just like MonthOnly. NextWeek with
// the rest runs from today to the end of the following week, and on a week's last day next week
// alone is simply the week after.
TEST(GetPrintRange, DaysWeeksAndMonthsAcrossTheYearEnd)
{
    // 28 December 2025 is a Sunday; 31 January 2024 a Wednesday in a leap year.
    const RangeCase cases[] = {
        {"today", C::Today, M::MonthOnly, true, D(2025, 12, 28), true, D(2025, 12, 28), D(2025, 12, 28)},
        {"Sunday, week from Monday", C::ThisWeek, M::MonthOnly, true, D(2025, 12, 28), true,
         D(2025, 12, 22), D(2025, 12, 28)},
        {"Sunday, week from Sunday", C::ThisWeek, M::MonthOnly, true, D(2025, 12, 28), false,
         D(2025, 12, 28), D(2026, 1, 3)},
        {"Wednesday, week across the year end", C::ThisWeek, M::Month, true, D(2025, 12, 31), true,
         D(2025, 12, 29), D(2026, 1, 4)},
        {"next week with the rest", C::NextWeek, M::MonthOnly, true, D(2025, 12, 31), true,
         D(2025, 12, 31), D(2026, 1, 11)},
        {"next week alone", C::NextWeek, M::MonthOnly, false, D(2025, 12, 31), true, D(2026, 1, 5),
         D(2026, 1, 11)},
        {"next week alone on the last day of a week", C::NextWeek, M::MonthOnly, false, D(2025, 12, 28),
         true, D(2025, 12, 29), D(2026, 1, 4)},
        {"this month", C::ThisMonth, M::MonthOnly, true, D(2025, 12, 28), true, D(2025, 12, 1),
         D(2025, 12, 31)},
        {"this month, months with signs available", C::ThisMonth, M::Month, true, D(2024, 2, 10), true,
         D(2024, 2, 1), D(2024, 2, 29)},
        {"next month across the year end", C::NextMonth, M::MonthOnly, false, D(2025, 12, 28), true,
         D(2026, 1, 1), D(2026, 1, 31)},
        {"next month with the rest", C::NextMonth, M::Month, true, D(2025, 12, 28), true, D(2025, 12, 28),
         D(2026, 1, 31)},
        {"31 January, leap February", C::NextMonth, M::MonthOnly, false, D(2024, 1, 31), true,
         D(2024, 2, 1), D(2024, 2, 29)},
    };
    const TZodiacDefinition months = Months();
    for (const RangeCase &c : cases)
        check(c, months);
}

TEST(GetPrintRange, SignsSpanningTwoMonthsAndTheYearEnd)
{
    // Fixed Capricorn runs 22 December to 19 January, Aquarius 20 January to
    // 18 February.
    const RangeCase cases[] = {
        {"this sign before the year end", C::ThisMonth, M::Sign, true, D(2025, 12, 28), true,
         D(2025, 12, 22), D(2026, 1, 19)},
        {"this sign after the year end", C::ThisMonth, M::Sign, true, D(2026, 1, 5), true, D(2025, 12, 22),
         D(2026, 1, 19)},
        {"this sign inside a year", C::ThisMonth, M::Sign, true, D(2026, 2, 1), true, D(2026, 1, 20),
         D(2026, 2, 18)},
        {"next sign from before the year end", C::NextMonth, M::Sign, false, D(2025, 12, 28), true,
         D(2026, 1, 20), D(2026, 2, 18)},
        {"next sign from after the year end", C::NextMonth, M::Sign, false, D(2026, 1, 5), true,
         D(2026, 1, 20), D(2026, 2, 18)},
        {"next sign with the rest", C::NextMonth, M::Sign, true, D(2026, 1, 5), true, D(2026, 1, 5),
         D(2026, 2, 18)},
        {"next sign is Capricorn", C::NextMonth, M::Sign, false, D(2025, 12, 1), true, D(2025, 12, 22),
         D(2026, 1, 19)},
    };
    const TZodiacDefinition tropical = Tropical();
    for (const RangeCase &c : cases)
        check(c, tropical);
}

// Unlike the fixed table, the Computed definition works out sign periods per zodiac year, so 5
// January 2026 falls in the Capricorn of zodiac year 2025, not 2026.
TEST(GetPrintRange, ComputedSignsBelongToTheZodiacYear)
{
    // Early January is in Capricorn of the zodiac year before.
    const TZodiacDefinition def = Computed();
    const TPeriod capricorn = SignPeriod(2025, 9);
    const TPeriod aquarius = SignPeriod(2025, 10);
    // Guards the premise: if this Capricorn did not begin before 2026, the checks for 5 January
    // would not cross the year end.
    ASSERT_LT(capricorn.first, D(2026, 1, 1));

    TPrintRangeOptions o;
    o.mode = M::Sign;
    o.choice = C::ThisMonth;
    EXPECT_EQ(GetPrintRange(o, D(2026, 1, 5), true, def), capricorn);
    EXPECT_EQ(GetPrintRange(o, D(2025, 12, 28), true, def), capricorn);
    o.choice = C::NextMonth;
    // Without the rest, the next sign starts on its own first day instead of today.
    o.restOfMonth = false;
    EXPECT_EQ(GetPrintRange(o, D(2026, 1, 5), true, def), aquarius);
    EXPECT_EQ(GetPrintRange(o, D(2025, 12, 28), true, def), aquarius);
}

// Times on the pickers are dropped: 14:30 on 1 March and 08:00 on 9 March give 1 to 9 March, and
// today, a year later, plays no part.
TEST(GetPrintRange, CustomTakesThePickersWholeDays)
{
    TPrintRangeOptions o;
    o.choice = C::Custom;
    o.customStart = D(2025, 3, 1, 14, 30);
    o.customEnd = D(2025, 3, 9, 8, 0);
    const TPeriod p = GetPrintRange(o, D(2026, 1, 1), true, Months());
    EXPECT_EQ(p, (TPeriod{D(2025, 3, 1), D(2025, 3, 9)}));
}

// Only Month and Sign toggle into each other. MonthOnly has no sign to switch to, so it stays put,
// its toggle is disabled and its hint is empty.
TEST(PrintRangeMode, ToggleAndCaptions)
{
    EXPECT_EQ(InitialPrintRangeMode(true), M::Sign);
    EXPECT_EQ(InitialPrintRangeMode(false), M::MonthOnly);
    EXPECT_EQ(ToggledPrintRangeMode(M::MonthOnly), M::MonthOnly);
    EXPECT_EQ(ToggledPrintRangeMode(M::Month), M::Sign);
    EXPECT_EQ(ToggledPrintRangeMode(M::Sign), M::Month);

    const TPrintRangeTexts months = PrintRangeTexts(M::MonthOnly);
    EXPECT_FALSE(months.toggleEnabled);
    EXPECT_TRUE(months.toggleHint.isEmpty());
    EXPECT_EQ(months.thisMonth, "This month");
    EXPECT_EQ(PrintRangeTexts(M::Month).toggleHint, "Toggle:  Month to Sign");
    const TPrintRangeTexts signs = PrintRangeTexts(M::Sign);
    EXPECT_TRUE(signs.toggleEnabled);
    EXPECT_EQ(signs.toggleHint, "Toggle:  Sign to Month");
    EXPECT_EQ(signs.thisMonth, "This sign");
    EXPECT_EQ(signs.nextMonth, "Next sign");
    EXPECT_EQ(signs.restOfMonth, "including the rest of this sign");
}

} // namespace
