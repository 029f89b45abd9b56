/*
 * Drives a recurring note through the open calendar by loading an occurrence with a series scope
 * and then saving or deleting it. The results are checked in the day lists, the agenda, the
 * printed list, a CSV export, the raw SQLite rows and undo. The fixture opens a fresh calendar in
 * a temporary folder with a fixed clock and a prompt that answers yes when unscripted, so each
 * test starts from an empty file. Helpers turn day lists into "subject hh:mm" strings and dump
 * whole tables, so the states before and after a change can be compared as text.
 */
#include "core/app/opencalendar.h"
#include "core/exchange/agenda.h"
#include "core/exchange/csvformat.h"
#include "core/exchange/exportservice.h"
#include "core/printing/listprinting.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"
#include "support/scriptedprompt.h"
#include "support/tempenv.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Editing and deleting one occurrence of a series, or a series from a day
// on, through the open calendar, as the window does it.

namespace {

TDateTime day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

TDateTime at(int y, int m, int d, int h, int n)
{
    return EncodeDateTime(y, m, d, h, n);
}

class SeriesOccurrencesTest : public ::testing::Test
{
protected:
    // ASSERT in SetUp stops the test here if the calendar cannot be opened in the temporary
    // folder, so no test body runs against a closed calendar.
    void SetUp() override { ASSERT_TRUE(calendar.Open(env.path(), QString())); }

    // A weekly note on Tuesdays 18:00 to 19:00 from 6 January 2026, with
    // an alarm 15 minutes before.
    int addChoir()
    {
        // Starts from the editor's defaults for a new note on 6 January and overrides only what
        // the series needs.
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, day(2026, 1, 6), today, {});
        c.subject = "Choir";
        c.allDay = false;
        c.start = at(2026, 1, 6, 18, 0);
        c.end = at(2026, 1, 6, 19, 0);
        c.alarmOn = true;
        c.alarmChoice = 2; // 15 minutes
        c.recurrenceOn = true;
        c.recurrence.kind = Recurrence::Weekly;
        c.recurrence.weeklyEvery = 1;
        // 6 January 2026 is a Tuesday, so the first occurrence falls on the start day itself.
        c.recurrence.weekdayMask = Recurrence::TuesdayBit;
        c.recurrence.endMode = TRecurrenceControls::NoEndDate;
        const TNoteWrite w = calendar.SaveNewNote(c);
        // EXPECT rather than ASSERT because the helper returns a value; callers check that the id
        // is above zero.
        EXPECT_TRUE(w.ok) << qPrintable(w.message);
        return w.id;
    }

    TNoteEditorContent occurrence(int noteId, TDateTime on, TSeriesScope scope)
    {
        // Fills the content the way the window does before showing the editor; the scope decides
        // whether it describes the single occurrence or the series from that day on, as the tests
        // check through recurrenceOn.
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::EditNote, on, today, {});
        EXPECT_TRUE(calendar.LoadOccurrence(noteId, on, scope, c));
        return c;
    }

    // "subject hh:mm" of every line of the day.
    QStringList lines(TDateTime d)
    {
        QStringList out;
        // Each line's entry start supplies the time that is printed after the line text.
        for (const auto &line : calendar.calendarData()->FillDayList(d).lines) {
            int h = 0, n = 0, s = 0, ms = 0;
            // Only hours and minutes go into the string; seconds and milliseconds are decoded and
            // dropped.
            DecodeTime(line.entry->start, h, n, s, ms);
            out << QStringLiteral("%1 %2:%3")
                       .arg(line.text)
                       .arg(h, 2, 10, QLatin1Char('0'))
                       .arg(n, 2, 10, QLatin1Char('0'));
        }
        return out;
    }

    // Every day of January and February 2026 with its lines.
    QStringList twoMonths()
    {
        QStringList out;
        // Adding 1 steps one day, covering 1 January to 28 February inclusive.
        for (TDateTime d = day(2026, 1, 1); d <= day(2026, 2, 28); d += 1) {
            const QStringList l = lines(d);
            // Days without lines are left out, so the result holds only entries such as
            // "2026-01-06: Choir 18:00".
            if (!l.isEmpty())
                out << FormatDateTime(QStringLiteral("yyyy-mm-dd"), d, TFormatSettings::us()) + ": "
                           + l.join(QStringLiteral(", "));
        }
        return out;
    }

    QString dump(const char *sql)
    {
        QString out;
        // Every column is read as text and followed by '|', and every row ends with a newline, so
        // a count query yields "0|\n" as compared below.
        SqliteStatement q = calendar.database().connection().prepare(QString::fromLatin1(sql));
        while (q.step() == SqliteStatement::Step::Row) {
            for (int c = 0; c < q.columnCount(); ++c)
                out += q.columnText(c) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        return out;
    }

    QString everyRow()
    {
        // Covers all four tables a series change can touch, so comparing two snapshots catches any
        // row left over or missing.
        return dump("SELECT * FROM NOTES ORDER BY ID") + dump("SELECT * FROM ALARMS ORDER BY ID")
               + dump("SELECT * FROM REPEAT ORDER BY ID") + dump("SELECT * FROM REPEAT_EXCEPTIONS ORDER BY ID");
    }

    TempEnv env;
    // Answers yes to any confirmation the calendar asks for that the test has not scripted.
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    // A fixed today and clock keep the editor defaults and the agenda independent of the real
    // date.
    TDateTime today = day(2026, 1, 1);
    FixedClock clock{at(2026, 1, 1, 12, 0)};
    TOpenCalendar calendar{clock, prompt};
};

} // namespace

