/*
 * Tests the iCalendar writer and reader (IcalFormat) and the export and import jobs built on them,
 * with libical as an independent parser that checks every written file. Notes are written, read
 * back and compared rule by rule. Hand-made fixture files check zones, all-day ends, alarms and
 * to-dos. Series that no repeat rule of the store can express are returned in
 * TIcalContent::series, and IcalFormat::Expand turns them into single notes over a range of years.
 * ImportJob then writes these into a StoreTestDb under each duplicate mode, and the command line
 * must refuse broken files without writing anything. Times are compared to within half a
 * millisecond and read as Europe/Berlin unless a test names another zone.
 */
#include "core/datetime/datetime.h"
#include "core/exchange/commandline.h"
#include "core/exchange/exportjob.h"
#include "core/exchange/icalformat.h"
#include "core/exchange/importjob.h"
#include "core/recurrence/ruleseries.h"
#include "qtprint.h"
#include "support/dates.h"
#include "support/storetestdb.h"

#include <QDate>
#include <QFile>
#include <QTextStream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <libical/ical.h>

namespace {

// The user's own zone for most reads and writes below, so the expected times are Berlin wall-clock
// times.
const QTimeZone Berlin("Europe/Berlin");
// One millisecond as a fraction of a day, since TDateTime counts in days; half of it is the
// tolerance near() allows.
constexpr double Ms = 1.0 / MsPerDay;

// Every error libical noted while parsing, as X-LIC-ERROR properties anywhere.
QStringList parseErrors(const QByteArray &text)
{
    // Errors are gathered from the whole tree, so a problem inside a nested component such as an
    // alarm is found as well as one on an event.
    QStringList errors;
    // A null root means libical found no component at all; that case returns one error, so a
    // comparison with an empty list still fails.
    icalcomponent *root = icalparser_parse_string(text.constData());
    if (!root)
        return {QStringLiteral("nothing parsed")};
    // Held in a std::function so the lambda can call itself by name for each child component.
    std::function<void(icalcomponent *)> walk = [&](icalcomponent *c) {
        // libical does not stop on bad input; it marks the component with X-LIC-ERROR properties,
        // and each one is kept in its iCalendar text form.
        for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY))
            errors.append(QString::fromUtf8(icalproperty_as_ical_string(p)));
        // ICAL_ANY_COMPONENT visits children of every kind, so time zones, events, alarms and
        // to-dos are all searched.
        for (icalcomponent *k = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); k;
             k = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            walk(k);
    };
    walk(root);
    // The caller owns the tree that icalparser_parse_string returns, and freeing the root frees
    // its children; the error texts were already copied into QStrings.
    icalcomponent_free(root);
    return errors;
}

