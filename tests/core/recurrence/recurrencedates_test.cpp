/*
 * Tests the recurrence date helpers and TRuleSeries, which turns a stored repeat rule into the
 * days its occurrences start on. Small helpers turn date-times into the series' Day values and
 * fill a TRepeatRule field by field. The tests first check the ordinal and next-date generators
 * against fixed tables. They then check each TRuleSeries query (Starts, StartsOn, Covers,
 * LastStart, LastStartBefore, EndWriteBack) three ways: against hand-traced examples, against
 * stepping from the start with the generators, and against a plain series with its excluded days
 * filtered out.
 */
#include "core/recurrence/recurrencedates.h"
#include "core/recurrence/ruleseries.h"
#include "support/dates.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

using namespace Recurrence;

namespace {

using Day = TRuleSeries::Day;

// Drops the time of day through DateOf, so 10:00 on a date and midnight on it give the same Day.
Day day(TDateTime v)
{
    return static_cast<Day>(DateOf(v));
}

// Keeps the given order without sorting, so expected lists must be written in ascending order to
// match what Starts returns.
std::vector<Day> days(std::initializer_list<TDateTime> values)
{
    std::vector<Day> out;
    for (TDateTime v : values)
        out.push_back(day(v));
    return out;
}

// Every start of a series up to the last day there is.
std::vector<Day> allStarts(const TRuleSeries &s)
{
    // The end bound of Starts is exclusive, so one day past 31 December 9999 is passed to take
    // that last day in.
    return s.Starts(s.firstDay(), day(D(9999, 12, 31)) + 1);
}

// Parameters are stored raw with no checking, so tests can build rules no editor would write;
// endOcc holds either a count or one of the EndByDate and NoEnd values used below.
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

// Ordinal 0 is the first match and 4 is the last, as the 28 and 29 February rows show. The last
// two rows use ordinals 7 and -1, which are out of range, and both give day 1, the first matching
// day.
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
    // The message streams every input so a failing row can be told apart from the others.
    for (const Case &c : cases)
        EXPECT_EQ(DayOfMonthByOrdinal(c.month, c.year, c.ordinal, c.kind), c.expected)
            << c.month << "/" << c.year << " ordinal " << c.ordinal << " kind " << c.kind;
}

// Each generator takes the current occurrence and returns the next strictly later one, keeping its
// time of day; 0 means there is no next date. Months passed to the yearly generators count from
// zero, so 2 is March and 12 is rejected. Day 31 monthly from 31 January skips February and lands
// on 31 March, and 29 February waits from 2008 to 2012.
TEST(NextDateGenerators, Table)
{
    // Each got value is computed when the array is built, so every generator call runs before any
    // check.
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
    // TDateTime values are compared as doubles, within a few units in the last place; an expected
    // 0 means no next date.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.got, c.expected) << c.what;
}