// The user's scenario on a fresh file: a weekly series; one Tuesday moved to
// the Wednesday; another deleted; the time changed from next month on. The
// day lists, the agenda, the printed list and a CSV export all show exactly
// that, also after the file is opened again.
TEST_F(SeriesOccurrencesTest, MoveDeleteAndChangeFromNextMonthOn)
{
    const int choir = addChoir();
    ASSERT_GT(choir, 0);

    // A single occurrence loads as a plain note without recurrence, at that day's time.
    TNoteEditorContent moved = occurrence(choir, day(2026, 1, 13), TSeriesScope::ThisOccurrence);
    EXPECT_FALSE(moved.recurrenceOn);
    EXPECT_EQ(moved.start, at(2026, 1, 13, 18, 0));
    // Moves the occurrence to the Wednesday, the 14th, at the same hours.
    moved.start = at(2026, 1, 14, 18, 0);
    moved.end = at(2026, 1, 14, 19, 0);
    // The occurrence is still named by its series day, the 13th, not by the day it moves to.
    const TNoteWrite m = calendar.SaveOccurrence(choir, day(2026, 1, 13), TSeriesScope::ThisOccurrence, moved);
    ASSERT_TRUE(m.ok) << qPrintable(m.message);

    // Opened from the day list of a day the occurrence covers.
    EXPECT_EQ(calendar.OccurrenceDay(choir, day(2026, 1, 20)), day(2026, 1, 20));
    ASSERT_TRUE(calendar.DeleteOccurrence(choir, day(2026, 1, 20), TSeriesScope::ThisOccurrence).ok);

    // For "this and following" the content keeps its recurrence, so saving splits the series at 3
    // February.
    TNoteEditorContent later = occurrence(choir, day(2026, 2, 3), TSeriesScope::ThisAndFollowing);
    EXPECT_TRUE(later.recurrenceOn);
    later.start = at(2026, 2, 3, 19, 30);
    later.end = at(2026, 2, 3, 20, 30);
    const TNoteWrite f = calendar.SaveOccurrence(choir, day(2026, 2, 3), TSeriesScope::ThisAndFollowing, later);
    ASSERT_TRUE(f.ok) << qPrintable(f.message);

    // The 13th moved to the 14th, the 20th deleted, and from 3 February on at 19:30 instead of
    // 18:00.
    const QStringList expected{
        "2026-01-06: Choir 18:00", "2026-01-14: Choir 18:00", "2026-01-27: Choir 18:00", "2026-02-03: Choir 19:30",
        "2026-02-10: Choir 19:30", "2026-02-17: Choir 19:30", "2026-02-24: Choir 19:30",
    };
    EXPECT_EQ(twoMonths(), expected);

    // The moved occurrence rings at its own time, the series' rings skip the
    // days taken out.
    const TLBoxNoteData *own = calendar.calendarData()->FindEntryById(m.id, EntryKind::Note);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->hasAlarm());
    EXPECT_EQ(DecodeDateTime(own->alarmTime), DecodeDateTime(at(2026, 1, 14, 17, 45)));

    SqliteDatabase &db = calendar.database().connection();
    // 59 days from 1 January reach 28 February (31 + 28).
    const QStringList agenda = AgendaLines(db, clock, day(2026, 1, 1), 59);
    QStringList agendaDays;
    for (const QString &line : agenda)
        agendaDays << line.section(QLatin1Char('\t'), 0, 1);
    EXPECT_EQ(agendaDays,
              (QStringList{"2026-01-06\t18:00", "2026-01-14\t18:00", "2026-01-27\t18:00", "2026-02-03\t19:30",
                           "2026-02-10\t19:30", "2026-02-17\t19:30", "2026-02-24\t19:30"}))
        << qPrintable(agenda.join('\n'));

    std::vector<TDateTime> printed;
    for (const TPrintNote &p : CollectPrintNotes(*calendar.calendarData(), {day(2026, 1, 1), day(2026, 2, 28)}))
        printed.push_back(p.day);
    EXPECT_EQ(printed, (std::vector<TDateTime>{day(2026, 1, 6), day(2026, 1, 14), day(2026, 1, 27), day(2026, 2, 3),
                                               day(2026, 2, 10), day(2026, 2, 17), day(2026, 2, 24)}));

    TExportOptions o;
    o.format = TExportOptions::Csv;
    o.tasks = false;
    o.startDate = day(2026, 1, 1);
    o.endDate = day(2026, 2, 28);
    // Exports only the primary layer, where the series was saved.
    o.layerIds = {calendar.layers()->LayerIdByName(TLayerList::PrimaryName())};
    o.fileName = env.filePath("out.csv");
    {
        TExportService exporter(TFormatSettings::us(), today);
        ASSERT_TRUE(exporter.Open(calendar.database().path(), false).ok());
        ASSERT_TRUE(exporter.Run(o).ok());
    }
    QFile csv(o.fileName);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QStringList csvDays;
    // Records end in CRLF; record 0 is the header, so the loop starts at 1.
    const QStringList records = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QStringList fields = CsvFormat::SplitFields(records[i]);
        ASSERT_GE(fields.size(), 3);
        // Fields 1 and 2 hold the date and the time of each record.
        csvDays << fields[1] + " " + fields[2];
    }
    // Both lists are sorted so the check does not depend on the export's row order.
    csvDays.sort();
    QStringList csvExpected;
    for (const TDateTime d : printed) {
        // The printed days before 3 February keep 18:00, those from 3 February on have 19:30.
        const TDateTime time = d >= day(2026, 2, 3) ? EncodeTime(19, 30) : EncodeTime(18, 0);
        csvExpected << CsvFormat::DateText(d, TFormatSettings::us()) + " "
                           + CsvFormat::TimeText(time, TFormatSettings::us());
    }
    csvExpected.sort();
    EXPECT_EQ(csvDays, csvExpected) << qPrintable(records.join('\n'));

    // Reopening proves the changes are in the file and not only in memory.
    calendar.Close();
    ASSERT_TRUE(calendar.Open(env.path(), QString()));
    EXPECT_EQ(twoMonths(), expected);
}

