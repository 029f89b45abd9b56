/*
 * Checks how freely typed times are read, how display formats are widened to two-digit hour and
 * minute fields, and how text placed exactly at a display format's positions is read. Results are
 * compared directly as hour and minute or as encoded times.
 */
#include "core/datetime/timetext.h"

#include <gtest/gtest.h>

namespace {

struct ReadCase
{
    const char *typed;
    int hour; // -1: not a time
    int minute;
};

// Free typing as users write times, and the texts that are not times.
const ReadCase ReadCases[] = {
    {"9", 9, 0},       {"930", 9, 30},     {"0930", 9, 30},   {"9:30", 9, 30},   {"9:30pm", 21, 30},
    {"9:30 pm", 21, 30}, {"930p", 21, 30}, {"12:15 pm", 12, 15}, {"12:15 am", 0, 15}, {"12:3", 12, 3},
    {"9:3", 9, 30},    {"21:30", 21, 30},  {"1730", 17, 30},  {"9p", 21, 0},     {"12a", 0, 0},
    {"9.45", 9, 45},   {"25:00", -1, 0},   {"9:75", -1, 0},   {"12345", -1, 0},  {"12:300", -1, 0},
    {"abc", -1, 0},    {"", -1, 0},
    {"9:3p", -1, 0}, // reads as 00:93
};

TEST(TimeText, FreeTypingReadsAsHourAndMinute)
{
    // For texts that are not times only the success flag is checked; hour and minute are compared
    // only when reading succeeds. From the table, "930" reads as 9:30, "9:3" as 9:30 but "12:3" as
    // 12:03, and "12a" as hour 0.
    for (const ReadCase &c : ReadCases) {
        SCOPED_TRACE(c.typed);
        int hour = -1, minute = -1;
        const bool ok = ReadTimeText(QString::fromUtf8(c.typed), hour, minute);
        EXPECT_EQ(ok, c.hour >= 0);
        if (ok && c.hour >= 0) {
            EXPECT_EQ(hour, c.hour);
            EXPECT_EQ(minute, c.minute);
        }
    }
}

TEST(TimeText, DisplayFormatHasTwoDigitFields)
{
    // Each single h, n or m is doubled; marker tokens and field order stay as they are.
    EXPECT_EQ(TimeDisplayFormat(QStringLiteral("h:nn ampm")), QStringLiteral("hh:nn ampm"));
    EXPECT_EQ(TimeDisplayFormat(QStringLiteral("h:n")), QStringLiteral("hh:nn"));
    EXPECT_EQ(TimeDisplayFormat(QStringLiteral("hh:nn")), QStringLiteral("hh:nn"));
    EXPECT_EQ(TimeDisplayFormat(QStringLiteral("h:m am/pm")), QStringLiteral("hh:mm am/pm"));
    EXPECT_EQ(TimeDisplayFormat(QStringLiteral("ampm h:nn")), QStringLiteral("ampm hh:nn"));
}

TEST(TimeText, ReadingAgainstTheDisplayFormat)
{
    const TFormatSettings us = TFormatSettings::us();
    const TFormatSettings de = TFormatSettings::german();
    // "06:30 PM" gives 18:30 and "12:00 AM" gives 0.0, while a failure gives 1.0, a whole day.
    EXPECT_DOUBLE_EQ(ReadTimeInDisplayFormat(QStringLiteral("06:30 PM"), us), EncodeTime(18, 30));
    EXPECT_DOUBLE_EQ(ReadTimeInDisplayFormat(QStringLiteral("12:00 AM"), us), 0.0);
    EXPECT_DOUBLE_EQ(ReadTimeInDisplayFormat(QStringLiteral("14:05"), de), EncodeTime(14, 5));
    // Not at the format's places: no time, so the box falls back to free reading.
    EXPECT_DOUBLE_EQ(ReadTimeInDisplayFormat(QStringLiteral("9:30"), de), 1.0);
    EXPECT_DOUBLE_EQ(ReadTimeInDisplayFormat(QStringLiteral("ab:cd"), de), 1.0);
    EXPECT_DOUBLE_EQ(ReadTimeInDisplayFormat(QStringLiteral("25:00"), de), 1.0);
}

} // namespace
