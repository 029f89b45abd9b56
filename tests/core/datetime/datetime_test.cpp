#include "core/datetime/datetime.h"
#include "qtprint.h"

#include <gtest/gtest.h>

TEST(DateTime, EncodeDecodeRoundTrip)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2008, 3, 1), 39508.0);
    const TDateTime v = EncodeDateTime(2008, 3, 1, 14, 30, 15, 250);
    EXPECT_EQ(DecodeDateTime(v), (DateTimeParts{2008, 3, 1, 14, 30, 15, 250}));
    // Before the epoch the fraction still counts from midnight.
    EXPECT_EQ(DecodeDateTime(-1.25), (DateTimeParts{1899, 12, 29, 6, 0, 0, 0}));
    // Rounding to the millisecond carries into the next day.
    EXPECT_EQ(DecodeDateTime(EncodeDate(2008, 2, 29) + 0.9999999999), (DateTimeParts{2008, 3, 1}));
}

TEST(DateTime, CalendarFacts)
{
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInMonth(2008, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_FALSE(IsValidDate(2007, 2, 29));
    EXPECT_FALSE(IsValidDate(0, 1, 1));
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 6); // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 12)), 6);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 25)), 1); // Monday, before the epoch
}

// Before the epoch a value's fraction counts forwards while its whole part
// counts backwards: sums, shifts and orderings must follow the calendar, on
// either side of 30 December 1899 and across it.
TEST(DateTime, ArithmeticOnEitherSideOfTheEpoch)
{
    struct Day { int y, m, d; };
    const Day days[] = {{1600, 3, 1}, {1815, 6, 18}, {1899, 12, 29}, {1899, 12, 30}, {1899, 12, 31}, {1900, 1, 1}};
    for (const Day &c : days) {
        SCOPED_TRACE(testing::Message() << c.y << '-' << c.m << '-' << c.d);
        const TDateTime date = EncodeDate(c.y, c.m, c.d);
        const TDateTime at1130 = CombineDateTime(date, EncodeTime(11, 30));
        EXPECT_EQ(DecodeDateTime(at1130), (DateTimeParts{c.y, c.m, c.d, 11, 30, 0, 0}));
        // The time of another value replaces the day's own.
        EXPECT_EQ(CombineDateTime(at1130, EncodeDateTime(2008, 1, 1, 20, 0)), EncodeDateTime(c.y, c.m, c.d, 20, 0));
        EXPECT_EQ(DecodeDateTime(ShiftDateTime(at1130, 1.0 / MsPerDay)), (DateTimeParts{c.y, c.m, c.d, 11, 30, 0, 1}));
        EXPECT_EQ(DecodeDateTime(ShiftDateTime(at1130, -1.0 / MsPerDay)),
                  (DateTimeParts{c.y, c.m, c.d, 11, 29, 59, 999}));
        EXPECT_EQ(DecodeDateTime(ShiftDateTime(at1130, 0.5)), (DateTimeParts{c.y, c.m, c.d, 23, 30, 0, 0}));
        // Whole days keep the time, also where the shift crosses the epoch.
        for (const double by : {-400.0, -1.0, 1.0, 3.0, 400.0}) {
            const TDateTime moved = ShiftDateTime(at1130, by);
            EXPECT_EQ(TimeOf(moved), EncodeTime(11, 30)) << by;
            EXPECT_EQ(DateOf(moved), date + by) << by;
            EXPECT_DOUBLE_EQ(DaysBetween(at1130, moved), by);
        }
        // Midnight less a millisecond is the evening before.
        const DateTimeParts before = DecodeDateTime(ShiftDateTime(date, -1.0 / MsPerDay));
        EXPECT_EQ(ToQDate(EncodeDate(before.year, before.month, before.day)).addDays(1), ToQDate(date));
        EXPECT_EQ(before.hour * 10000000 + before.minute * 100000 + before.second * 1000 + before.msec, 235959999);
        // Later within the day is later on the line.
        const TDateTime evening = CombineDateTime(date, EncodeTime(20, 0));
        EXPECT_LT(LinearDays(at1130), LinearDays(evening));
        EXPECT_DOUBLE_EQ(DaysBetween(at1130, evening), 8.5 / 24);
        EXPECT_LT(LinearDays(evening), LinearDays(date + 1));
    }
}

TEST(DateTime, DayNumber)
{
    EXPECT_EQ(DayNumber(0), 2415020);
    EXPECT_EQ(DayNumber(EncodeDate(2007, 1, 14)), 2454116);
    EXPECT_EQ(DayNumber(EncodeDateTime(2007, 1, 14, 23, 59)), 2454116);
}

TEST(DateTime, StoredTextWrite)
{
    EXPECT_EQ(DateTimeToStoredText(EncodeDateTime(2008, 3, 1, 14, 30)),
              QStringLiteral("2008-03-01 14:30:00.000"));
    EXPECT_EQ(DateTimeToStoredText(0), QStringLiteral("1899-12-30 00:00:00.000"));
    EXPECT_EQ(DateTimeToStoredText(EncodeDateTime(9, 1, 2, 3, 4, 5, 6)).size(), 23);
}