// Only this occurrence: changed and taken back, or deleted and taken back,
// the rows are exactly as before; any later change ends the undo.
TEST_F(SeriesOccurrencesTest, UndoTakesTheLastOccurrenceChangeBack)
{
    const int choir = addChoir();
    // Snapshot of all rows right after the series is saved, for comparison after each undo.
    const QString before = everyRow();
    // Saving a new series offers no undo.
    EXPECT_TRUE(calendar.UndoText().isEmpty());

    TNoteEditorContent c = occurrence(choir, day(2026, 1, 13), TSeriesScope::ThisOccurrence);
    c.subject = "Choir, other room";
    ASSERT_TRUE(calendar.SaveOccurrence(choir, day(2026, 1, 13), TSeriesScope::ThisOccurrence, c).ok);
    EXPECT_EQ(lines(day(2026, 1, 13)), QStringList{"Choir, other room 18:00"});
    EXPECT_EQ(calendar.UndoText(), "Undo Occurrence Change");
    std::vector<TCalendarChange> announced;
    // Connected only after the save, so only the announcement from the undo is collected.
    QObject::connect(&calendar, &TOpenCalendar::changed,
                     [&](const TCalendarChange &change) { announced.push_back(change); });
    ASSERT_TRUE(calendar.UndoOccurrence().ok);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].notes.changed, QList<int>{choir});
    EXPECT_EQ(announced[0].notes.removed.size(), 1);
    EXPECT_EQ(everyRow(), before);
    EXPECT_EQ(lines(day(2026, 1, 13)), QStringList{"Choir 18:00"});
    // Undo is used up once taken.
    EXPECT_TRUE(calendar.UndoText().isEmpty());

    ASSERT_TRUE(calendar.DeleteOccurrence(choir, day(2026, 1, 20), TSeriesScope::ThisOccurrence).ok);
    EXPECT_TRUE(lines(day(2026, 1, 20)).isEmpty());
    EXPECT_EQ(calendar.UndoText(), "Undo Occurrence Deletion");
    ASSERT_TRUE(calendar.UndoOccurrence().ok);
    EXPECT_EQ(everyRow(), before);
    EXPECT_EQ(lines(day(2026, 1, 20)), QStringList{"Choir 18:00"});

    // A later save of an unrelated note clears the pending occurrence undo, so the deleted day
    // stays deleted.
    ASSERT_TRUE(calendar.DeleteOccurrence(choir, day(2026, 1, 20), TSeriesScope::ThisOccurrence).ok);
    TNoteEditorContent other = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, day(2026, 1, 2), today, {});
    other.subject = "Other";
    ASSERT_TRUE(calendar.SaveNewNote(other).ok);
    EXPECT_TRUE(calendar.UndoText().isEmpty());
    EXPECT_FALSE(calendar.UndoOccurrence().ok);
    EXPECT_TRUE(lines(day(2026, 1, 20)).isEmpty());
}