// Sets the raw TRepeatRule fields in parameter order so that each case table below fits one rule
// on one line; the fields keep whatever meaning the recurrence code gives them.
TRepeatRule rule(int type, int subtype, int p1, int p2, int p3, int endOcc, TDateTime start, TDateTime end)
{
    TRepeatRule r;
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

// True when the two times are less than half a millisecond apart: 10:00:00.000 matches
// 10:00:00.0004 but not 10:00:00.001.
bool near(TDateTime a, TDateTime b) { return std::abs(a - b) < Ms / 2; }

// Linear search for the first note whose subject matches exactly. The pointer refers into the
// vector and is valid only while the vector is unchanged; null means no match, which callers catch
// with ASSERT_NE.
const TExchangeNote *findNote(const std::vector<TExchangeNote> &notes, const QString &subject)
{
    for (const TExchangeNote &n : notes) {
        if (n.subject == subject)
            return &n;
    }
    return nullptr;
}

// A missing file or a failed parse is recorded as a test failure, but the empty or partial content
// is still returned, so the caller's own assertions are what stop the test.
IcalFormat::TIcalContent readFixture(const char *name)
{
    QFile f(testDataPath(QStringLiteral("ical/import/") + QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    IcalFormat::TIcalContent content;
    QString error;
    EXPECT_TRUE(IcalFormat::Read(f.readAll(), Berlin, content, error)) << qPrintable(error);
    return content;
}

} // namespace

// Every rule kind leaves as an RRULE that libical walks to the same
// occurrences as ours (else the reader would expand it) and comes back as
// the same rule.
TEST(Ical, EveryRuleKindSurvivesTheRoundTrip)
{
    using namespace Recurrence;
    const TDateTime start = D(2030, 1, 7, 19), end = D(2030, 1, 7, 21); // a Monday
    // The Sun+Sat case starts here, at 00:00 on a day that is itself an occurrence of that rule.
    const TDateTime midnight = D(2030, 1, 6);                            // a Sunday
    // A label shown through SCOPED_TRACE, the rule to write, and whether the note is all-day.
    struct Case
    {
        const char *name;
        TRepeatRule rule;
        bool allDay = false;
    };
    // Rules that end by date carry that last date in endDateTime, for example D(2030, 3, 1),
    // instead of the note's end. The other rules carry the note's end, and the number of
    // occurrences goes in endOcc.
    const Case cases[] = {
        {"every 3 days", rule(Daily, EveryNDays, 3, 0, 0, NoEnd, start, end)},
        {"weekdays, 10 times", rule(Daily, EveryWeekday, 0, 0, 0, 10, start, end)},
        {"weekend days until 1 March", rule(Daily, EveryWeekendDay, 0, 0, 0, EndByDate, start, D(2030, 3, 1))},
        {"Mon+Thu every 2 weeks, 6 times", rule(Weekly, 0, 2, MondayBit | ThursdayBit, 0, 6, start, end)},
        {"Mon+Thu every 2 weeks until 1 March", rule(Weekly, 0, 2, MondayBit | ThursdayBit, 0, EndByDate, start, D(2030, 3, 1))},
        {"Sun+Sat from midnight until Sat 9 Feb", rule(Weekly, 0, 1, SundayBit | SaturdayBit, 0, EndByDate, midnight, D(2030, 2, 9))},
        {"day 31 monthly", rule(Monthly, ByDay, 31, 1, 0, NoEnd, start, end)},
        {"last Friday every 3 months, 4 times", rule(Monthly, ByOrdinal, LastOrdinal, 8, 3, 4, start, end)},
        {"second weekday monthly", rule(Monthly, ByOrdinal, 1, Weekday, 1, NoEnd, start, end)},
        {"first weekend day every 2 months", rule(Monthly, ByOrdinal, 0, WeekendDay, 2, NoEnd, start, end)},
        {"fourth day monthly", rule(Monthly, ByOrdinal, 3, AnyDay, 1, NoEnd, start, end)},
        {"last day monthly, 12 times", rule(Monthly, ByOrdinal, LastOrdinal, AnyDay, 1, 12, start, end)},
        {"29 February", rule(Yearly, ByDay, 1, 29, 0, NoEnd, start, end)},
        {"last Sunday of October until 2040", rule(Yearly, ByOrdinal, LastOrdinal, 3, 9, EndByDate, start, D(2040, 1, 1))},
        {"all-day Tue weekly, 5 times", rule(Weekly, 0, 1, TuesdayBit, 0, 5, D(2030, 1, 8, 9), D(2030, 1, 8, 9, 30)), true},
    };
    // Each case writes a document holding one note, checks it with libical, reads it back and
    // compares the rule field by field.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TExchangeNote note;
        // A fixed GUID, so the test can check that the note keeps its identity through the round
        // trip.
        note.guid = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
        note.subject = QString::fromLatin1(c.name);
        note.start = c.rule.startDateTime;
        // All-day notes get a 30-minute span and the others two hours; the Tuesday case starts at
        // 9:00 on 8 January 2030 and so ends at 9:30.
        note.end = c.allDay ? note.start + EncodeTime(0, 30) : note.start + EncodeTime(2, 0);
        note.allDay = c.allDay;
        note.hasPattern = true;
        note.rule = c.rule;
        TExchangeDocument doc;
        doc.notes.push_back(note);
        // A fixed UTC time is passed as the last argument, so the written text does not depend on
        // when the test runs.
        const QByteArray text = IcalFormat::Write(doc, Berlin, QDateTime(QDate(2029, 12, 1), QTime(12, 0), QTimeZone::utc()));
        // Any X-LIC-ERROR that libical attaches to the written text fails the case and prints the
        // errors.
        EXPECT_EQ(parseErrors(text), QStringList());

        IcalFormat::TIcalContent back;
        QString error;
        ASSERT_TRUE(IcalFormat::Read(text, Berlin, back, error)) << qPrintable(error);
        // An empty series list shows that the reader found a rule of its own for the RRULE and did
        // not keep the event for expansion.
        EXPECT_TRUE(back.series.empty()) << text.constData();
        // Days of the start's week that ours leaves out come back as notes of their own.
        const TExchangeNote *n = findNote(back.doc.notes, note.subject);
        ASSERT_NE(n, nullptr);
        // Exactly one note, so no single notes were split off from the first week.
        EXPECT_EQ(back.doc.notes.size(), 1u) << text.constData();
        EXPECT_EQ(n->guid, note.guid);
        // The note's own start and end must come back within half a millisecond; the message
        // prints both values.
        EXPECT_TRUE(near(n->start, note.start) && near(n->end, note.end)) << n->start << " " << n->end;
        EXPECT_EQ(n->allDay, note.allDay);
        ASSERT_TRUE(n->rule.has_value());
        TRepeatRule expected = c.rule;
        TRepeatRule got = *n->rule;
        // The rule's start and end are first compared with near() and then set to 0 in both
        // copies, so operator== can compare the remaining fields exactly without failing on
        // sub-millisecond rounding.
        EXPECT_TRUE(near(got.startDateTime, expected.startDateTime) && near(got.endDateTime, expected.endDateTime))
            << got.endDateTime << " " << expected.endDateTime;
        got.startDateTime = expected.startDateTime = 0;
        got.endDateTime = expected.endDateTime = 0;
        EXPECT_EQ(got, expected);
    }
}

// A yearly series that begins before 30 December 1899, where the day count
// runs backwards, maps to the yearly rule like any other; its times stay.
TEST(Ical, YearlySeriesFrom1850MapsToTheYearlyRule)
{
    // Two yearly events on 12 March 1850. The all-day one has no COUNT or UNTIL; the timed one has
    // COUNT=60. Both come before the day count's zero.
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                            "BEGIN:VEVENT\r\nUID:birthday-1850\r\nDTSTAMP:20080101T000000Z\r\n"
                            "DTSTART;VALUE=DATE:18500312\r\nDTEND;VALUE=DATE:18500313\r\n"
                            "RRULE:FREQ=YEARLY\r\nSUMMARY:Birthday\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:toast-1850\r\nDTSTAMP:20080101T000000Z\r\n"
                            "DTSTART:18500312T113000\r\nDTEND:18500312T200000\r\n"
                            "RRULE:FREQ=YEARLY;COUNT=60\r\nSUMMARY:Toast\r\nEND:VEVENT\r\n"
                            "END:VCALENDAR\r\n";
    IcalFormat::TIcalContent content;
    QString error;
    ASSERT_TRUE(IcalFormat::Read(text, Berlin, content, error)) << qPrintable(error);
    EXPECT_TRUE(content.series.empty());
    // For the all-day event the expected end is one millisecond before the exclusive DTEND date of
    // 13 March, which means it still covers 12 March, and ShiftDateTime is used to take that
    // millisecond off.
    struct Case { const char *subject; TDateTime start, end; bool allDay; int count; };
    const Case cases[] = {
        {"Birthday", D(1850, 3, 12), ShiftDateTime(D(1850, 3, 13), -Ms), true, Recurrence::NoEnd},
        {"Toast", D(1850, 3, 12, 11, 30), D(1850, 3, 12, 20, 0), false, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subject);
        const TExchangeNote *n = findNote(content.doc.notes, QString::fromLatin1(c.subject));
        ASSERT_NE(n, nullptr);
        // Start and end are checked as decoded date-time values, which must match exactly.
        EXPECT_EQ(DecodeDateTime(n->start), DecodeDateTime(c.start));
        EXPECT_EQ(DecodeDateTime(n->end), DecodeDateTime(c.end));
        EXPECT_EQ(n->allDay, c.allDay);
        ASSERT_TRUE(n->rule.has_value());
        EXPECT_EQ(n->rule->recType, Recurrence::Yearly);
        EXPECT_EQ(n->rule->recSubtype, Recurrence::ByDay);
        EXPECT_EQ(n->rule->recParam1, 2);
        EXPECT_EQ(n->rule->recParam2, 12);
        // The birthday keeps NoEnd because its RRULE has no limit, and the toast keeps its COUNT
        // of 60.
        EXPECT_EQ(n->rule->endOccurences, c.count);
    }
    // Only the two events come back, and no occurrences were split off.
    EXPECT_EQ(content.doc.notes.size(), 2u);
}

// Exports one layer to an .ics file, checks the text for key lines, then imports the file into a
// fresh store and compares its rows with the source.
TEST(Ical, ExportFileHoldsZoneDatesAlarmsAndTodos)
{
    StoreTestDb src;
    const int layer = src.addLayer(QStringLiteral("Work"));
    // The semicolon in the subject, and the newline and comma in the text, test iCalendar
    // escaping; they are expected below as \;, \n and \,.
    const int timed = src.addNote(QStringLiteral("Dentist; bring card"), D(2030, 7, 5, 10), D(2030, 7, 5, 11), layer,
                                  false, QStringLiteral("line one\nline two, with comma"));
    // The alarm is 15 minutes before the 10:00 start, so it is expected as TRIGGER:-PT15M.
    const int alarm = src.addAlarm(QStringLiteral("Dentist; bring card"), D(2030, 7, 5, 9, 45), layer, timed);
    src.linkAlarm(timed, alarm);
    // An all-day note from 1 to 3 August. It is expected as DATE values whose end is the day after
    // the last day, 20300804.
    src.addNote(QStringLiteral("Holiday"), D(2030, 8, 1, 9), D(2030, 8, 3, 9, 30), layer, true);
    src.addTask(QStringLiteral("Pay rent"), layer, 1, true);
    src.addTask(QStringLiteral("Water plants"), layer, 2, false);

    TExportOptions o;
    o.format = TExportOptions::Ical;
    o.fileName = src.folder() + QStringLiteral("/Work.ics");
    o.startDate = D(2030, 1, 1);
    o.endDate = D(2030, 12, 31);
    o.layerIds = {layer};
    o.zone = Berlin;
    TExportJob job(src.db(), TFormatSettings::us(), D(2030, 1, 1));
    const TExportJob::Counts counts = job.Count(o);
    EXPECT_EQ(counts.notes, 2);
    EXPECT_EQ(counts.tasks, 2);
    // Two notes plus two tasks give four progress steps for this export.
    EXPECT_EQ(TExportJob::ProgressMaximum(o, counts), 4);
    ASSERT_TRUE(job.Run(o).ok());
    QFile f(o.fileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_EQ(parseErrors(text), QStringList());
    // Each line, including its CRLF ending, must appear word for word; the failure message prints
    // the whole file.
    for (const char *line : {"BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n", "DTSTART;TZID=Europe/Berlin:20300705T100000\r\n",
                             "DTSTART;VALUE=DATE:20300801\r\n", "DTEND;VALUE=DATE:20300804\r\n", "TRIGGER:-PT15M\r\n",
                             "SUMMARY:Dentist\\; bring card\r\n", "DESCRIPTION:line one\\nline two\\, with comma\r\n",
                             "STATUS:COMPLETED\r\n", "STATUS:NEEDS-ACTION\r\n"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.constData();

    // The same file read back: the same rows.
    StoreTestDb dest;
    TImportContent content;
    // The file is read as seen from Berlin, the same zone it was written for.
    ASSERT_TRUE(ImportJob::Load(o.fileName, TFormatSettings::us(), content, Berlin).ok());
    EXPECT_EQ(content.kind, TImportContent::Ical);
    TImportOptions io;
    io.newLayerName = QStringLiteral("Work");
    TImportOutcome outcome;
    ASSERT_TRUE(ImportJob::Run(dest.db(), content, io, outcome).ok());
    EXPECT_EQ(outcome.notesAdded, 2);
    EXPECT_EQ(outcome.tasksAdded, 2);
    // Turns each row of a query into its columns joined by '|', so the two stores can be compared
    // as lists of strings in the order the SQL sets.
    auto rows = [](StoreTestDb &db, const char *sql) {
        QStringList out;
        SqliteStatement q = db.db().prepare(QString::fromLatin1(sql));
        while (q.step() == SqliteStatement::Step::Row) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i)
                row.append(q.columnText(i));
            out.append(row.join(QLatin1Char('|')));
        }
        return out;
    };
    const char *notes = "SELECT Subject, Text, AllDay, StartDateTime, EndDateTime, GUID FROM NOTES ORDER BY ID";
    // Subject, text, all-day flag, times and GUID must all be the same in both stores, so the GUID
    // that was written comes back as the same GUID.
    EXPECT_EQ(rows(dest, notes), rows(src, notes));
    // The alarm joined to each note must keep its time and both snooze fields.
    EXPECT_EQ(rows(dest, "SELECT A.StartDateTime, A.SnoozeValue, A.SnoozeType FROM ALARMS A JOIN NOTES N ON N.Alarm_ID = A.ID"),
              rows(src, "SELECT A.StartDateTime, A.SnoozeValue, A.SnoozeType FROM ALARMS A JOIN NOTES N ON N.Alarm_ID = A.ID"));
    // columnText returns the Done column as the texts True and False, in the tasks' No order.
    EXPECT_EQ(rows(dest, "SELECT Subject, Done FROM TASKS ORDER BY No"), (QStringList{"Pay rent|True", "Water plants|False"}));
}

// Hand-written files in the style of three other organisers, read in Berlin.
TEST(Ical, OtherOrganisersFilesKeepTheirTimes)
{
    {
        SCOPED_TRACE("Google: zoned weekly series with EXDATE, a moved and a cancelled occurrence, all-day, UTC");
        const IcalFormat::TIcalContent c = readFixture("google.ics");
        // Exactly one event in this fixture cannot be mapped to a rule and is kept for expansion.
        ASSERT_EQ(c.series.size(), 1u);
        // The moved occurrence arrives as a note of its own at its new time, 17:00 Berlin.
        const TExchangeNote *moved = findNote(c.doc.notes, "Standup (moved)");
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(near(moved->start, D(2030, 2, 4, 17)) && near(moved->end, D(2030, 2, 4, 17, 30)));
        const TExchangeNote *conference = findNote(c.doc.notes, "Conference");
        ASSERT_NE(conference, nullptr);
        EXPECT_TRUE(conference->allDay);
        // The all-day end is the last millisecond before the exclusive end date: 3 March minus Ms,
        // so the event covers 1 and 2 March.
        EXPECT_TRUE(near(conference->start, D(2030, 3, 1)) && near(conference->end, D(2030, 3, 3) - Ms));
        const TExchangeNote *call = findNote(c.doc.notes, "Call with Lisbon");
        ASSERT_NE(call, nullptr);
        EXPECT_TRUE(near(call->start, D(2030, 6, 10, 16)));
        // The three single notes, with the weekly series not among them.
        EXPECT_EQ(c.doc.notes.size(), 3u);

        // New York and Berlin change to summer time three weeks apart.
        const std::vector<TExchangeNote> standups = IcalFormat::Expand(c.series.front(), 2030, 2030);
        // Every Monday from 14 January to the end of 2030, leaving out the three dates that the
        // EXDATE, the move and the cancellation remove; that gives 51 minus 3, or 48.
        std::vector<TDateTime> expected;
        for (QDate d(2030, 1, 14); d.year() == 2030; d = d.addDays(7)) {
            if (d == QDate(2030, 1, 28) || d == QDate(2030, 2, 4) || d == QDate(2030, 2, 11))
                continue;
            // While one zone is on summer time and the other is not, the gap between them is an
            // hour shorter, so the occurrence falls at 14:00 in Berlin instead of 15:00.
            const bool apart = (d > QDate(2030, 3, 10) && d < QDate(2030, 3, 31)) ||
                               (d > QDate(2030, 10, 27) && d < QDate(2030, 11, 3));
            expected.push_back(FromQDate(d) + EncodeTime(apart ? 14 : 15, 0));
        }
        ASSERT_EQ(standups.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(near(standups[i].start, expected[i])) << i << " " << standups[i].start;
            // Each occurrence lasts 30 minutes and has an alarm 10 minutes before its start.
            EXPECT_TRUE(near(standups[i].end - standups[i].start, EncodeTime(0, 30)));
            ASSERT_TRUE(standups[i].alarm.has_value());
            EXPECT_TRUE(near(standups[i].alarm->alarmTime, expected[i] - EncodeTime(0, 10)));
        }
        // Each occurrence gets its own GUID, and a second expansion gives the same GUIDs, which
        // lets a repeated import match them.
        EXPECT_NE(standups[0].guid, standups[1].guid);
        EXPECT_EQ(standups[0].guid, IcalFormat::Expand(c.series.front(), 2030, 2030)[0].guid);
    }
    {
        SCOPED_TRACE("Thunderbird: mapped monthly and yearly rules, alarm after the end, to-dos");
        const IcalFormat::TIcalContent c = readFixture("thunderbird.ics");
        // Every repeating event in this fixture maps to a rule, so nothing is left for expansion.
        EXPECT_TRUE(c.series.empty());
        const TExchangeNote *club = findNote(c.doc.notes, "Book club");
        ASSERT_NE(club, nullptr);
        EXPECT_EQ(club->guid, QStringLiteral("{0F6C5B1E-3D2A-4B8F-9A61-7E2C4D9B1A35}"));
        EXPECT_EQ(club->body, QStringLiteral("Chapter 3, bring snacks\nand the book"));
        EXPECT_TRUE(near(club->start, D(2030, 1, 8, 19, 30)) && near(club->end, D(2030, 1, 8, 21)));
        ASSERT_TRUE(club->rule && club->alarm);
        // The mapped rule is compared as raw fields through rule(), with the note's own start and
        // end as the rule's start and end.
        EXPECT_EQ(*club->rule, rule(2, 1, 1, 5, 1, -1, club->start, club->end));
        // The alarm is an hour before the 19:30 start.
        EXPECT_TRUE(near(club->alarm->alarmTime, D(2030, 1, 8, 18, 30)));
        const TExchangeNote *tax = findNote(c.doc.notes, "Tax deadline");
        ASSERT_NE(tax, nullptr);
        ASSERT_TRUE(tax->rule.has_value());
        EXPECT_TRUE(tax->allDay);
        EXPECT_EQ(tax->rule->recType, 3);
        EXPECT_EQ(tax->rule->recParam1, 4);
        EXPECT_EQ(tax->rule->recParam2, 31);
        const TExchangeNote *dentist = findNote(c.doc.notes, "Dentist");
        ASSERT_TRUE(dentist && dentist->alarm);
        EXPECT_TRUE(near(dentist->alarm->alarmTime, D(2030, 1, 15, 9, 15)));
        // The to-dos come in file order; the first is done and keeps its creation time.
        ASSERT_EQ(c.doc.tasks.size(), 2u);
        EXPECT_EQ(c.doc.tasks[0].subject, QStringLiteral("Renew passport"));
        EXPECT_TRUE(c.doc.tasks[0].done);
        EXPECT_TRUE(near(c.doc.tasks[0].created, D(2029, 10, 1, 10)));
        EXPECT_FALSE(c.doc.tasks[1].done);
    }
    {
        SCOPED_TRACE("Evolution: prefixed TZID, DURATION, EXDATE, floating time, BYSETPOS set, hourly rule");
        const IcalFormat::TIcalContent c = readFixture("evolution.ics");
        const TExchangeNote *lunch = findNote(c.doc.notes, "Lunch with Ada");
        ASSERT_NE(lunch, nullptr);
        EXPECT_TRUE(near(lunch->start, D(2030, 7, 10, 12)));
        // The swims are daily, five times: one series without the excluded day.
        const TExchangeNote *swim = findNote(c.doc.notes, "Swim");
        ASSERT_TRUE(swim && swim->rule && swim->alarm);
        EXPECT_EQ(swim->rule->recType, 0);
        EXPECT_EQ(swim->rule->endOccurences, 5);
        EXPECT_TRUE(near(swim->start, D(2030, 7, 5, 9)) && near(swim->end, D(2030, 7, 5, 9, 45)));
        EXPECT_TRUE(near(swim->alarm->alarmTime, D(2030, 7, 5, 8, 45)));
        // The excluded 7 July stays on the note as one exception whose second member is empty, so
        // no note takes its place.
        EXPECT_EQ(swim->exceptions, (std::vector<TExchangeException>{{D(2030, 7, 7), {}}}));
        // Two events cannot be mapped; they are expanded for 2030 and stored by subject.
        ASSERT_EQ(c.series.size(), 2u);
        std::map<QString, std::vector<TExchangeNote>> expanded;
        for (const IcalFormat::TExpandableSeries &s : c.series)
            expanded[s.model.subject] = IcalFormat::Expand(s, 2030, 2030);
        // The payroll series gives 24 all-day occurrences in 2030, and the second one is on 31
        // January.
        EXPECT_EQ(expanded["Payroll check"].size(), 24u);
        EXPECT_TRUE(near(expanded["Payroll check"][1].start, D(2030, 1, 31)));
        EXPECT_TRUE(expanded["Payroll check"][1].allDay);
        ASSERT_EQ(expanded["Feed the cat"].size(), 4u);
        EXPECT_TRUE(near(expanded["Feed the cat"][1].start, D(2030, 3, 1, 22)));
        // Years outside the series give nothing.
        for (const IcalFormat::TExpandableSeries &s : c.series) {
            if (s.model.subject == QStringLiteral("Feed the cat")) {
                EXPECT_TRUE(IcalFormat::Expand(s, 2031, 2035).empty());
            }
        }
    }
}

// Oddities of files in the wild that still read as the writer meant them.
TEST(Ical, LenientReading)
{
    // The name shown in the trace, the event lines, and the expected start, end and all-day flag.
    struct Case
    {
        const char *name;
        const char *event;
        TDateTime start, end;
        bool allDay;
    };
    // The Windows zone name is read as New York time, so 9:00 in January becomes 15:00 in Berlin.
    // With no DTEND the end equals the start. An end before the start is raised to the start. The
    // unreadable RRULE is dropped, and the floating 9:00 stays 9:00.
    const Case cases[] = {
        {"Windows zone name without VTIMEZONE", "DTSTART;TZID=Eastern Standard Time:20300114T090000\r\n"
                                                "DTEND;TZID=Eastern Standard Time:20300114T100000\r\n",
         D(2030, 1, 14, 15), D(2030, 1, 14, 16), false},
        {"IANA zone without VTIMEZONE", "DTSTART;TZID=America/New_York:20300714T090000\r\n", D(2030, 7, 14, 15),
         D(2030, 7, 14, 15), false},
        {"end before start", "DTSTART:20300114T090000Z\r\nDTEND:20300114T080000Z\r\n", D(2030, 1, 14, 10),
         D(2030, 1, 14, 10), false},
        {"all-day without end", "DTSTART;VALUE=DATE:20300114\r\n", D(2030, 1, 14), D(2030, 1, 15) - Ms, true},
        {"unreadable RRULE", "DTSTART:20300114T090000\r\nRRULE:FREQ=SOMETIMES\r\n", D(2030, 1, 14, 9),
         D(2030, 1, 14, 9), false},
    };
    // Each event is placed in the same one-event calendar with UID "odd", so every case must
    // produce the GUID that GuidForUid derives from it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:odd\r\nSUMMARY:Odd\r\n") +
                                c.event + "END:VEVENT\r\nEND:VCALENDAR\r\n";
        IcalFormat::TIcalContent content;
        QString error;
        ASSERT_TRUE(IcalFormat::Read(file, Berlin, content, error)) << qPrintable(error);
        ASSERT_EQ(content.doc.notes.size(), 1u);
        EXPECT_TRUE(content.series.empty());
        const TExchangeNote &n = content.doc.notes.front();
        EXPECT_TRUE(near(n.start, c.start) && near(n.end, c.end)) << n.start << " " << n.end;
        EXPECT_EQ(n.allDay, c.allDay);
        EXPECT_FALSE(n.rule.has_value());
        EXPECT_EQ(n.guid, IcalFormat::GuidForUid(QStringLiteral("odd")));
    }
}

// A daily series in New York keeps its rule only for a user in New York: in
// Berlin its time of day moves for a week each autumn (27 October to 2 November 2030), which no rule of ours
// does, although the first hundred occurrences (May to August) agree.
TEST(Ical, SeriesFromAnotherZoneIsCheckedOverWholeYears)
{
    // A daily 15-minute event at 9:00 New York time, starting 1 May 2030, with no end.
    const QByteArray file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:daily\r\nSUMMARY:Check-in\r\n"
                            "DTSTART;TZID=America/New_York:20300501T090000\r\n"
                            "DTEND;TZID=America/New_York:20300501T091500\r\n"
                            "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    IcalFormat::TIcalContent inBerlin, inNewYork;
    QString error;
    // The same text is read twice, once for a user in Berlin and once for a user in New York.
    ASSERT_TRUE(IcalFormat::Read(file, Berlin, inBerlin, error));
    ASSERT_TRUE(IcalFormat::Read(file, QTimeZone("America/New_York"), inNewYork, error));

    ASSERT_EQ(inNewYork.doc.notes.size(), 1u);
    // In its own zone every occurrence keeps its wall-clock time, so the event maps to a rule and
    // nothing is kept for expansion.
    EXPECT_TRUE(inNewYork.series.empty());
    ASSERT_TRUE(inNewYork.doc.notes[0].rule.has_value());
    EXPECT_EQ(inNewYork.doc.notes[0].rule->recType, 0);

    ASSERT_EQ(inBerlin.series.size(), 1u);
    const std::vector<TExchangeNote> days = IcalFormat::Expand(inBerlin.series.front(), 2030, 2030);
    // From 1 May to 31 December 2030: 31+30+31+31+30+31+30+31 = 245 days.
    ASSERT_EQ(days.size(), 245u);
    for (const TExchangeNote &n : days) {
        const QDate d = ToQDate(n.start);
        // 15:00 in Berlin, except in the week when Berlin has left summer time and New York has
        // not.
        const int hour = d >= QDate(2030, 10, 27) && d <= QDate(2030, 11, 2) ? 14 : 15;
        EXPECT_TRUE(near(n.start, FromQDate(d) + EncodeTime(hour, 0))) << qPrintable(d.toString(Qt::ISODate));
    }
}

TEST(Ical, ImportModesMatchUidsAndReportExpansions)
{
    StoreTestDb db;
    const int layer = db.addLayer(QStringLiteral("Calendar"));
    const QString file = testDataPath(QStringLiteral("ical/import/google.ics"));
    TImportContent content;
    ASSERT_TRUE(ImportJob::Load(file, TFormatSettings::us(), content, Berlin).ok());
    // Three single notes plus one series; the preview marks the series with "(repeats)".
    EXPECT_EQ(content.noteCount(), 4);
    EXPECT_TRUE(content.NotePreview(TFormatSettings::us()).contains(QStringLiteral("  1/14/2030 -  Standup  (repeats)")));

    TImportOptions o;
    o.targetLayerId = layer;
    // Series are expanded only for 2030.
    o.firstYear = o.lastYear = 2030;
    TImportOutcome first;
    ASSERT_TRUE(ImportJob::Run(db.db(), content, o, first).ok());
    // 3 single notes plus 48 occurrences of the weekly series, each occurrence with its own alarm.
    EXPECT_EQ(first.notesAdded, 3 + 48);
    EXPECT_EQ(first.seriesExpanded, 1);
    EXPECT_EQ(first.occurrencesExpanded, 48);
    EXPECT_EQ(ImportJob::ExpansionSummary(first),
              QStringLiteral("1 repeating events had no matching repeat rule and were imported as 48 single notes "
                             "(2030 to 2030)."));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM ALARMS").toInt(), 48);

    struct Mode
    {
        TImportOptions::Duplicates mode;
        int added, replaced, skipped, notesAfter;
    };
    // Each mode runs again over the 51 stored notes, matched by GUID. DoNotImport skips all of
    // them, Replace overwrites them in place, and Allow adds 51 more for 102. The modes run in
    // this order, so Allow sees the store that Replace left.
    const Mode modes[] = {
        {TImportOptions::DoNotImport, 0, 0, 51, 51},
        {TImportOptions::Replace, 0, 51, 0, 51},
        {TImportOptions::Allow, 51, 0, 0, 102},
    };
    for (const Mode &m : modes) {
        o.duplicates = m.mode;
        TImportOutcome again;
        ASSERT_TRUE(ImportJob::Run(db.db(), content, o, again).ok());
        EXPECT_EQ(again.notesAdded, m.added) << m.mode;
        EXPECT_EQ(again.notesReplaced, m.replaced) << m.mode;
        EXPECT_EQ(again.notesSkipped, m.skipped) << m.mode;
        EXPECT_EQ(db.count("NOTES"), m.notesAfter) << m.mode;
    }
    // Replacing left one alarm per note, not a second one.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM ALARMS").toInt(), 96);
}

TEST(Ical, GarbageIsRefusedAndChangesNothing)
{
    TempEnv env;
    // The command line's clock is fixed at 1 January 2030.
    FixedClock clock(D(2030, 1, 1));
    const CommandLine::Environment cli{env.dataHome() + QStringLiteral("/Quillmark/Selvane"), env.filePath("res"),
                                       &clock, {}};
    // Runs the command line with its output and errors captured in strings that are cleared before
    // each call, and returns the exit code.
    auto run = [&](const QStringList &args, QString &out, QString &err) {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        return CommandLine::Run(args, cli, o, e);
    };
    QString out, err;
    // The agenda command must first succeed on the empty environment.
    ASSERT_EQ(run({"agenda"}, out, err), 0) << qPrintable(err);
    struct Bad
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    // Each bad file with the text its error must contain. The PNG bytes are given with an explicit
    // length of 16 so that the embedded zero bytes are kept. In baddate.ics the valid second event
    // does not save the file.
    const Bad bad[] = {
        {"empty.ics", QByteArray(), "no calendar"},
        {"binary.ics", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "no calendar"},
        {"nostart.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nSUMMARY:Lost\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "\"Lost\" has no valid start"},
        {"baddate.ics",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:y\r\nDTSTART:2030-13-45\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:z\r\nDTSTART:20300101T100000\r\nSUMMARY:Fine\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "has no valid start"},
    };
    for (const Bad &b : bad) {
        const QString path = env.filePath(QString::fromLatin1(b.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.bytes);
        f.close();
        // Every bad file exits with 1, and the error names both the reason and the file.
        EXPECT_EQ(run({"import", path}, out, err), 1) << b.name;
        EXPECT_TRUE(err.contains(QLatin1String(b.reason))) << qPrintable(err);
        EXPECT_TRUE(err.contains(QLatin1String(b.name))) << qPrintable(err);
    }
    // Not a layer, not a note came of it.
    ASSERT_EQ(run({"export", env.filePath("all.ics")}, out, err), 0) << qPrintable(err);
    // Exporting everything finds no notes or tasks, so none of the refused imports wrote anything.
    EXPECT_TRUE(out.contains("Exported 0 notes and 0 tasks")) << qPrintable(out);

    // A good file through the command line, with its years.
    const QString google = testDataPath(QStringLiteral("ical/import/google.ics"));
    // A range of years, 2031-2031, expands the series into 52 notes for 2031. A single year
    // without a range is refused with an error that names the option.
    EXPECT_EQ(run({"import", google, "--years", "2031-2031"}, out, err), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains("as 52 single notes (2031 to 2031)")) << qPrintable(out);
    EXPECT_EQ(run({"import", google, "--years", "2031"}, out, err), 1);
    EXPECT_TRUE(err.contains("--years")) << qPrintable(err);
}
