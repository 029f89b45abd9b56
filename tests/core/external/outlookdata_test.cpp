/*
 * Checks OutlookData's pure helpers: the date window a pass covers from two settings, the clipping
 * of an appointment to one day, the identity and GUID of a mirrored entry, and the source list
 * kept in settings. Each test runs a table of cases against expected values. The `text` helper
 * turns every TDateTime into a zero-padded string with milliseconds, so expected bounds compare as
 * plain text. No state is shared between tests.
 */
#include "core/external/outlookdata.h"
#include "core/settings/memorysettingsstore.h"

#include <gtest/gtest.h>

using namespace OutlookData;

namespace {

// Milliseconds are shown so that an end at 23:59:59.999 is told apart from the next midnight;
// DecodeDateTime gives the parts and each is padded to its width.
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
    // Seconds and milliseconds are set on purpose: every expected bound ends in 12:34:00.000, so
    // the window keeps the minute and drops the rest.
    const TDateTime noon = EncodeDateTime(2026, 3, 3, 12, 34, 56, 789);
    // Read from the cases: prev 0, 1, 2 reach back 7, 14, 21 days and 3 one month; next 0 to 3
    // reach ahead the same way, and 4 and 5 reach two and three months. dayCount counts both end
    // days: 0/0 runs 2026-02-24 to 03-10, 14 days apart, so 15.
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

TEST(OutlookEntries, AppointmentsBecomeNotesWithinTheirDay)
{
    struct Case
    {
        Appointment appointment;
        TDateTime day;
        const char *start, *end;
    };
    // Only allDay, start and end are set; the other members keep their defaults.
    auto make = [](bool allDay, TDateTime start, TDateTime end) {
        Appointment a;
        a.allDay = allDay;
        a.start = start;
        a.end = end;
        return a;
    };
    const TDateTime d3 = EncodeDate(2026, 3, 3), d4 = d3 + 1;
    const Appointment night = make(false, EncodeDateTime(2026, 3, 3, 22, 0), EncodeDateTime(2026, 3, 4, 2, 0));
    const Appointment allDay = make(true, d3, d4);
    const Appointment trip = make(true, d3 - 1, d4 + 2);
    // Before 1900 the raw values run backwards within a day.
    const TDateTime o3 = EncodeDate(1815, 6, 18);
    const Appointment oldNight = make(false, EncodeDateTime(1815, 6, 18, 22, 0), EncodeDateTime(1815, 6, 19, 2, 0));
    const Appointment oldDay = make(false, EncodeDateTime(1815, 6, 18, 11, 30), EncodeDateTime(1815, 6, 18, 20, 0));
    // A night over midnight ends at 23:59:59.999 on its first day and starts at 00:00 on the next.
    // An all-day entry, even one spanning several days, fills just the asked day. oldDay checks
    // that a same-day entry before 1900 is returned unchanged.
    const Case cases[] = {
        {night, d3, "2026-03-03 22:00:00.000", "2026-03-03 23:59:59.999"},
        {night, d4, "2026-03-04 00:00:00.000", "2026-03-04 02:00:00.000"},
        {allDay, d3, "2026-03-03 00:00:00.000", "2026-03-03 23:59:59.999"},
        {trip, d4, "2026-03-04 00:00:00.000", "2026-03-04 23:59:59.999"},
        {oldNight, o3, "1815-06-18 22:00:00.000", "1815-06-18 23:59:59.999"},
        {oldNight, o3 + 1, "1815-06-19 00:00:00.000", "1815-06-19 02:00:00.000"},
        {oldDay, o3, "1815-06-18 11:30:00.000", "1815-06-18 20:00:00.000"},
    };
    for (const Case &c : cases) {
        // Both out-values are reset for each case, so a value left by the previous case cannot
        // pass.
        TDateTime start = 0, end = 0;
        ClipToDay(c.appointment, c.day, start, end);
        EXPECT_EQ(text(start), c.start) << c.start;
        EXPECT_EQ(text(end), c.end) << c.end;
    }
}

// The identity behind a mirrored note's GUID is built from the UID and the
// RECURRENCE-ID as it was from the provider's lines before: notes mirrored
// by an earlier version are found again, not deleted and inserted anew.
TEST(OutlookEntries, IdentityFromUidAndRecurrenceIdKeepsEarlierGuids)
{
    struct Case
    {
        const char *uid, *recurrenceId, *subject, *identity;
    };
    // The identity is three lines: the source, the UID (or "S:" and the subject when the UID is
    // empty), then the RECURRENCE-ID as a "T" or "D" value, or kept verbatim when it is neither.
    const Case cases[] = {
        {"weekly@x", "20260303T080000Z", "Standup", "cal.ics\nweekly@x\nT1772524800000"},
        {"holiday@x", "20260210", "Holiday", "cal.ics\nholiday@x\nD2461082"},
        // Without a UID the subject tells events apart.
        {"", "20260303T080000Z", "Lunch", "cal.ics\nS:Lunch\nT1772524800000"},
        // A provider's own form of occurrence is kept as it is.
        {"u", "occurrence-7", "x", "cal.ics\nu\noccurrence-7"},
    };
    for (const Case &c : cases) {
        Appointment a;
        a.source = QStringLiteral("cal.ics");
        a.uid = QString::fromUtf8(c.uid);
        a.recurrenceId = QString::fromUtf8(c.recurrenceId);
        a.subject = QString::fromUtf8(c.subject);
        EXPECT_EQ(a.identity(), QString::fromUtf8(c.identity)) << c.recurrenceId;
    }
    Appointment a;
    a.source = QStringLiteral("cal.ics");
    a.uid = QStringLiteral("weekly@x");
    a.recurrenceId = QStringLiteral("20260303T080000Z");
    const TDateTime day = EncodeDate(2026, 3, 3);
    // The GUID is fixed text: any change to the identity or to how it is hashed changes it, and
    // notes mirrored earlier would no longer be matched.
    const QString guid = MirrorGuid(a, day);
    EXPECT_EQ(guid, QStringLiteral("{276CD5B0-BAB5-5AA6-9CBB-4457D020EA62}"));
    // The source's tag is recovered from the GUID alone.
    EXPECT_EQ(SourceTagOfGuid(guid), SourceTag(QStringLiteral("cal.ics")));
}

TEST(OutlookSources, DefaultIsTheGroupwareFilesUntilTheUserSetsAList)
{
    MemorySettingsStore settings;
    // With nothing written yet, the two groupware files are given.
    const QStringList defaults = ReadSources(settings);
    ASSERT_EQ(defaults.size(), 2);
    EXPECT_TRUE(defaults[0].endsWith(QStringLiteral("/evolution/calendar/system/calendar.ics")));
    EXPECT_TRUE(defaults[1].endsWith(QStringLiteral("/evolution/tasks/system/tasks.ics")));
    const QStringList mine = {QStringLiteral("/home/me/cal.ics"), QStringLiteral("https://example.org/dav/cal/")};
    ASSERT_TRUE(WriteSources(settings, mine));
    EXPECT_EQ(ReadSources(settings), mine);
    // An empty list is stored as the user's choice, so the defaults do not come back.
    ASSERT_TRUE(WriteSources(settings, {}));
    EXPECT_TRUE(ReadSources(settings).isEmpty()); // an emptied list stays empty
}
