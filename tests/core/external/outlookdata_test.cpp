#include "core/external/outlookdata.h"
#include "core/settings/memorysettingsstore.h"

#include <gtest/gtest.h>

using namespace OutlookData;

namespace {

std::string text(TDateTime v)
{
    const DateTimeParts p = DecodeDateTime(v);
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(p.year)
        .arg(p.month, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'))
        .arg(p.hour, 2, 10, QLatin1Char('0'))
        .arg(p.minute, 2, 10, QLatin1Char('0'))
        .arg(p.second, 2, 10, QLatin1Char('0'))
        .arg(p.msec, 3, 10, QLatin1Char('0'))
        .toStdString();
}

} // namespace

TEST(OutlookDateWindow, SettingsGiveTheDaysOfThePass)
{
    struct Case
    {
        TDateTime now;
        int prev, next;
        const char *start, *end;
        int days;
    };
    const TDateTime noon = EncodeDateTime(2026, 3, 3, 12, 34, 56, 789);
    const Case cases[] = {
        {noon, 0, 2, "2026-02-24 12:34:00.000", "2026-03-24 12:34:00.000", 29}, // 7 back, today, 21 ahead
        {noon, 0, 0, "2026-02-24 12:34:00.000", "2026-03-10 12:34:00.000", 15},
        {noon, 1, 1, "2026-02-17 12:34:00.000", "2026-03-17 12:34:00.000", 29},
        {noon, 2, 3, "2026-02-10 12:34:00.000", "2026-04-03 12:34:00.000", 53},
        // One month back from 31 March is the last day of February.
        {EncodeDateTime(2026, 3, 31, 8, 0), 3, 3, "2026-02-28 08:00:00.000", "2026-04-30 08:00:00.000", 62},
        {EncodeDateTime(2024, 3, 31, 8, 0), 3, 4, "2024-02-29 08:00:00.000", "2024-05-31 08:00:00.000", 93},
        {EncodeDateTime(2025, 12, 31, 23, 59), 3, 5, "2025-11-30 23:59:00.000", "2026-03-31 23:59:00.000", 122},
        {noon, 99, -1, "2026-02-24 12:34:00.000", "2026-03-10 12:34:00.000", 15}, // out of range: one week
    };
    for (const Case &c : cases) {
        const Window w = DateWindow(c.now, c.prev, c.next);
        EXPECT_EQ(text(w.start), c.start) << c.prev << "/" << c.next;
        EXPECT_EQ(text(w.end), c.end) << c.prev << "/" << c.next;
        EXPECT_EQ(w.dayCount(), c.days) << c.prev << "/" << c.next;
    }
}

TEST(OutlookFilterText, UsesTheShortDateAndTimeAndIsNeverCut)
{
    const TDateTime day = EncodeDate(2026, 1, 15);
    EXPECT_EQ(FilterText(day, TFormatSettings::us()),
              QStringLiteral("[Start] < '1/16/2026 12:00 AM' AND [End] > '1/15/2026 12:00 AM'"));
    EXPECT_EQ(FilterText(day, TFormatSettings::german()),
              QStringLiteral("[Start] < '16.01.26 00:00' AND [End] > '15.01.26 00:00'"));
    TFormatSettings wordy = TFormatSettings::us();
    wordy.shortDateFormat = QStringLiteral("dddd, mmmm d, yyyy '") + QString(120, u'x') + u'\'';
    EXPECT_GT(FilterText(day, wordy).size(), 199);
    EXPECT_TRUE(FilterText(day, wordy).endsWith(QStringLiteral("12:00 AM'")));
}

TEST(OutlookLines, AppointmentsBecomeNotesWithinTheirDay)
{
    struct Case
    {
        const char *line;
        TDateTime day;
        const char *start, *end;
        bool allDay;
    };
    const TDateTime d3 = EncodeDate(2026, 3, 3), d4 = d3 + 1;
    const QString night = QStringLiteral("\"Night shift\",,,,,0,%1,%2")
                              .arg(EncodeDateTime(2026, 3, 3, 22, 0), 0, 'g', 17)
                              .arg(EncodeDateTime(2026, 3, 4, 2, 0), 0, 'g', 17);
    const QString allDay = QStringLiteral("Holiday,\"all, day\",,,,1,%1,%2").arg(d3, 0, 'g', 17).arg(d4, 0, 'g', 17);
    const QString trip = QStringLiteral("Trip,,,,,1,%1,%2").arg(d3 - 1, 0, 'g', 17).arg(d4 + 2, 0, 'g', 17);
    // Before 1900 the raw values run backwards within a day.
    const TDateTime o3 = EncodeDate(1815, 6, 18);
    const QString oldNight = QStringLiteral("\"Night shift\",,,,,0,%1,%2")
                                 .arg(EncodeDateTime(1815, 6, 18, 22, 0), 0, 'g', 17)
                                 .arg(EncodeDateTime(1815, 6, 19, 2, 0), 0, 'g', 17);
    const QString oldDay = QStringLiteral("Battle,,,,,0,%1,%2")
                               .arg(EncodeDateTime(1815, 6, 18, 11, 30), 0, 'g', 17)
                               .arg(EncodeDateTime(1815, 6, 18, 20, 0), 0, 'g', 17);
    const std::string oldNightLine = oldNight.toStdString(), oldDayLine = oldDay.toStdString();
    const std::string nightLine = night.toStdString(), allDayLine = allDay.toStdString(), tripLine = trip.toStdString();
    const Case cases[] = {
        {nightLine.c_str(), d3, "2026-03-03 22:00:00.000", "2026-03-03 23:59:59.999", false},
        {nightLine.c_str(), d4, "2026-03-04 00:00:00.000", "2026-03-04 02:00:00.000", false},
        {allDayLine.c_str(), d3, "2026-03-03 00:00:00.000", "2026-03-03 23:59:59.999", true},
        {tripLine.c_str(), d4, "2026-03-04 00:00:00.000", "2026-03-04 23:59:59.999", true},
        {oldNightLine.c_str(), o3, "1815-06-18 22:00:00.000", "1815-06-18 23:59:59.999", false},
        {oldNightLine.c_str(), o3 + 1, "1815-06-19 00:00:00.000", "1815-06-19 02:00:00.000", false},
        {oldDayLine.c_str(), o3, "1815-06-18 11:30:00.000", "1815-06-18 20:00:00.000", false},
    };
    for (const Case &c : cases) {
        Appointment a;
        ASSERT_TRUE(ParseAppointmentLine(QString::fromStdString(c.line), a)) << c.line;
        EXPECT_EQ(a.allDay, c.allDay);
        TDateTime start = 0, end = 0;
        ClipToDay(a, c.day, start, end);
        EXPECT_EQ(text(start), c.start) << c.line;
        EXPECT_EQ(text(end), c.end) << c.line;
    }
    Appointment a;
    ASSERT_TRUE(ParseAppointmentLine(allDay, a));
    EXPECT_EQ(a.body, QStringLiteral("all, day"));
    for (const char *bad : {"", "only,three,fields", "x,,,,,0,notanumber,1", "x,,,,,0,1,nan"})
        EXPECT_FALSE(ParseAppointmentLine(QString::fromLatin1(bad), a)) << bad;

    Task t;
    ASSERT_TRUE(ParseTaskLine(QStringLiteral("\"Buy \"\"good\"\" stamps\",46042.375,1"), t));
    EXPECT_EQ(t.subject, QStringLiteral("Buy \"good\" stamps"));
    EXPECT_TRUE(t.done);
    EXPECT_EQ(t.start, 46042.375);
    EXPECT_FALSE(ParseTaskLine(QStringLiteral("Buy stamps,46042"), t));
}

TEST(OutlookSources, DefaultIsTheGroupwareFilesUntilTheUserSetsAList)
{
    MemorySettingsStore settings;
    const QStringList defaults = ReadSources(settings);
    ASSERT_EQ(defaults.size(), 2);
    EXPECT_TRUE(defaults[0].endsWith(QStringLiteral("/evolution/calendar/system/calendar.ics")));
    EXPECT_TRUE(defaults[1].endsWith(QStringLiteral("/evolution/tasks/system/tasks.ics")));
    const QStringList mine = {QStringLiteral("/home/me/cal.ics"), QStringLiteral("https://example.org/dav/cal/")};
    ASSERT_TRUE(WriteSources(settings, mine));
    EXPECT_EQ(ReadSources(settings), mine);
    ASSERT_TRUE(WriteSources(settings, {}));
    EXPECT_TRUE(ReadSources(settings).isEmpty()); // an emptied list stays empty
}
