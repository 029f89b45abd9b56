// How single values of an iCalendar file are meant: exceptions of a series
// (EXDATE, RECURRENCE-ID, "this and all following"), RDATE periods,
// unreadable rules and the blanks of a summary.
#include "core/datetime/datetime.h"
#include "core/exchange/commandline.h"
#include "core/exchange/exportjob.h"
#include "core/exchange/icalformat.h"
#include "core/exchange/importjob.h"
#include "core/recurrence/ruleseries.h"
#include "qtprint.h"
#include "support/dates.h"
#include "support/storetestdb.h"

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QByteArray fixture(const QString &name)
{
    QFile f(testDataPath(QStringLiteral("ical/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
    return f.readAll();
}

IcalFormat::TIcalContent read(const QByteArray &bytes, const QTimeZone &zone)
{
    IcalFormat::TIcalContent content;
    QString error;
    EXPECT_TRUE(IcalFormat::Read(bytes, zone, content, error)) << qPrintable(error);
    return content;
}

// The note of that subject; a series before the single notes of its first week.
const TExchangeNote *noteNamed(const IcalFormat::TIcalContent &c, const QString &subject)
{
    // Scans every note once: a note with this subject and a rule wins at once, otherwise the first
    // single note with this subject is kept, so a replacement that shares its series' subject
    // never hides the series; nullptr when no note has the subject.
    const TExchangeNote *single = nullptr;
    for (const TExchangeNote &n : c.doc.notes) {
        if (n.subject == subject && n.rule)
            return &n;
        if (n.subject == subject && !single)
            single = &n;
    }
    return single;
}

// Gives the date part as yyyy-MM-dd, the form every expected string in these tests uses for days.
QString dayText(TDateTime v)
{
    return ToQDate(v).toString(Qt::ISODate);
}

// Every occurrence the content gives from `firstYear` to `lastYear`: a rule's
// less its exceptions, single notes (replacements among them) and expanded
// series, as "start subject (minutes long)", sorted.
QStringList occurrences(const IcalFormat::TIcalContent &c, int firstYear, int lastYear)
{
    QStringList out;
    // The window is half-open: from the first of January of firstYear up to, not including, the
    // first of January after lastYear, so occurrences(c, 2020, 2020) covers 2020-01-01 to
    // 2020-12-31.
    const TDateTime from = D(firstYear, 1, 1), to = D(lastYear + 1, 1, 1);
    auto add = [&](const TExchangeNote &n, TDateTime start) {
        // All-day notes are shown by date alone, timed ones with hour and minute, so one list can
        // hold both kinds and still sort by day.
        const QString at = n.allDay ? dayText(start) : ToQDateTime(start).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // TDateTime counts days, so the length in minutes is the day fraction times 1440, rounded:
        // a one-hour note gives 1/24 * 1440 = 60, a one-day all-day note 1440, and a note whose
        // end equals its start 0.
        out.append(QStringLiteral("%1 %2 (%3)").arg(at, n.subject).arg(std::llround((n.end - n.start) * 1440)));
    };
    for (const TExchangeNote &n : c.doc.notes) {
        if (!n.rule) {
            // Single notes, replacements among them, are kept only if their start lies inside the
            // window; the test uses only < so that start == from is kept and start == to is not.
            if (!(n.start < from) && n.start < to)
                add(n, n.start);
            continue;
        }
        // Exception days are rounded to whole day numbers so they can be matched against the day
        // numbers the series yields; removed and replaced days are both left out, since a
        // replacement shows up as its own single note.
        QSet<TRuleSeries::Day> taken;
        for (const TExchangeException &x : n.exceptions)
            taken.insert(std::llround(x.day));
        // The count of calendar days the note touches, both ends included: a note starting and
        // ending on the same date gives 1. It is handed to TRuleSeries together with the rule.
        const int span = static_cast<int>(DateOf(n.end) - DateOf(n.start)) + 1;
        const TRuleSeries series(*n.rule, span);
        for (TRuleSeries::Day day :
             series.Starts(static_cast<TRuleSeries::Day>(from), static_cast<TRuleSeries::Day>(to))) {
            if (!taken.contains(day))
                add(n, CombineDateTime(static_cast<TDateTime>(day), n.start));
        }
    }
    // Series that the content keeps as expandable rather than as a rule of ours are turned into
    // single notes for the same years and listed like any other note.
    for (const IcalFormat::TExpandableSeries &s : c.series) {
        for (const TExchangeNote &n : IcalFormat::Expand(s, firstYear, lastYear))
            add(n, n.start);
    }
    // Sorting makes the list independent of the order of notes in the file, so lists built from a
    // file and from its written-back copy can be compared directly.
    out.sort();
    return out;
}

// Each exception names a note that names it back, and the other way round.
void expectLinked(const IcalFormat::TIcalContent &c)
{
    // Counts the replaced exceptions met on the way, to be checked at the end against the number
    // of notes that claim to replace something.
    int replacements = 0;
    for (const TExchangeNote &series : c.doc.notes) {
        // Exceptions must be in ascending day order; equal days pass this check, because is_sorted
        // only looks for a later day that is smaller than an earlier one.
        EXPECT_TRUE(std::is_sorted(series.exceptions.begin(), series.exceptions.end(),
                                   [](const auto &a, const auto &b) { return a.day < b.day; }));
        for (const TExchangeException &x : series.exceptions) {
            // A removed occurrence has no note to link to, so only replaced ones are followed.
            if (x.replacementGuid.isEmpty())
                continue;
            ++replacements;
            const auto it = std::find_if(c.doc.notes.begin(), c.doc.notes.end(),
                                         [&](const TExchangeNote &n) { return n.guid == x.replacementGuid; });
            // An ASSERT inside this void helper only leaves the helper; the calling test goes on
            // after the failure is recorded.
            ASSERT_NE(it, c.doc.notes.end()) << qPrintable(series.subject);
            ASSERT_TRUE(it->replaces.has_value());
            EXPECT_EQ(it->replaces->seriesGuid, series.guid);
            // The link must agree in both directions: the replacement names this series' GUID and
            // the same day as the exception that points to it.
            EXPECT_EQ(it->replaces->day, x.day);
            // A replacement stands for one occurrence and must not repeat itself.
            EXPECT_FALSE(it->rule.has_value());
        }
    }
    // With the counts equal, a note whose replaces field is set but that no exception points to
    // would show up here as a mismatch.
    EXPECT_EQ(replacements, std::count_if(c.doc.notes.begin(), c.doc.notes.end(),
                                          [](const TExchangeNote &n) { return n.replaces.has_value(); }));
}

// One entry per exception in stored order, such as "2020-04-16 replaced", so both the order and
// the kind of every exception are compared in one check.
QStringList exceptionTexts(const TExchangeNote &n)
{
    QStringList out;
    for (const TExchangeException &x : n.exceptions)
        out.append(dayText(x.day)
                   + (x.replacementGuid.isEmpty() ? QStringLiteral(" removed") : QStringLiteral(" replaced")));
    return out;
}

// Every Write and TWriter in this file gets this fixed time, so that the written text does not
// depend on when the test runs.
const QDateTime Stamp(QDate(2030, 1, 1), QTime(12, 0), QTimeZone::utc());

} // namespace

// An all-day series' exceptions written as date-times (midnight UTC, a bare
// date-time, a zone's midnight) name the day as written, wherever the user
// is: west of UTC midnight is the evening before, east of it the morning.
TEST(IcalExceptions, AllDayExceptionsTakeTheDayAsWritten)
{
    const QByteArray file = fixture(QStringLiteral("cases/allday-exceptions.ics"));
    // Two zones lie west of UTC and two east of it, up to Auckland, so an exception written at UTC
    // midnight falls on the evening before in some zones and on the morning of the same day in
    // others.
    for (const char *zoneId : {"America/New_York", "Europe/Berlin", "Asia/Tokyo", "Pacific/Auckland"}) {
        SCOPED_TRACE(zoneId);
        // The same bytes are read once per zone; the expected lists below are the same for every
        // zone.
        const IcalFormat::TIcalContent c = read(file, QTimeZone(zoneId));
        // A rule of ours: one series with its exceptions.
        const TExchangeNote *bins = noteNamed(c, QStringLiteral("Bin day"));
        ASSERT_NE(bins, nullptr);
        ASSERT_TRUE(bins->rule.has_value());
        // Expected in ascending day order whatever form the file gave each date-time; the 16th is
        // replaced by the note that the list below shows on Friday the 17th.
        EXPECT_EQ(exceptionTexts(*bins),
                  (QStringList{"2020-04-09 removed", "2020-04-16 replaced", "2020-04-23 removed"}));
        expectLinked(c);
        // No rule of ours: the expansion leaves out the same days.
        ASSERT_EQ(c.series.size(), 1u);
        EXPECT_EQ(
            occurrences(c, 2020, 2020),
            (QStringList{"2020-04-02 Bin day (1440)", "2020-04-02 Garden waste (1440)",
                         "2020-04-17 Bin day (Friday) (1440)", "2020-04-17 Garden waste (Friday) (1440)",
                         "2020-04-30 Bin day (1440)", "2020-04-30 Garden waste (1440)", "2020-05-07 Bin day (1440)",
                         "2020-05-07 Garden waste (1440)", "2020-05-14 Garden waste (1440)",
                         "2020-05-21 Garden waste (1440)", "2020-05-28 Garden waste (1440)"}));
    }
}

// RDATE periods keep their own lengths; a plain RDATE takes the event's.
TEST(IcalExceptions, RdatePeriodsKeepTheirLength)
{
    const IcalFormat::TIcalContent c = read(fixture(QStringLiteral("cases/rdate-periods.ics")), QTimeZone::utc());
    // The plain RDATEs on the 6th and the 27th take the event's 60 minutes, while the periods on
    // the 13th and the 20th keep their own 120 and 90.
    EXPECT_EQ(occurrences(c, 2024, 2024),
              (QStringList{"2024-09-06 14:00 Night shift radio (60)", "2024-09-13 14:00 Night shift radio (120)",
                           "2024-09-20 14:00 Night shift radio (90)", "2024-09-27 14:00 Night shift radio (60)"}));
}

// A rule that cannot be read is named with its event in the import's
// closing words and on the command line's standard error; the event still
// arrives, once. Summaries keep their blanks (also a task's, also folded).
TEST(IcalExceptions, UnreadableRulesAreReportedAndSummariesKeepTheirBlanks)
{
    const QByteArray file = fixture(QStringLiteral("cases/unreadable-rules.ics"));
    const IcalFormat::TIcalContent c = read(file, QTimeZone("Europe/Berlin"));
    // Each unreadable rule is recorded with the event's summary exactly as written, blanks
    // included, and the rule text as it stands, in the order the file gives them.
    EXPECT_EQ(c.unreadableRules, (std::vector<IcalFormat::TUnreadableRule>{
                                     {QStringLiteral("Choir"), QStringLiteral("FREQ=WEEKLY;UNTL=20240601T000000Z")},
                                     {QStringLiteral("  Odd one  "), QStringLiteral("INTERVAL=2")}}));
    // An unreadable rule is not handed on for expansion either; the event below appears once.
    EXPECT_TRUE(c.series.empty());
    // Choir appears a single time; "  Odd one  " keeps its leading and trailing blanks and lasts 0
    // minutes; the third summary starts with a blank and a tab and keeps the blanks at its folded
    // end.
    EXPECT_EQ(occurrences(c, 2024, 2024),
              (QStringList{"2024-01-09 19:00 Choir (120)", "2024-01-10 08:00   Odd one   (0)",
                           "2024-01-11 08:00 \tTab first and a folded end   (0)"}));
    ASSERT_EQ(c.doc.tasks.size(), 1u);
    // The task's summary keeps its leading blank too.
    EXPECT_EQ(c.doc.tasks[0].subject, QStringLiteral(" indented task"));

    // Our own file keeps them too.
    TExchangeDocument doc;
    // The note is copied into a fresh document, written in Berlin time and read back in the same
    // zone, to show the blanks survive a file written by IcalFormat.
    doc.notes.push_back(*noteNamed(c, QStringLiteral("  Odd one  ")));
    doc.tasks = c.doc.tasks;
    const IcalFormat::TIcalContent back =
        read(IcalFormat::Write(doc, QTimeZone("Europe/Berlin"), Stamp), QTimeZone("Europe/Berlin"));
    ASSERT_EQ(back.doc.notes.size(), 1u);
    EXPECT_EQ(back.doc.notes[0].subject, QStringLiteral("  Odd one  "));
    EXPECT_EQ(back.doc.tasks[0].subject, QStringLiteral(" indented task"));

    // The same wording is expected in the import's remarks and, after the program's prefix, on the
    // command line's standard error.
    const QString line = QStringLiteral("The repeat rule of \"Choir\" cannot be read, so it was imported once: "
                                        "FREQ=WEEKLY;UNTL=20240601T000000Z");
    StoreTestDb db;
    TImportContent content;
    ASSERT_TRUE(ImportJob::Load(testDataPath(QStringLiteral("ical/cases/unreadable-rules.ics")), TFormatSettings::us(),
                                content, QTimeZone("Europe/Berlin"))
                    .ok());
    TImportOptions o;
    o.targetLayerId = db.addLayer(QStringLiteral("Calendar"));
    TImportOutcome outcome;
    ASSERT_TRUE(ImportJob::Run(db.db(), content, o, outcome).ok());
    // Three notes: the two events whose rules could not be read, each added once, and the event
    // whose summary starts with a tab.
    EXPECT_EQ(outcome.notesAdded, 3);
    EXPECT_TRUE(ImportJob::Remarks(outcome).contains(line)) << qPrintable(ImportJob::Remarks(outcome));

    TempEnv env;
    // The clock is fixed at 2030-01-01 and the data folder sits inside the temporary environment,
    // so the run touches neither the real date nor the user's files.
    FixedClock clock(D(2030, 1, 1));
    const CommandLine::Environment cli{
        env.dataHome() + QStringLiteral("/Quillmark/Selvane"), env.filePath("res"), &clock, {}};
    QString out, err;
    QTextStream os(&out), es(&err);
    // An agenda run is made first and must exit with 0 before the import is tried in the same
    // environment.
    ASSERT_EQ(CommandLine::Run({"agenda"}, cli, os, es), 0) << qPrintable(err);
    EXPECT_EQ(
        CommandLine::Run({"import", testDataPath(QStringLiteral("ical/cases/unreadable-rules.ics"))}, cli, os, es), 0)
        << qPrintable(err);
    // The streams buffer their text; err only holds what was written to es after the flush.
    es.flush();
    EXPECT_TRUE(err.contains(QStringLiteral("selvane: ") + line)) << qPrintable(err);
    // The second rule is reported in the same way, its summary in quotes with its blanks.
    EXPECT_TRUE(err.contains(QStringLiteral("\"  Odd one  \" cannot be read, so it was imported once: INTERVAL=2")))
        << qPrintable(err);
}

// Files of other organisers whose rules are ours: what they take out of a
// series (EXDATE, overrides, cancelled overrides, "this and all following")
// becomes exceptions of one series, and written back and read again they
// give the same occurrences.
TEST(IcalExceptions, ExceptionsOfOurRulesRoundTrip)
{
    // One organiser's file per entry: the zone to read and write in, the year whose occurrences
    // are compared, the summary of the series under test, its exceptions as exceptionTexts gives
    // them, occurrences that must and must not be in that year's list, and lines that must be in
    // the written file.
    struct Case
    {
        const char *file;
        const char *zone;
        int year;
        const char *series;
        QStringList exceptions;
        QStringList expected; // some of the occurrences
        QStringList absent;
        QStringList written; // lines of the file we write
    };
    const Case cases[] = {
        {"google.ics",
         "America/New_York",
         2030,
         "Design review",
         {"2030-01-14 removed", "2030-01-23 replaced", "2030-01-28 removed", "2030-02-13 removed"},
         {"2030-01-07 10:00 Design review (60)", "2030-01-09 10:00 Design review (60)",
          "2030-01-16 10:00 Design review (60)", "2030-01-21 10:00 Design review (60)",
          "2030-01-24 14:00 Design review (moved) (60)", "2030-01-30 10:00 Design review (60)",
          "2030-02-11 10:00 Design review (60)", "2030-03-13 10:00 Design review (60)"},
         {"2030-01-14 10:00 Design review (60)", "2030-01-23 10:00 Design review (60)",
          "2030-01-28 10:00 Design review (60)", "2030-03-18 10:00 Design review (60)", "2030-01-19 Gym closed (1440)"},
         {"EXDATE;TZID=America/New_York:20300114T100000", "RECURRENCE-ID;TZID=America/New_York:20300123T100000",
          "EXDATE;VALUE=DATE:20300119"}},
        {"thunderbird.ics",
         "Europe/Berlin",
         2030,
         "Book club",
         {"2030-03-12 removed", "2030-04-09 replaced"},
         {"2030-02-12 19:30 Book club (90)", "2030-04-10 19:00 Book club at Mia's (90)",
          "2030-05-14 19:30 Book club (90)", "2030-01-25 Market day (1440)", "2030-02-02 Market day (Saturday) (1440)",
          "2030-02-22 Market day (1440)"},
         {"2030-03-12 19:30 Book club (90)", "2030-04-09 19:30 Book club (90)", "2030-01-18 Market day (1440)",
          "2030-02-01 Market day (1440)", "2030-03-01 Market day (1440)"},
         {"EXDATE;TZID=Europe/Berlin:20300312T193000", "RECURRENCE-ID;TZID=Europe/Berlin:20300409T193000",
          "RECURRENCE-ID;VALUE=DATE:20300201"}},
        {"evolution.ics",
         "Europe/London",
         2030,
         "Train to work",
         {"2030-08-05 removed", "2030-08-12 removed"},
         {"2030-07-01 07:30 Train to work (60)", "2030-07-02 07:30 Train to work (60)",
          "2030-08-30 07:30 Train to work (60)", "2030-09-02 08:00 Later train to work (60)",
          "2030-09-03 08:00 Later train to work (60)", "2030-12-31 08:00 Later train to work (60)"},
         {"2030-08-05 07:30 Train to work (60)", "2030-09-02 07:30 Train to work (60)",
          "2030-09-03 07:30 Train to work (60)"},
         {"EXDATE;TZID=Europe/London:20300805T073000"}},
        {"rfc5545.ics",
         "UTC",
         1996,
         "Daily with three days taken out",
         {"1996-04-02 removed", "1996-04-03 removed", "1996-04-04 removed"},
         {"1996-04-01 01:00 Daily with three days taken out (60)",
          "1996-04-05 01:00 Daily with three days taken out (60)",
          "1996-04-10 01:00 Daily with three days taken out (60)", "1996-04-02 Weekly day moved to Tuesday (1440)",
          "1996-01-13 12:00 Saturday session (60)", "1996-01-20 13:00 Saturday session, an hour later (60)",
          "1996-02-10 13:00 Saturday session, an hour later (60)"},
         {"1996-04-11 01:00 Daily with three days taken out (60)", "1996-04-01 Weekly day (1440)",
          "1996-01-20 12:00 Saturday session (60)", "1996-02-17 13:00 Saturday session, an hour later (60)"},
         {"EXDATE:19960402T010000Z", "RECURRENCE-ID;VALUE=DATE:19960401"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.file);
        const QTimeZone zone(k.zone);
        const IcalFormat::TIcalContent c = read(fixture(QStringLiteral("exceptions/") + QLatin1String(k.file)), zone);
        // Every rule in these files is one of ours, so nothing may be left for expansion; on
        // failure the message names the first expanded series.
        EXPECT_TRUE(c.series.empty()) << "expanded: "
                                      << qPrintable(c.series.empty() ? QString() : c.series[0].model.subject);
        const TExchangeNote *series = noteNamed(c, QString::fromUtf8(k.series));
        ASSERT_NE(series, nullptr);
        ASSERT_TRUE(series->rule.has_value());
        EXPECT_EQ(exceptionTexts(*series), k.exceptions);
        expectLinked(c);
        const QStringList all = occurrences(c, k.year, k.year);
        for (const QString &o : k.expected)
            EXPECT_TRUE(all.contains(o)) << qPrintable(o) << "\n" << qPrintable(all.join('\n'));
        for (const QString &o : k.absent)
            EXPECT_FALSE(all.contains(o)) << qPrintable(o);

        const QByteArray written = IcalFormat::Write(c.doc, zone, Stamp);
        // A line only counts if it ends in CRLF, so a longer line that merely starts with the
        // expected text does not pass.
        for (const QString &line : k.written)
            EXPECT_TRUE(written.contains(line.toLatin1() + "\r\n")) << qPrintable(line) << "\n" << written.constData();
        const IcalFormat::TIcalContent back = read(written, zone);
        EXPECT_TRUE(back.series.empty());
        expectLinked(back);
        // Written back and read again, the same year must give exactly the same sorted list, not
        // just the sampled entries.
        EXPECT_EQ(occurrences(back, k.year, k.year), all);
        // Our own file keeps the notes' GUIDs: importing it again finds them.
        QStringList guids, backGuids;
        for (const TExchangeNote &n : c.doc.notes)
            guids.append(n.guid);
        for (const TExchangeNote &n : back.doc.notes)
            backGuids.append(n.guid);
        // Both lists are sorted before comparing, so only the set of GUIDs must match, not the
        // order in which notes are written.
        guids.sort();
        backGuids.sort();
        EXPECT_EQ(backGuids, guids);
    }
}

// A "this and all following" override splits a counted series: the count is
// shared out, the later part carries the override's fields; cancelled, it
// ends the series there.
TEST(IcalExceptions, ThisAndFollowingSplitsTheSeries)
{
    const IcalFormat::TIcalContent c = read(fixture(QStringLiteral("exceptions/rfc5545.ics")), QTimeZone::utc());
    const TExchangeNote *before = noteNamed(c, QStringLiteral("Saturday session"));
    const TExchangeNote *after = noteNamed(c, QStringLiteral("Saturday session, an hour later"));
    ASSERT_TRUE(before && after && before->rule && after->rule);
    // The six Saturdays are shared out at the override: two stay with the first part and four go
    // to the later one, 2 + 4 = 6.
    EXPECT_EQ(before->rule->endOccurences, 2);
    EXPECT_EQ(after->rule->endOccurences, 4);
    EXPECT_NE(before->guid, after->guid);
    // The later part is a series of its own with its own GUID, not a replacement of one
    // occurrence.
    EXPECT_FALSE(after->replaces.has_value());

    QByteArray cancelled = fixture(QStringLiteral("exceptions/rfc5545.ics"));
    // Swapping the override's summary for STATUS:CANCELLED cancels it, so the series ends before
    // 20 January and keeps only its first two Saturdays.
    cancelled.replace("SUMMARY:Saturday session, an hour later", "STATUS:CANCELLED");
    const IcalFormat::TIcalContent ended = read(cancelled, QTimeZone::utc());
    EXPECT_EQ(noteNamed(ended, QStringLiteral("Saturday session"))->rule->endOccurences, 2);
    // The filter keeps both Saturday subjects; only the 6th and the 13th remain.
    EXPECT_EQ(occurrences(ended, 1996, 1996).filter(QStringLiteral("Saturday")),
              (QStringList{"1996-01-06 12:00 Saturday session (60)", "1996-01-13 12:00 Saturday session (60)"}));

    // At the first occurrence the override is the whole series.
    QByteArray atStart = fixture(QStringLiteral("exceptions/rfc5545.ics"));
    // Both the range and the override's start and end are moved to the first occurrence, 6
    // January, so the override covers every occurrence.
    atStart.replace("RANGE=THISANDFUTURE:19960120T120000Z", "RANGE=THISANDFUTURE:19960106T120000Z");
    atStart.replace("DTSTART:19960120T130000Z\r\nDTEND:19960120T140000Z",
                    "DTSTART:19960106T130000Z\r\nDTEND:19960106T140000Z");
    const IcalFormat::TIcalContent whole = read(atStart, QTimeZone::utc());
    // No note is left under the old summary, yet all six Saturdays are still there.
    EXPECT_EQ(noteNamed(whole, QStringLiteral("Saturday session")), nullptr);
    EXPECT_EQ(occurrences(whole, 1996, 1996).filter(QStringLiteral("Saturday")).size(), 6);

    // Moved to other weekdays, no rule of ours carries it on: expanded, in two parts.
    const IcalFormat::TIcalContent moved =
        read(fixture(QStringLiteral("cases/thisandfuture-expanded.ics")), QTimeZone::utc());
    // The moved part lands on weekdays that no rule of ours can carry on from the first part, so
    // the whole series is expanded and no note is kept.
    EXPECT_TRUE(moved.doc.notes.empty());
    // Tuesdays and Thursdays at 10:00 up to the 17th, then Wednesdays and Fridays at 11:00 from
    // the 23rd under the override's summary.
    EXPECT_EQ(occurrences(moved, 2030, 2030),
              (QStringList{"2030-01-08 10:00 Class (60)", "2030-01-10 10:00 Class (60)", "2030-01-15 10:00 Class (60)",
                           "2030-01-17 10:00 Class (60)", "2030-01-23 11:00 Class (moved) (60)",
                           "2030-01-25 11:00 Class (moved) (60)", "2030-01-30 11:00 Class (moved) (60)",
                           "2030-02-01 11:00 Class (moved) (60)"}));
}

// Writing: removed occurrences are EXDATEs of the start's kind; a
// replacement is written with its series' UID and the occurrence's original
// start; a replaced occurrence whose note is not in the file is an EXDATE.
TEST(IcalExceptions, WritingExceptions)
{
    const QTimeZone berlin("Europe/Berlin");
    TExchangeNote series;
    series.guid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    series.subject = QStringLiteral("Yoga");
    // 8 January 2030 is a Tuesday, so the weekly Tuesday rule yields the 15th, 22nd and 29th as
    // the days the exceptions name.
    series.start = D(2030, 1, 8, 18); // a Tuesday
    series.end = D(2030, 1, 8, 19);
    TRepeatRule weekly;
    weekly.recType = Recurrence::Weekly;
    weekly.recParam1 = 1;
    weekly.recParam2 = Recurrence::TuesdayBit;
    weekly.endOccurences = Recurrence::NoEnd;
    weekly.startDateTime = series.start;
    weekly.endDateTime = series.end;
    series.rule = weekly;
    series.hasPattern = true;
    const QString moved = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");
    // The 15th is removed, the 22nd is replaced by a note in this document, and the 29th names a
    // note that is absent and so must be written as an EXDATE.
    series.exceptions = {{D(2030, 1, 15), {}},
                         {D(2030, 1, 22), moved},
                         {D(2030, 1, 29), QStringLiteral("{BBBBBBBB-2222-3333-4444-555555555555}")}};
    TExchangeNote replacement;
    replacement.guid = moved;
    replacement.subject = QStringLiteral("Yoga (Wednesday)");
    replacement.start = D(2030, 1, 23, 19);
    replacement.end = D(2030, 1, 23, 20);
    replacement.replaces = TExchangeNote::Replaced{series.guid, D(2030, 1, 22)};
    // An all-day copy with one removed day checks that EXDATE takes the date-only form when the
    // start is all-day.
    TExchangeNote allDay = series;
    allDay.guid = QStringLiteral("{22222222-2222-3333-4444-555555555555}");
    allDay.subject = QStringLiteral("Yoga day");
    allDay.allDay = true;
    allDay.exceptions = {{D(2030, 1, 15), {}}};
    TExchangeDocument doc;
    // Although the replacement comes first, a whole-document Write still gives it a RECURRENCE-ID.
    doc.notes = {replacement, series, allDay}; // the replacement first
    const QByteArray text = IcalFormat::Write(doc, berlin, Stamp);
    // The series' UID is written without braces, while the replacement keeps its braced GUID in
    // X-SELVANE-GUID.
    for (const char *line :
         {"EXDATE;TZID=Europe/Berlin:20300115T180000", "EXDATE;TZID=Europe/Berlin:20300129T180000",
          "RECURRENCE-ID;TZID=Europe/Berlin:20300122T180000", "UID:11111111-2222-3333-4444-555555555555",
          "X-SELVANE-GUID:{AAAAAAAA-2222-3333-4444-555555555555}", "EXDATE;VALUE=DATE:20300115"})
        EXPECT_TRUE(text.contains(QByteArray(line) + "\r\n")) << line << "\n" << text.constData();
    // The replaced day must not also be taken out with an EXDATE.
    EXPECT_FALSE(text.contains("EXDATE;TZID=Europe/Berlin:20300122")) << text.constData();
    // Twice: once for the series and once for its replacement, which shares the series' UID; the
    // all-day copy has a GUID of its own.
    EXPECT_EQ(text.count("UID:11111111-2222-3333-4444-555555555555"), 2);

    const IcalFormat::TIcalContent back = read(text, berlin);
    expectLinked(back);
    const TExchangeNote *yoga = noteNamed(back, QStringLiteral("Yoga"));
    ASSERT_NE(yoga, nullptr);
    // Read back, the 29th counts as removed, since its replacement was never in the file.
    EXPECT_EQ(exceptionTexts(*yoga), (QStringList{"2030-01-15 removed", "2030-01-22 replaced", "2030-01-29 removed"}));

    // Written component by component: a replacement after its series comes
    // with RECURRENCE-ID; one before it stands alone and its series takes the
    // day out with an EXDATE. Either way the occurrence is there once.
    for (const bool seriesFirst : {true, false}) {
        SCOPED_TRACE(seriesFirst ? "series first" : "replacement first");
        // Only the replaced 22nd is kept, so the order of the components alone decides how that
        // day is written.
        TExchangeNote only = series;
        only.exceptions = {{D(2030, 1, 22), moved}};
        QByteArray streamed;
        QBuffer out(&streamed);
        out.open(QIODevice::WriteOnly);
        IcalFormat::TWriter writer(out, berlin, Stamp);
        ASSERT_TRUE(writer.Begin(true));
        for (const TExchangeNote *n : seriesFirst ? std::vector{&only, &replacement} : std::vector{&replacement, &only})
            ASSERT_TRUE(writer.WriteNote(*n));
        ASSERT_TRUE(writer.End());
        // Exactly one of the two forms is written: RECURRENCE-ID when the series came first,
        // EXDATE when the replacement was written before it.
        EXPECT_EQ(streamed.contains("RECURRENCE-ID;TZID=Europe/Berlin:20300122T180000\r\n"), seriesFirst)
            << streamed.constData();
        EXPECT_EQ(streamed.contains("EXDATE;TZID=Europe/Berlin:20300122T180000\r\n"), !seriesFirst)
            << streamed.constData();
        const IcalFormat::TIcalContent again = read(streamed, berlin);
        const TExchangeNote *yogaAgain = noteNamed(again, QStringLiteral("Yoga"));
        ASSERT_NE(yogaAgain, nullptr);
        // The day comes back as replaced or as removed to match, and the Wednesday note is there
        // in both orders, so the occurrence is never lost and never doubled.
        EXPECT_EQ(exceptionTexts(*yogaAgain), QStringList{seriesFirst ? QStringLiteral("2030-01-22 replaced")
                                                                      : QStringLiteral("2030-01-22 removed")});
        EXPECT_NE(noteNamed(again, QStringLiteral("Yoga (Wednesday)")), nullptr);
    }
}

// The whole way through a calendar file: a Thunderbird-style file with an
// EXDATE and a moved occurrence imported into a fresh calendar, exported as
// iCalendar again, gives the same occurrences as the file itself.
TEST(IcalExceptions, ImportedExceptionsComeBackOutOfTheCalendar)
{
    const QTimeZone berlin("Europe/Berlin");
    const QString file = testDataPath(QStringLiteral("ical/exceptions/thunderbird.ics"));
    // Read straight from the file as the yardstick for what comes back out of the calendar.
    const IcalFormat::TIcalContent original = read(fixture(QStringLiteral("exceptions/thunderbird.ics")), berlin);

    StoreTestDb db;
    TImportContent content;
    ASSERT_TRUE(ImportJob::Load(file, TFormatSettings::us(), content, berlin).ok());
    TImportOptions io;
    io.targetLayerId = db.addLayer(QStringLiteral("Calendar"));
    TImportOutcome outcome;
    ASSERT_TRUE(ImportJob::Run(db.db(), content, io, outcome).ok());
    // Every rule in the file is one of ours, so the import expands none of them.
    EXPECT_EQ(outcome.seriesExpanded, 0);

    TExportOptions o;
    o.format = TExportOptions::Ical;
    o.fileName = db.folder() + QStringLiteral("/back.ics");
    // The export covers all of 2030, the year compared below.
    o.startDate = D(2030, 1, 1);
    o.endDate = D(2030, 12, 31);
    o.layerIds = {io.targetLayerId};
    o.zone = berlin;
    TExportJob job(db.db(), TFormatSettings::us(), D(2030, 1, 1));
    ASSERT_TRUE(job.Run(o).ok());
    QFile f(o.fileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const IcalFormat::TIcalContent back = read(f.readAll(), berlin);
    expectLinked(back);
    // The calendar's export must give the same 2030 occurrences as the file read directly,
    // exceptions and the moved occurrence included.
    EXPECT_EQ(occurrences(back, 2030, 2030), occurrences(original, 2030, 2030));
}