// Each change is one transaction: a write that fails half-way leaves the
// series as it was, in the file and in the day lists. Deleting the whole
// series takes its exceptions and the notes standing in for occurrences.
TEST_F(SeriesOccurrencesTest, AFailureHalfWayLeavesTheSeriesIntact)
{
    const int choir = addChoir();
    SqliteDatabase &db = calendar.database().connection();
    const QString before = everyRow();

    // The trigger aborts any insert into REPEAT_EXCEPTIONS, so the occurrence save fails part-way;
    // unchanged rows show that nothing written before it was kept.
    ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON REPEAT_EXCEPTIONS BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END"));
    TNoteEditorContent c = occurrence(choir, day(2026, 1, 13), TSeriesScope::ThisOccurrence);
    const TNoteWrite refused = calendar.SaveOccurrence(choir, day(2026, 1, 13), TSeriesScope::ThisOccurrence, c);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.startsWith("The note could not be saved.")) << qPrintable(refused.message);
    EXPECT_EQ(everyRow(), before);
    EXPECT_TRUE(calendar.UndoText().isEmpty());
    // Dropped so the next case fails on its own trigger only.
    ASSERT_TRUE(db.exec("DROP TRIGGER refuse"));

    // The new series cannot be written: the old one keeps its end.
    ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON REPEAT BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // With inserts into REPEAT refused, the split cannot create the new series.
    TNoteEditorContent later = occurrence(choir, day(2026, 2, 3), TSeriesScope::ThisAndFollowing);
    EXPECT_FALSE(calendar.SaveOccurrence(choir, day(2026, 2, 3), TSeriesScope::ThisAndFollowing, later).ok);
    EXPECT_EQ(everyRow(), before);
    // 3 March still shows the series at 18:00, so the old series was not ended at the split.
    EXPECT_EQ(lines(day(2026, 3, 3)), QStringList{"Choir 18:00"});
    ASSERT_TRUE(db.exec("DROP TRIGGER refuse"));

    ASSERT_TRUE(calendar.SaveOccurrence(choir, day(2026, 1, 13), TSeriesScope::ThisOccurrence, c).ok);
    ASSERT_TRUE(calendar.DeleteOccurrence(choir, day(2026, 1, 20), TSeriesScope::ThisOccurrence).ok);
    ASSERT_TRUE(calendar.DeleteOccurrence(choir, day(2026, 1, 27), TSeriesScope::All).ok);
    EXPECT_EQ(dump("SELECT count(*) FROM NOTES"), "0|\n");
    EXPECT_EQ(dump("SELECT count(*) FROM ALARMS"), "0|\n");
    EXPECT_EQ(dump("SELECT count(*) FROM REPEAT_EXCEPTIONS"), "0|\n");
    EXPECT_TRUE(twoMonths().isEmpty());
}