// The occurrence days of the rules a user writes most, with the end each rule
// is given afterwards. "End after" N gives N occurrences, the start included.
TEST(RuleSeries, Examples)
{
    // span is the occurrence length in days handed to TRuleSeries. writeBack is what EndWriteBack
    // must return; in these rows it is absent for every end-by rule and 0.0 for the weekly rule
    // without days.
    struct Case {
        const char *what;
        TRepeatRule rule;
        int span;
        std::vector<Day> expected;
        std::optional<TDateTime> writeBack;
    };
    // 1 March 2010 is a Monday; the cases add 0.1 day to it as the end time, which moves no day.
    const TDateTime mar1 = D(2010, 3, 1, 10);
    // Weekly rules skip the rest of the start's week: Monday and Thursday from Monday 1 March give
    // 8 and 11 March, not 4 March. The end-by rows end at midnight on 10 March, so a start at
    // 08:00 on the 10th falls after the end and is dropped, while a start at midnight equals it
    // and is kept. For the two-day rule the write-back is the last start, 8 March, plus the
    // one-day length, giving 9 March at 10:00.
    const Case cases[] = {
        {"every 2 days, end after 3", rule(Daily, EveryNDays, 2, 0, 0, 3, mar1, mar1 + 0.1), 1,
         days({D(2010, 3, 1), D(2010, 3, 3), D(2010, 3, 5)}), D(2010, 3, 5, 10)},
        {"weekdays from a Friday, end after 3", rule(Daily, EveryWeekday, 0, 0, 0, 3, D(2010, 3, 5, 9), D(2010, 3, 5, 10)),
         1, days({D(2010, 3, 5), D(2010, 3, 8), D(2010, 3, 9)}), D(2010, 3, 9, 9)},
        {"weekend days from a Friday", rule(Daily, EveryWeekendDay, 0, 0, 0, 4, D(2010, 3, 5, 9), D(2010, 3, 5, 10)),
         1, days({D(2010, 3, 5), D(2010, 3, 6), D(2010, 3, 7), D(2010, 3, 13)}), D(2010, 3, 13, 9)},
        {"Monday and Thursday weekly", rule(Weekly, 0, 1, MondayBit | ThursdayBit, 0, 4, mar1, mar1 + 0.1), 1,
         days({D(2010, 3, 1), D(2010, 3, 8), D(2010, 3, 11), D(2010, 3, 15)}), D(2010, 3, 15, 10)},
        {"every 2 weeks on Monday and Thursday", rule(Weekly, 0, 2, 18, 0, 4, mar1, mar1 + 0.1), 1,
         days({D(2010, 3, 1), D(2010, 3, 15), D(2010, 3, 18), D(2010, 3, 29)}), D(2010, 3, 29, 10)},
        {"day 31 monthly", rule(Monthly, ByDay, 31, 1, 0, 3, D(2010, 1, 31, 9), D(2010, 1, 31, 10)), 1,
         days({D(2010, 1, 31), D(2010, 3, 31), D(2010, 5, 31)}), D(2010, 5, 31, 9)},
        {"last Friday monthly", rule(Monthly, ByOrdinal, 4, 8, 1, 2, D(2010, 1, 1, 9), D(2010, 1, 1, 10)), 1,
         days({D(2010, 1, 1), D(2010, 1, 29)}), D(2010, 1, 29, 9)},
        {"29 February yearly", rule(Yearly, ByDay, 1, 29, 0, 2, D(2008, 2, 29, 9), D(2008, 2, 29, 10)), 1,
         days({D(2008, 2, 29), D(2012, 2, 29)}), D(2012, 2, 29, 9)},
        {"30 February yearly gives the start only", rule(Yearly, ByDay, 1, 30, 0, 3, D(2008, 2, 1), D(2008, 2, 1)), 1,
         days({D(2008, 2, 1)}), D(2008, 2, 1)},
        {"end after 1 is the start alone", rule(Daily, EveryNDays, 1, 0, 0, 1, mar1, mar1), 1, days({mar1}), mar1},
        {"end by 10 March, daily at 08:00", rule(Daily, EveryNDays, 1, 0, 0, EndByDate, D(2010, 3, 1, 8), D(2010, 3, 10)),
         1,
         days({D(2010, 3, 1), D(2010, 3, 2), D(2010, 3, 3), D(2010, 3, 4), D(2010, 3, 5), D(2010, 3, 6),
               D(2010, 3, 7), D(2010, 3, 8), D(2010, 3, 9)}),
         std::nullopt},
        {"end by, weekly at 08:00 stops before the end date",
         rule(Weekly, 0, 1, MondayBit | WednesdayBit, 0, EndByDate, D(2010, 3, 1, 8), D(2010, 3, 10)), 1,
         days({D(2010, 3, 1), D(2010, 3, 8)}), std::nullopt},
        {"end by, weekly at midnight takes the end date",
         rule(Weekly, 0, 1, MondayBit | WednesdayBit, 0, EndByDate, D(2010, 3, 1), D(2010, 3, 10)), 1,
         days({D(2010, 3, 1), D(2010, 3, 8), D(2010, 3, 10)}), std::nullopt},
        // The jump to the next examined week never passes the end.
        {"every 2 weeks on Sunday, end by 29 March",
         rule(Weekly, 0, 2, SundayBit, 0, EndByDate, D(2010, 3, 7), D(2010, 3, 29)), 1,
         days({D(2010, 3, 7), D(2010, 3, 21)}), std::nullopt},
        {"every 3 weeks at 09:00, end by a Monday",
         rule(Weekly, 0, 3, SundayBit | SaturdayBit, 0, EndByDate, D(2010, 3, 6, 9), D(2010, 4, 5)), 1,
         days({D(2010, 3, 6), D(2010, 3, 21), D(2010, 3, 27)}), std::nullopt},
        {"end by before the first weekly week", rule(Weekly, 0, 2, MondayBit, 0, EndByDate, mar1, D(2010, 3, 5)), 1,
         days({D(2010, 3, 1)}), std::nullopt},
        {"unknown daily subtype", rule(Daily, 2, 1, 0, 0, 5, mar1, mar1), 1, days({mar1}), DateOf(mar1) + 10.0 / 24},
        {"weekly without days", rule(Weekly, 0, 1, 0, 0, NoEnd, mar1, mar1), 1, days({mar1}), 0.0},
        {"every 0 days with an end date", rule(Daily, EveryNDays, 0, 0, 0, EndByDate, mar1, D(2010, 4, 1)), 1,
         days({mar1}), std::nullopt},
        {"two-day occurrences: the end covers the last one's second day",
         rule(Weekly, 0, 1, MondayBit, 0, 2, mar1, mar1 + 1), 2, days({D(2010, 3, 1), D(2010, 3, 8)}),
         D(2010, 3, 9, 10)},
    };
    // The ASSERT on the write-back's presence returns from the whole test, so it guards the
    // dereference on every later case too.
    for (const Case &c : cases) {
        const TRuleSeries series(c.rule, c.span);
        EXPECT_EQ(allStarts(series), c.expected) << c.what;
        const auto end = series.EndWriteBack();
        ASSERT_EQ(end.has_value(), c.writeBack.has_value()) << c.what;
        if (end) {
            EXPECT_DOUBLE_EQ(*end, *c.writeBack) << c.what;
        }
    }
}