TEST(DateTime, StoredTextRead)
{
    struct Case { const char *text; TDateTime expected; };
    const Case cases[] = {
        {"2008-03-01 14:30:00.000", EncodeDateTime(2008, 3, 1, 14, 30)},
        {"2008/03/01T14-30-00,123", EncodeDateTime(2008, 3, 1, 14, 30, 0, 123)},
        {"2008-03-01", EncodeDate(2008, 3, 1)},
        {"2008-03-01 14:30", EncodeDateTime(2008, 3, 1, 14, 30)},
        {"2008-03-01 14:30:07", EncodeDateTime(2008, 3, 1, 14, 30, 7)},
        {"2008-03", 0},
        {"", 0},
        {"abcd-03-01 14:30:00.000", 0},
        {"2008-13-01 14:30:00.000", 0},
        {"2008-03-01 1x:30:00.000", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StoredTextToDateTime(QString::fromLatin1(c.text)), c.expected) << c.text;
    const TDateTime v = EncodeDateTime(1999, 12, 31, 23, 59, 59, 999);
    EXPECT_EQ(StoredTextToDateTime(DateTimeToStoredText(v)), v);
}

TEST(DateTime, StoredBooleans)
{
    EXPECT_EQ(BoolToStoredText(true), QStringLiteral("True"));
    EXPECT_EQ(BoolToStoredText(false), QStringLiteral("False"));
    struct Case { const char *text; bool boolean; bool visible; };
    const Case cases[] = {
        {"True", true, true},   {"TRUE", true, true},   {"true", true, true},
        {"False", false, false}, {"1", true, false},    {"0", false, false},
        {"yes", false, true},   {"Y", false, true},     {"", false, false},
        {"-3", true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StoredBooleanToBool(QString::fromLatin1(c.text)), c.boolean) << c.text;
        EXPECT_EQ(StoredBoolToBool(QString::fromLatin1(c.text)), c.visible) << c.text;
    }
}

TEST(DateTime, NormalizeDateTime)
{
    struct Case { int y, mo, d, h, mi, s, ms; DateTimeParts expected; };
    const Case cases[] = {
        {2007, 3 - 1, 31, 10, 0, 0, 0, {2007, 3, 3, 10, 0, 0, 0}},   // 31 March - 1 month
        {2008, 3 - 1, 31, 10, 0, 0, 0, {2008, 3, 2, 10, 0, 0, 0}},   // leap year
        {2007, 1 + 1, 31, 0, 0, 0, 0, {2007, 3, 3, 0, 0, 0, 0}},     // 31 January + 1 month
        {2008, 1 + 1, 31, 0, 0, 0, 0, {2008, 3, 2, 0, 0, 0, 0}},
        {2008, 1, 1, 0, -5, 0, 0, {2007, 12, 31, 23, 55, 0, 0}},     // borrow across the year
        {2008, 3, 1 - 1, 9, 0, 0, 0, {2008, 2, 29, 9, 0, 0, 0}},
        {2008, 3, 1 - 3, 9, 0, 0, 0, {2008, 2, 27, 9, 0, 0, 0}},
        {2008, 2, 29, 9, 0, 0, 0, {2008, 2, 29, 9, 0, 0, 0}},
        {2009 - 1, 2, 29, 0, 0, 0, 0, {2008, 2, 29, 0, 0, 0, 0}},
        {2008 + 1, 2, 29, 0, 0, 0, 0, {2009, 3, 1, 0, 0, 0, 0}},     // 29 Feb + 1 year
        {2008, 12, 31, 23, 59, 59, 1000, {2009, 1, 1, 0, 0, 0, 0}},  // carry all the way
        {2008, 13, 1, 0, 0, 0, 0, {2009, 1, 1, 0, 0, 0, 0}},
        {2008, 1, 1, 0, 0, 0, -1, {2007, 12, 31, 23, 59, 59, 999}},
        {2008, 1, 40, 0, 0, 0, 0, {2008, 2, 9, 0, 0, 0, 0}},
        {2008, 1, 1, 0, 60 * 24 * 20, 0, 0, {2008, 1, 21, 0, 0, 0, 0}},
        {9999, 12, 31, 0, 0, 0, 0, {9999, 12, 31, 0, 0, 0, 0}},
        {9999, 12, 32, 0, 0, 0, 0, {9999, 1, 1, 0, 0, 0, 0}},        // year capped
        {10005, 6, 15, 0, 0, 0, 0, {9999, 6, 15, 0, 0, 0, 0}},
        // The days run on through the months of year 10000 (a leap year)
        // before the year is capped.
        {9999, 12, 100, 0, 0, 0, 0, {9999, 3, 9, 0, 0, 0, 0}},
        {10000, 2, 29, 12, 0, 0, 0, {9999, 2, 28, 12, 0, 0, 0}},
        // A month beyond December with a day borrow steps back from the right month.
        {2008, 14, 0, 0, 0, 0, 0, {2009, 1, 31, 0, 0, 0, 0}},
        {2008, 15, -1, 0, 0, 0, 0, {2009, 2, 27, 0, 0, 0, 0}},
        {2008, -1, 15, 0, 0, 0, 0, {2007, 11, 15, 0, 0, 0, 0}},
        {2008, 3, 1, -1, 0, 0, 0, {2008, 2, 29, 23, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DecodeDateTime(NormalizeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms)), c.expected)
            << c.y << '-' << c.mo << '-' << c.d << ' ' << c.h << ':' << c.mi << ':' << c.s << '.' << c.ms;
    }
    // Below year 1 there is no date: the zero value.
    EXPECT_EQ(NormalizeDateTime(-3, 1, 1, 0, 0, 0, 0), 0.0);
    EXPECT_EQ(NormalizeDateTime(1, 1, 0, 0, 0, 0, 0), 0.0);
    // Out-of-range 16-bit inputs end quickly.
    EXPECT_EQ(DecodeDateTime(NormalizeDateTime(9000, 32767, 32767, 32767, 32767, 32767, 32767)).year,
              MaxYear);
}
