#include "core/recurrence/recurrencedates.h"
#include "support/dates.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Recurrence;

namespace {

std::vector<TDateTime> days(std::initializer_list<TDateTime> values)
{
    std::vector<TDateTime> out;
    for (TDateTime v : values)
        out.push_back(DateOf(v));
    return out;
}

TRepeatRule rule(int type, int subtype, int p1, int p2, int p3, int endOcc, TDateTime start,
                 TDateTime end)
{
    TRepeatRule r;
    r.id = 1;
    r.noteId = 1;
    r.recType = type;
    r.recSubtype = subtype;
    r.recParam1 = p1;
    r.recParam2 = p2;
    r.recParam3 = p3;
    r.endOccurences = endOcc;
    r.startDateTime = start;
    r.endDateTime = end;
    return r;
}

} // namespace

TEST(DayOfMonthByOrdinal, Table)
{
    struct Case { int month, year, ordinal, kind, expected; };
    // January 2010 begins on a Friday; February 2010 ends on a Sunday.
    const Case cases[] = {
        {1, 2010, 0, AnyDay, 1},       {1, 2010, 3, AnyDay, 4},       {2, 2010, 4, AnyDay, 28},
        {2, 2008, 4, AnyDay, 29},      {1, 2010, 0, Weekday, 1},      {1, 2010, 1, Weekday, 4},
        {1, 2010, 4, Weekday, 29},     {2, 2010, 4, Weekday, 26},     {1, 2010, 0, WeekendDay, 2},
        {1, 2010, 1, WeekendDay, 3},   {1, 2010, 4, WeekendDay, 31},  {1, 2010, 0, 3, 3},
        {1, 2010, 0, 8, 1},            {1, 2010, 4, 8, 29},           {1, 2010, 3, 9, 23},
        {3, 2010, 1, 4, 8},            {1, 2010, 7, AnyDay, 1},       {1, 2010, -1, 8, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DayOfMonthByOrdinal(c.month, c.year, c.ordinal, c.kind), c.expected)
            << c.month << "/" << c.year << " ordinal " << c.ordinal << " kind " << c.kind;
}

TEST(NextDateGenerators, Table)
{
    struct Case { const char *what; TDateTime got, expected; };
    const Case cases[] = {
        {"month day later in same month", NextMonthDay(D(2010, 1, 5, 9), 20, 1), D(2010, 1, 20, 9)},
        {"month day steps N months", NextMonthDay(D(2010, 1, 20, 9), 20, 3), D(2010, 4, 20, 9)},
        {"day 31 skips short months", NextMonthDay(D(2010, 1, 31, 9), 31, 1), D(2010, 3, 31, 9)},
        {"day 31 every 2 months", NextMonthDay(D(2010, 1, 31), 31, 2), D(2010, 3, 31)},
        {"day 30 from February", NextMonthDay(D(2010, 2, 10, 7), 30, 1), D(2010, 3, 30, 7)},
        {"day 30 from February, every 2", NextMonthDay(D(2010, 2, 10), 30, 2), D(2010, 4, 30)},
        {"month day carries into the year", NextMonthDay(D(2010, 12, 15), 15, 1), D(2011, 1, 15)},
        {"month day, N of 0 ends", NextMonthDay(D(2010, 1, 1), 15, 0), 0},
        {"last Friday, same month", NextMonthOrdinal(D(2010, 1, 1, 8), 4, 8, 1), D(2010, 1, 29, 8)},
        {"last Friday, next", NextMonthOrdinal(D(2010, 1, 29, 8), 4, 8, 1), D(2010, 2, 26, 8)},
        {"second Monday every 3", NextMonthOrdinal(D(2010, 1, 20), 1, 4, 3), D(2010, 4, 12)},
        {"yearly later same year", NextYearDay(D(2010, 1, 1, 6), 2, 15), D(2010, 3, 15, 6)},
        {"yearly next year", NextYearDay(D(2010, 3, 15, 6), 2, 15), D(2011, 3, 15, 6)},
        {"29 February waits for leap year", NextYearDay(D(2008, 2, 29), 1, 29), D(2012, 2, 29)},
        {"29 February from a common year", NextYearDay(D(2009, 1, 10), 1, 29), D(2012, 2, 29)},
        {"30 February never", NextYearDay(D(2010, 1, 1), 1, 30), 0},
        {"31 April never", NextYearDay(D(2010, 1, 1), 3, 31), 0},
        {"yearly bad month", NextYearDay(D(2010, 1, 1), 12, 1), 0},
        {"second weekend day of March", NextYearOrdinal(D(2010, 1, 1, 9), 1, 2, 2), D(2010, 3, 7, 9)},
        {"ordinal yearly, next year", NextYearOrdinal(D(2010, 3, 7, 9), 1, 2, 2), D(2011, 3, 6, 9)},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.got, c.expected) << c.what;
}

// The occurrence days of the rules a user writes most, with the end each rule
// is given afterwards.
TEST(ExpandRuleDates, Examples)
{
    struct Case {
        const char *what;
        TRepeatRule rule;
        TDateTime entryEnd; // entry start is the rule start
        std::vector<TDateTime> expected;
        std::optional<TDateTime> writeBack;
    };
    const TDateTime mar1 = D(2010, 3, 1, 10);
    std::vector<TDateTime> daily32;
    for (int i = 0; i < 32; ++i)
        daily32.push_back(DateOf(mar1) + i);
    const Case cases[] = {
        {"every 2 days, end after 3", rule(Daily, EveryNDays, 2, 0, 0, 3, mar1, mar1 + 0.1), mar1 + 0.1,
         days({D(2010, 3, 1), D(2010, 3, 3), D(2010, 3, 5), D(2010, 3, 7)}), D(2010, 3, 7, 10)},
        {"every day, no end", rule(Daily, EveryNDays, 1, 0, 0, NoEnd, mar1, mar1 + 0.1), mar1 + 0.1,
         daily32, 0.0},
        {"weekdays from a Friday", rule(Daily, EveryWeekday, 0, 0, 0, 2, D(2010, 3, 5, 9), D(2010, 3, 5, 10)),
         D(2010, 3, 5, 10), days({D(2010, 3, 5), D(2010, 3, 8), D(2010, 3, 9)}), D(2010, 3, 9, 9)},
        {"weekend days from a Friday", rule(Daily, EveryWeekendDay, 0, 0, 0, 3, D(2010, 3, 5, 9), D(2010, 3, 5, 10)),
         D(2010, 3, 5, 10), days({D(2010, 3, 5), D(2010, 3, 6), D(2010, 3, 7), D(2010, 3, 13)}),
         D(2010, 3, 13, 9)},
        {"Monday and Thursday weekly", rule(Weekly, 0, 1, MondayBit | ThursdayBit, 0, 3, mar1, mar1 + 0.1),
         mar1 + 0.1, days({D(2010, 3, 1), D(2010, 3, 8), D(2010, 3, 11), D(2010, 3, 15)}), D(2010, 3, 15, 10)},
        {"every 2 weeks on Monday and Thursday", rule(Weekly, 0, 2, 18, 0, 3, mar1, mar1 + 0.1), mar1 + 0.1,
         days({D(2010, 3, 1), D(2010, 3, 15), D(2010, 3, 18), D(2010, 3, 29)}), D(2010, 3, 29, 10)},
        {"day 31 monthly", rule(Monthly, ByDay, 31, 1, 0, 2, D(2010, 1, 31, 9), D(2010, 1, 31, 10)),
         D(2010, 1, 31, 10), days({D(2010, 1, 31), D(2010, 3, 31), D(2010, 5, 31)}), D(2010, 5, 31, 9)},
        {"last Friday monthly", rule(Monthly, ByOrdinal, 4, 8, 1, 1, D(2010, 1, 1, 9), D(2010, 1, 1, 10)),
         D(2010, 1, 1, 10), days({D(2010, 1, 1), D(2010, 1, 29)}), D(2010, 1, 29, 9)},
        {"29 February yearly", rule(Yearly, ByDay, 1, 29, 0, 1, D(2008, 2, 29, 9), D(2008, 2, 29, 10)),
         D(2008, 2, 29, 10), days({D(2008, 2, 29), D(2012, 2, 29)}), D(2012, 2, 29, 9)},
        {"30 February yearly gives the start only", rule(Yearly, ByDay, 1, 30, 0, 3, D(2008, 2, 1), D(2008, 2, 1)),
         D(2008, 2, 1), days({D(2008, 2, 1)}), D(2008, 2, 1)},
        {"end by 10 March, daily at 08:00", rule(Daily, EveryNDays, 1, 0, 0, EndByDate, D(2010, 3, 1, 8), D(2010, 3, 10)),
         D(2010, 3, 1, 9),
         days({D(2010, 3, 1), D(2010, 3, 2), D(2010, 3, 3), D(2010, 3, 4), D(2010, 3, 5), D(2010, 3, 6),
               D(2010, 3, 7), D(2010, 3, 8), D(2010, 3, 9)}),
         std::nullopt},
        {"end by, weekly at 08:00 stops before the end date",
         rule(Weekly, 0, 1, MondayBit | WednesdayBit, 0, EndByDate, D(2010, 3, 1, 8), D(2010, 3, 10)),
         D(2010, 3, 1, 9), days({D(2010, 3, 1), D(2010, 3, 8)}), std::nullopt},
        {"end by, weekly at midnight examines the end date",
         rule(Weekly, 0, 1, MondayBit | WednesdayBit, 0, EndByDate, D(2010, 3, 1), D(2010, 3, 10)),
         D(2010, 3, 1, 1), days({D(2010, 3, 1), D(2010, 3, 8), D(2010, 3, 10)}), std::nullopt},
        {"end by before the first weekly week", rule(Weekly, 0, 2, MondayBit, 0, EndByDate, mar1, D(2010, 3, 5)),
         mar1, days({D(2010, 3, 1)}), std::nullopt},
        {"unknown daily subtype", rule(Daily, 2, 1, 0, 0, 5, mar1, mar1), mar1, days({mar1}), DateOf(mar1) + 10.0 / 24},
        {"weekly without days", rule(Weekly, 0, 1, 0, 0, NoEnd, mar1, mar1), mar1, days({mar1}), 0.0},
        {"every 0 days with an end date", rule(Daily, EveryNDays, 0, 0, 0, EndByDate, mar1, D(2010, 4, 1)), mar1,
         days({mar1}), std::nullopt},
    };
    for (const Case &c : cases) {
        TRepeatDatesTableItem item(1);
        std::vector<TDateTime> entryDays;
        const auto end = ExpandRuleDates(c.rule, c.rule.startDateTime, c.entryEnd, entryDays, item);
        EXPECT_EQ(entryDays, c.expected) << c.what;
        std::vector<TDateTime> itemDays;
        for (const TRepeatDay &d : item.days()) {
            EXPECT_TRUE(d.original) << c.what;
            itemDays.push_back(d.day);
        }
        EXPECT_EQ(itemDays, c.expected) << c.what;
        ASSERT_EQ(end.has_value(), c.writeBack.has_value()) << c.what;
        if (end) {
            EXPECT_DOUBLE_EQ(*end, *c.writeBack) << c.what;
        }
    }
}

TEST(ExpandRuleDates, MultiDayOccurrencesAddContinuationDays)
{
    // Monday 09:00 to Tuesday 11:00, weekly on Monday, end after 2.
    const TDateTime start = D(2010, 3, 1, 9);
    const TRepeatRule r = rule(Weekly, 0, 1, MondayBit, 0, 2, start, D(2010, 3, 2, 11));
    TRepeatDatesTableItem item(1);
    std::vector<TDateTime> entryDays;
    ExpandRuleDates(r, start, D(2010, 3, 2, 11), entryDays, item);
    EXPECT_EQ(entryDays, days({D(2010, 3, 1), D(2010, 3, 8), D(2010, 3, 15)}));
    const std::vector<TRepeatDay> expected = {
        {D(2010, 3, 1), true},  {D(2010, 3, 2), false}, {D(2010, 3, 8), true},
        {D(2010, 3, 9), false}, {D(2010, 3, 15), true}, {D(2010, 3, 16), false},
    };
    EXPECT_EQ(item.days(), expected);

    // Three-day occurrences every two days overlap; a day is entered once and
    // keeps the flag it got first.
    TRepeatDatesTableItem overlap(2);
    std::vector<TDateTime> overlapDays;
    ExpandRuleDates(rule(Daily, EveryNDays, 2, 0, 0, 1, start, start), start, D(2010, 3, 3, 9),
                    overlapDays, overlap);
    const std::vector<TRepeatDay> expectedOverlap = {
        {D(2010, 3, 1), true}, {D(2010, 3, 2), false}, {D(2010, 3, 3), false}, {D(2010, 3, 4), false},
        {D(2010, 3, 5), false},
    };
    EXPECT_EQ(overlap.days(), expectedOverlap);
    EXPECT_EQ(overlapDays, days({D(2010, 3, 1), D(2010, 3, 3)}));
}

TEST(ExpandRuleDates, RuleReachingTheLastYearStops)
{
    TRepeatDatesTableItem item(1);
    std::vector<TDateTime> entryDays;
    const TDateTime start = D(9999, 12, 30, 10);
    ExpandRuleDates(rule(Daily, EveryNDays, 1, 0, 0, NoEnd, start, start), start, start, entryDays, item);
    EXPECT_EQ(entryDays, days({D(9999, 12, 30), D(9999, 12, 31)}));
}