// Every kind of rule: without end it still occurs decades on, "End after" N
// gives N dates, and an end-by date is never passed.
TEST(RuleSeries, EveryKindWithEveryEnd)
{
    // decadesLater is a day, about fifty years on, on which the endless series must still start.
    struct Kind { const char *what; int type, subtype, p1, p2, p3; TDateTime start; TDateTime decadesLater; };
    const TDateTime mon = D(2010, 3, 1, 9); // a Monday
    const Kind kinds[] = {
        {"daily", Daily, EveryNDays, 1, 0, 0, mon, D(2061, 6, 15)},
        {"every 3 days", Daily, EveryNDays, 3, 0, 0, mon, D(2061, 6, 16)},
        {"weekdays", Daily, EveryWeekday, 0, 0, 0, mon, D(2061, 6, 15)},     // a Wednesday
        {"weekend days", Daily, EveryWeekendDay, 0, 0, 0, mon, D(2061, 6, 18)},
        {"every 2 weeks on Tuesday and Friday", Weekly, 0, 2, TuesdayBit | FridayBit, 0, mon, D(2061, 6, 17)},
        {"day 31 monthly", Monthly, ByDay, 31, 1, 0, D(2010, 1, 31, 9), D(2061, 5, 31)},
        {"last Friday monthly", Monthly, ByOrdinal, 4, 8, 1, D(2010, 1, 29, 9), D(2061, 6, 24)},
        {"29 February yearly", Yearly, ByDay, 1, 29, 0, D(2008, 2, 29, 9), D(2060, 2, 29)},
        {"second weekend day of March yearly", Yearly, ByOrdinal, 1, 2, 2, D(2010, 3, 7, 9), D(2061, 3, 6)},
    };
    for (const Kind &k : kinds) {
        // The start and end are the same instant, so the rule describes one-day occurrences with
        // no end.
        const TRuleSeries endless(rule(k.type, k.subtype, k.p1, k.p2, k.p3, NoEnd, k.start, k.start), 1);
        EXPECT_TRUE(endless.StartsOn(day(k.decadesLater))) << k.what;
        // The window runs 42 days around the target. The target must appear in it, so Starts
        // agrees with StartsOn far from the start.
        const auto page = endless.Starts(day(k.decadesLater) - 20, day(k.decadesLater) + 22);
        EXPECT_NE(std::find(page.begin(), page.end(), day(k.decadesLater)), page.end()) << k.what;
        // A series without an end reports no last start.
        EXPECT_FALSE(endless.LastStart().has_value()) << k.what;

        for (int n : {1, 2, 7, 40}) {
            // Each count is built with the same parameters as the endless series, so the two can
            // be compared date for date.
            const TRuleSeries counted(rule(k.type, k.subtype, k.p1, k.p2, k.p3, n, k.start, k.start), 1);
            const auto starts = allStarts(counted);
            // N counts the start itself, so "end after 1" yields just the start.
            EXPECT_EQ(starts.size(), static_cast<size_t>(n)) << k.what << " end after " << n;
            // The same dates as the series without end.
            EXPECT_EQ(starts, endless.Starts(counted.firstDay(), starts.back() + 1)) << k.what << " " << n;
        }

        for (int weeks : {1, 5, 53, 300}) {
            // The end-by instant is midnight, 7 × weeks + 3 days after the start's day. For weeks
            // = 1 from Monday 1 March 2010 that is Thursday 11 March. Every start here is at
            // 09:00, so a start on the end-by day itself would fall after the end, which is why
            // the check is strictly less.
            const TDateTime endBy = DateOf(k.start) + 7 * weeks + 3;
            const TRuleSeries bounded(rule(k.type, k.subtype, k.p1, k.p2, k.p3, EndByDate, k.start, endBy), 1);
            const auto starts = allStarts(bounded);
            // An empty list would make back() invalid; the ASSERT ends the test before that.
            ASSERT_FALSE(starts.empty()) << k.what;
            EXPECT_LT(starts.back(), day(endBy)) << k.what << " end by " << weeks << " weeks";
            // The bounded series must equal the endless one over the same range, with the end-by
            // day excluded.
            EXPECT_EQ(starts, endless.Starts(bounded.firstDay(), day(endBy))) << k.what << " " << weeks;
        }
    }
}