// "This and all following" of a series that ends after a count: the old
// series keeps the occurrences before the day, the new one the rest, so
// both together have as many as before; deleting from a day on removes the
// notes standing in for later occurrences.
TEST_F(SeriesOccurrencesTest, FollowingSplitsACountedSeries)
{
    // An all-day daily series of 10 occurrences: 5 to 14 January.
    TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, day(2026, 1, 5), today, {});
    c.subject = "Course";
    c.allDay = true;
    c.start = day(2026, 1, 5);
    c.end = day(2026, 1, 5);
    c.recurrenceOn = true;
    c.recurrence.kind = Recurrence::Daily;
    c.recurrence.dailyVariant = Recurrence::EveryNDays;
    c.recurrence.dailyEvery = 1;
    c.recurrence.endMode = TRecurrenceControls::EndAfter;
    c.recurrence.endAfterText = "10";
    const int course = calendar.SaveNewNote(c).id;
    ASSERT_GT(course, 0);

    // One day taken out before the split still counts.
    ASSERT_TRUE(calendar.DeleteOccurrence(course, day(2026, 1, 6), TSeriesScope::ThisOccurrence).ok);
    TNoteEditorContent later = occurrence(course, day(2026, 1, 9), TSeriesScope::ThisAndFollowing);
    // 10 occurrences minus the 4 before the 9th (5, 6, 7, 8, the deleted 6th still counted) leaves
    // 6 for the new series: 9 to 14.
    EXPECT_EQ(later.recurrence.endAfterText, "6");
    later.subject = "Course, part two";
    ASSERT_TRUE(calendar.SaveOccurrence(course, day(2026, 1, 9), TSeriesScope::ThisAndFollowing, later).ok);
    QStringList days;
    for (TDateTime d = day(2026, 1, 1); d <= day(2026, 1, 31); d += 1)
        for (const QString &l : lines(d))
            days << QString::number(static_cast<int>(d - day(2026, 1, 1)) + 1) + " " + l.section(' ', 0, -2);
    EXPECT_EQ(days, (QStringList{"5 Course", "7 Course", "8 Course", "9 Course, part two", "10 Course, part two",
                                 "11 Course, part two", "12 Course, part two", "13 Course, part two",
                                 "14 Course, part two"}));

    // The new series' id, taken from the first line on the 9th.
    const int part = calendar.calendarData()->FillDayList(day(2026, 1, 9)).lines[0].entry->id;
    TNoteEditorContent moved = occurrence(part, day(2026, 1, 12), TSeriesScope::ThisOccurrence);
    moved.subject = "Course, moved";
    ASSERT_TRUE(calendar.SaveOccurrence(part, day(2026, 1, 12), TSeriesScope::ThisOccurrence, moved).ok);
    // Deleting from the 11th on removes the 11th to 14th, including the note standing in for the
    // moved 12th.
    ASSERT_TRUE(calendar.DeleteOccurrence(part, day(2026, 1, 11), TSeriesScope::ThisAndFollowing).ok);
    EXPECT_TRUE(lines(day(2026, 1, 11)).isEmpty());
    EXPECT_TRUE(lines(day(2026, 1, 12)).isEmpty()) << "its replacement went with it";
    // All-day lines show 00:00 as their time.
    EXPECT_EQ(lines(day(2026, 1, 10)), QStringList{"Course, part two 00:00"});
}