// The series answers any range with a jump; stepping from the start one date
// at a time with the generators must give the same dates, wherever the range
// begins, and the latest start before any day.
TEST(RuleSeries, RangesAgreeWithSteppingFromTheStart)
{
    struct Kind { int type, subtype, p1, p2, p3; TDateTime start; };
    const Kind kinds[] = {
        {Daily, EveryNDays, 5, 0, 0, D(2009, 12, 30, 23, 30)},
        {Daily, EveryWeekday, 0, 0, 0, D(2010, 3, 6, 7)},
        {Daily, EveryWeekendDay, 0, 0, 0, D(2010, 3, 3)},
        {Weekly, 0, 3, MondayBit | SaturdayBit | SundayBit, 0, D(2010, 3, 3, 12)},
        {Weekly, 0, 1, AllWeekdayBits, 0, D(2010, 3, 3)},
        {Monthly, ByDay, 30, 1, 0, D(2010, 1, 31, 8)},
        {Monthly, ByDay, 29, 12, 0, D(2007, 2, 10)},
        {Monthly, ByDay, 15, 7, 0, D(2010, 3, 20)},
        {Monthly, ByOrdinal, 1, 1, 2, D(2010, 3, 20, 18)},
        {Monthly, ByOrdinal, 4, 2, 5, D(2010, 3, 1)},
        {Yearly, ByDay, 1, 29, 0, D(1895, 1, 1)},
        {Yearly, ByDay, 11, 25, 0, D(2010, 12, 26)},
        {Yearly, ByOrdinal, 0, 9, 8, D(2010, 3, 1)},
    };
    // For each kind, 120 dates are built by hand stepping and compared with what the series
    // answers directly.
    for (const Kind &k : kinds) {
        const TRepeatRule r = rule(k.type, k.subtype, k.p1, k.p2, k.p3, NoEnd, k.start, k.start);
        // The start counts as the first date even when the rule would not pick it, as for weekdays
        // starting on Saturday 6 March 2010.
        std::vector<Day> stepped{day(k.start)};
        TDateTime cur = k.start;
        // 120 dates span years for the monthly and yearly kinds, so each range query below crosses
        // several periods.
        while (stepped.size() < 120) {
            TDateTime next = 0;
            switch (k.type) {
            case Daily:
                // EveryNDays adds p1 days. The other daily subtypes add one day, then keep
                // stepping until the day's weekend status, DayOfWeek 6 or 7, matches the subtype.
                next = k.subtype == EveryNDays ? cur + k.p1 : cur + 1;
                while (k.subtype != EveryNDays && (DayOfWeek(next) >= 6) != (k.subtype == EveryWeekendDay))
                    next += 1;
                break;
            case Weekly: {
                // The walk: from the N-th week's Sunday, whole weeks N apart.
                next = stepped.size() == 1 ? k.start + 7.0 * k.p1 : cur + 1;
                if (stepped.size() == 1) {
                    while (DayOfWeek(next) != 7)
                        next -= 1;
                } else if (DayOfWeek(cur) == 6) {
                    next = cur + 7.0 * k.p1 - 6;
                }
                // Days whose bit is not in p2 are skipped, with the same Saturday jump, so p2
                // needs at least one bit set for this loop to end.
                while (!(k.p2 & WeekdayBit(next)))
                    next = DayOfWeek(next) == 6 ? next + 7.0 * k.p1 - 6 : next + 1;
                break;
            }
            case Monthly:
                // Monthly and yearly kinds step with the generators tested above, so the series
                // must agree with them.
                next = k.subtype == ByDay ? NextMonthDay(cur, k.p1, k.p2) : NextMonthOrdinal(cur, k.p1, k.p2, k.p3);
                break;
            default:
                next = k.subtype == ByDay ? NextYearDay(cur, k.p1, k.p2) : NextYearOrdinal(cur, k.p1, k.p2, k.p3);
                break;
            }
            // Requires strict progress. A generator returning 0 for no next date would fail here
            // and end the test.
            ASSERT_GT(next, cur);
            stepped.push_back(day(next));
            cur = next;
        }
        // A span of 3 makes each start cover its own day and the two days after.
        const TRuleSeries series(r, 3);
        const Day last = stepped.back();
        EXPECT_EQ(series.Starts(stepped.front(), last + 1), stepped) << k.type << "/" << k.subtype;
        // from starts three days before the first date and moves 17 days at a time, so the 45-day
        // windows overlap and begin at every phase of the rule.
        for (Day from = stepped.front() - 3; from <= last; from += 17) {
            std::vector<Day> expected;
            for (Day d : stepped)
                if (d >= from && d < from + 45)
                    expected.push_back(d);
            // Only windows that end within the stepped dates are compared, since nothing past the
            // 120th date was stepped.
            if (from + 45 <= last + 1) {
                EXPECT_EQ(series.Starts(from, from + 45), expected) << k.type << "/" << k.subtype << " from " << from;
            }
            // before stays empty when from is on or before the first date.
            std::optional<Day> before;
            for (Day d : stepped)
                if (d < from)
                    before = d;
            EXPECT_EQ(series.LastStartBefore(from), before) << k.type << "/" << k.subtype << " before " << from;
            const bool startsThere = std::find(stepped.begin(), stepped.end(), from) != stepped.end();
            EXPECT_EQ(series.StartsOn(from), startsThere) << from;
            // Covered means a start on that day or a start under 3 days earlier. For example, a
            // start on the 10th covers the 10th, 11th and 12th.
            EXPECT_EQ(series.Covers(from), startsThere || (before && from - *before < 3)) << from;
        }
    }
}

// Values no editor writes are read without hanging: a huge count counts as
// the largest one the editor allows; an interval, day or month out of range
// leaves the start alone.
TEST(RuleSeries, StoredValuesOutsideTheEditorsRange)
{
    const TDateTime start = D(2010, 3, 1, 9);
    // The count is clamped to MaxCount, and the 300-day span tests coverage at that clamped end.
    const TRuleSeries huge(rule(Daily, EveryNDays, 1, 0, 0, std::numeric_limits<int>::max(), start, start), 300);
    EXPECT_EQ(allStarts(huge).size(), static_cast<size_t>(TRuleSeries::MaxCount));
    // The last daily start is the start plus MaxCount − 1. Its 300-day occurrence covers 299 more
    // days, and the day after that is not covered.
    EXPECT_TRUE(huge.Covers(day(start) + TRuleSeries::MaxCount - 1 + 299));
    EXPECT_FALSE(huge.Covers(day(start) + TRuleSeries::MaxCount - 1 + 300));

    // Each rule here holds a value outside what the editor writes, among them a NaN start and a
    // start of 1e12.
    const TRepeatRule bad[] = {
        rule(Daily, EveryNDays, 0, 0, 0, NoEnd, start, start),
        rule(Daily, EveryNDays, -5, 0, 0, NoEnd, start, start),
        rule(Daily, EveryNDays, 100, 0, 0, NoEnd, start, start),
        rule(Weekly, 0, 1000, MondayBit, 0, NoEnd, start, start),
        rule(Monthly, ByDay, 0, 1, 0, NoEnd, start, start),
        rule(Monthly, ByDay, 15, 0, 0, NoEnd, start, start),
        rule(Monthly, ByOrdinal, 0, 0, 2147483647, NoEnd, start, start),
        rule(Yearly, ByDay, 12, 1, 0, NoEnd, start, start),
        rule(Yearly, ByDay, -1, 1, 0, NoEnd, start, start),
        rule(Yearly, ByOrdinal, 0, 0, 12, NoEnd, start, start),
        rule(7, 0, 1, 0, 0, NoEnd, start, start),
        rule(Daily, EveryNDays, 1, 0, 0, NoEnd, std::numeric_limits<double>::quiet_NaN(), start),
        rule(Daily, EveryNDays, 1, 0, 0, NoEnd, 1e12, start),
    };
    for (const TRepeatRule &r : bad) {
        const TRuleSeries series(r, 1);
        // None of them may repeat, and the full list may hold at most one start, whatever the
        // unreadable value is.
        EXPECT_FALSE(series.repeats()) << r.recType << " " << r.recParam1 << " " << r.recParam2 << " " << r.recParam3;
        EXPECT_LE(allStarts(series).size(), 1u);
    }

    // An ordinal or day kind out of range counts as the first / any day.
    const TRuleSeries ordinal(rule(Monthly, ByOrdinal, 9, 42, 1, 3, D(2010, 3, 5), D(2010, 3, 5)), 1);
    EXPECT_EQ(allStarts(ordinal), days({D(2010, 3, 5), D(2010, 4, 1), D(2010, 5, 1)}));
}

TEST(RuleSeries, TheLastYearEndsEverySeries)
{
    // Even without an end, the daily series stops at the last representable day, giving 30 and 31
    // December 9999.
    const TDateTime start = D(9999, 12, 30, 10);
    const TRuleSeries series(rule(Daily, EveryNDays, 1, 0, 0, NoEnd, start, start), 1);
    EXPECT_EQ(allStarts(series), days({D(9999, 12, 30), D(9999, 12, 31)}));
    // The yearly rule yields 9998 and 9999 and nothing later.
    const TRuleSeries yearly(rule(Yearly, ByDay, 0, 1, 0, NoEnd, D(9998, 1, 1), D(9998, 1, 1)), 1);
    EXPECT_EQ(allStarts(yearly), days({D(9998, 1, 1), D(9999, 1, 1)}));
}

// Days taken out of a series: every question answers as the plain series
// with those days struck out, the start included; "End after" N still counts
// them; days the rule never reaches change nothing.
TEST(RuleSeries, ExcludedDaysAreSkippedByEveryQuestion)
{
    // The excluded dates are date-times, converted to Day values before use; they may be unsorted
    // or repeated.
    struct Case
    {
        const char *name;
        TRepeatRule rule;
        int span;
        std::vector<TDateTime> excluded;
    };
    const TDateTime tue = D(2026, 1, 6, 18); // a Tuesday
    // 21 January 2026 is a Wednesday that the Tuesday rule never reaches. The counted daily rule
    // of 5 from 6 January runs 6 to 10 January; with the 10th excluded it ends on the 9th, while
    // its write-back stays with the plain series.
    const Case cases[] = {
        {"weekly, one Tuesday and a day it never reaches", rule(Weekly, 0, 1, TuesdayBit, 0, NoEnd, tue, tue), 1,
         {D(2026, 1, 20), D(2026, 1, 21)}},
        {"weekly, its own start and the next two", rule(Weekly, 0, 1, TuesdayBit, 0, NoEnd, tue, tue), 1,
         {D(2026, 1, 6), D(2026, 1, 13), D(2026, 1, 20)}},
        {"counted daily, its last day: one fewer, the count not moved", rule(Daily, EveryNDays, 1, 0, 0, 5, tue, tue),
         1, {D(2026, 1, 10)}},
        {"counted daily, every day", rule(Daily, EveryNDays, 1, 0, 0, 3, tue, tue), 1,
         {D(2026, 1, 6), D(2026, 1, 7), D(2026, 1, 8)}},
        {"three-day occurrences every week, one taken out", rule(Weekly, 0, 1, TuesdayBit, 0, NoEnd, tue, tue), 3,
         {D(2026, 1, 13)}},
        {"monthly, days in any order, repeated", rule(Monthly, ByDay, 6, 1, 0, NoEnd, tue, tue), 1,
         {D(2026, 4, 6), D(2026, 2, 6), D(2026, 4, 6)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The plain series, built without exclusions, is the reference the excluded series must
        // match once the excluded days are filtered out.
        const TRuleSeries plain(c.rule, c.span);
        std::vector<Day> excluded;
        for (TDateTime d : c.excluded)
            excluded.push_back(day(d));
        // The third constructor argument takes the excluded days exactly as listed, duplicates and
        // disorder included.
        const TRuleSeries series(c.rule, c.span, excluded);

        // The range starts five days early, so nothing before the start may appear, and runs 400
        // days to cover more than a year of the monthly case.
        const Day first = day(c.rule.startDateTime), last = first + 400;
        std::vector<Day> expected;
        for (Day d : plain.Starts(first - 5, last))
            if (std::find(excluded.begin(), excluded.end(), d) == excluded.end())
                expected.push_back(d);
        EXPECT_EQ(series.Starts(first - 5, last), expected);
        // Exclusions do not change the write-back, so a counted rule still ends on its N-th rule
        // date.
        EXPECT_EQ(series.EndWriteBack(), plain.EndWriteBack());
        // Only the counted rules have a last start. With exclusions it is the last remaining day,
        // or none when every day is excluded, as in the "every day" case.
        if (plain.LastStart()) {
            EXPECT_EQ(series.LastStart(), expected.empty() ? std::nullopt : std::optional<Day>(expected.back()));
        }
        // Every day from two days before the start through 119 days after is tried as a range
        // start.
        for (Day from = first - 2; from < first + 120; ++from) {
            // Any range start: the walk beside the excluded days begins in
            // the middle of them.
            std::vector<Day> inRange;
            std::optional<Day> before;
            for (Day d : expected) {
                if (d >= from && d < from + 30)
                    inRange.push_back(d);
                if (d < from)
                    before = d;
            }
            // An ASSERT is used here so that the first wrong range ends the test instead of
            // repeating for every later day.
            ASSERT_EQ(series.Starts(from, from + 30), inRange) << from;
            const bool startsThere = std::find(expected.begin(), expected.end(), from) != expected.end();
            EXPECT_EQ(series.StartsOn(from), startsThere) << from;
            // Excludes is true exactly for the listed days, including 21 January, which the rule
            // never reaches.
            EXPECT_EQ(series.Excludes(from), std::find(excluded.begin(), excluded.end(), from) != excluded.end());
            EXPECT_EQ(series.LastStartBefore(from), before) << from;
            // An excluded start covers nothing. In the three-day case, 13 January is excluded, so
            // for the 15th the latest earlier start is 6 January, nine days back, and the 15th is
            // not covered.
            EXPECT_EQ(series.Covers(from), startsThere || (before && from - *before < c.span)) << from;
        }
    }
}
