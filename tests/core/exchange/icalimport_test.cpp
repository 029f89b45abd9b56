// iCalendar files read and written component by component: bounded
// expansion that says where it stopped, sub-daily rules only on request,
// whole RDATE lists, empty events left out, overrides before their master.
#include "core/datetime/datetime.h"
#include "core/db/sqlitedb.h"
#include "core/exchange/exportjob.h"
#include "core/exchange/icalformat.h"
#include "core/exchange/importjob.h"
#include "core/store/repeatrule.h"
#include "qtprint.h"
#include "support/dates.h"
#include "support/storetestdb.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QTimeZone Berlin("Europe/Berlin");

QByteArray calendar(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n" + events + "END:VCALENDAR\r\n";
}

QByteArray event(const QByteArray &uid, const QByteArray &lines)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

struct Imported
{
    TResult loaded;
    TResult result;
    TImportOutcome outcome;
    TImportContent content;
};

// Load and Run into a new layer, as the dialog and the command line do.
Imported import(StoreTestDb &db, const QString &file, TImportOptions o)
{
    Imported i;
    i.loaded = ImportJob::Load(file, TFormatSettings::us(), i.content, Berlin);
    if (!i.loaded)
        return i;
    o.newLayerName = QStringLiteral("Imported");
    i.result = ImportJob::Run(db.db(), i.content, o, i.outcome);
    return i;
}

QStringList noteLines(StoreTestDb &db)
{
    QStringList lines;
    SqliteStatement q = db.db().prepare(QStringLiteral(
        "SELECT Subject, StartDateTime, EndDateTime, AllDay FROM NOTES ORDER BY StartDateTime, Subject"));
    while (q.step() == SqliteStatement::Step::Row)
        lines.append(
            QStringList{q.columnText(0), q.columnText(1), q.columnText(2), q.columnText(3)}.join(QLatin1Char('|')));
    return lines;
}

} // namespace

// A tiny file must not flood the calendar: a rule by the minute comes only
// on request, and any rule brings at most the chosen number of notes; the
// report names the event and its last note, and the years claimed are the
// years reached.
TEST(IcalImport, FloodingRulesAreBoundedAndTheCutIsReported)
{
    const QByteArray minutely =
        calendar(event("tick", "DTSTART:20250101T000000\r\nRRULE:FREQ=MINUTELY\r\nSUMMARY:Tick\r\n"));
    ASSERT_LT(minutely.size(), 250);
    // Daily in every month: no rule of ours says it that way, so it is expanded.
    const QByteArray daily = calendar(event(
        "day", "DTSTART:20250101T090000\r\nRRULE:FREQ=DAILY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12\r\nSUMMARY:Day\r\n"));
    const QString lastDay = QDate(2025, 1, 1).addDays(9999).toString(Qt::ISODate);
    struct Case
    {
        const char *name;
        QByteArray file;
        int lastYear;
        bool subDaily;
        int maxOccurrences;
        int notes;
        QString summary; // a part of it; empty: the import fails
        QString leftOut;
    };
    const Case cases[] = {
        {"minutely, not asked for",
         minutely,
         2031,
         false,
         10000,
         0,
         {},
         QStringLiteral("1 event repeating hourly or more often was not imported: \"Tick\".")},
        {"minutely, asked for",
         minutely,
         2031,
         true,
         10000,
         10000,
         QStringLiteral("as 10000 single notes (2025 to 2025).\nOne of them was cut at 10000 occurrences: \"Tick\" "
                        "(10000 notes, the last on 2025-01-07 22:39)."),
         {}},
        {"minutely, fewer asked for",
         minutely,
         2031,
         true,
         30,
         30,
         QStringLiteral("\"Tick\" (30 notes, the last on 2025-01-01 00:29)"),
         {}},
        {"daily over the years to 9999",
         daily,
         9999,
         false,
         10000,
         10000,
         QStringLiteral(
             "(2025 to 2052).\nOne of them was cut at 10000 occurrences: \"Day\" (10000 notes, the last on %1 09:00).")
             .arg(lastDay),
         {}},
        {"daily within its years",
         daily,
         2025,
         false,
         10000,
         365,
         QStringLiteral("as 365 single notes (2025 to 2025)."),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StoreTestDb db;
        const QString file = writeFile(db.folder() + QStringLiteral("/flood.ics"), c.file);
        TImportOptions o;
        o.firstYear = 2025;
        o.lastYear = c.lastYear;
        o.subDaily = c.subDaily;
        o.maxOccurrences = c.maxOccurrences;
        const Imported i = import(db, file, o);
        ASSERT_TRUE(i.loaded.ok()) << qPrintable(i.loaded.error());
        EXPECT_EQ(i.content.ical.subDaily, c.file == minutely ? 1 : 0);
        EXPECT_EQ(db.count("NOTES"), c.notes);
        if (c.summary.isEmpty()) {
            ASSERT_FALSE(i.result.ok());
            EXPECT_TRUE(i.result.error().startsWith(QStringLiteral("Nothing was imported.")))
                << qPrintable(i.result.error());
            EXPECT_TRUE(i.result.error().contains(c.leftOut)) << qPrintable(i.result.error());
            continue;
        }
        ASSERT_TRUE(i.result.ok()) << qPrintable(i.result.error());
        EXPECT_TRUE(ImportJob::ExpansionSummary(i.outcome).contains(c.summary))
            << qPrintable(ImportJob::ExpansionSummary(i.outcome));
        EXPECT_TRUE(ImportJob::Remarks(i.outcome).contains(c.summary));
    }
}

// RDATE lists are read whole (libical's parser keeps 500 values of a line),
// and within the bound.
TEST(IcalImport, LongRdateListsAreReadWhole)
{
    QByteArray rdates = "RDATE:20300101T100000";
    for (int i = 1; i < 600; ++i)
        rdates += "," + QDate(2030, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T100000";
    const QByteArray file = calendar(
        event("many", "DTSTART:20300101T100000\r\nDTEND:20300101T110000\r\nSUMMARY:Many\r\n" + rdates + "\r\n"));
    struct Case
    {
        int maxOccurrences, notes;
        bool cut;
    };
    for (const Case c : {Case{10000, 600, false}, Case{550, 550, true}}) {
        StoreTestDb db;
        TImportOptions o;
        o.firstYear = 2030;
        o.lastYear = 2032;
        o.maxOccurrences = c.maxOccurrences;
        const Imported i = import(db, writeFile(db.folder() + QStringLiteral("/rdates.ics"), file), o);
        ASSERT_TRUE(i.result.ok()) << qPrintable(i.result.error());
        EXPECT_EQ(db.count("NOTES"), c.notes);
        EXPECT_EQ(i.outcome.seriesCut, c.cut ? 1 : 0);
        EXPECT_EQ(db.scalar("SELECT MAX(StartDateTime) FROM NOTES").toString().left(10),
                  QDate(2030, 1, 1).addDays(c.notes - 1).toString(Qt::ISODate));
    }
}

// An event with nothing in it is no note: left out and counted; a file of
// nothing else imports nothing and says why.
TEST(IcalImport, EmptyEventsAreSkippedAndCounted)
{
    const QByteArray empties = event("e1", "") + event("e2", "SUMMARY: \r\nDESCRIPTION:\r\n");
    const QByteArray withOne = calendar(empties + event("real", "DTSTART:20300101T100000\r\nSUMMARY:Real\r\n"));
    StoreTestDb db;
    const Imported i = import(db, writeFile(db.folder() + QStringLiteral("/some.ics"), withOne), {});
    ASSERT_TRUE(i.result.ok()) << qPrintable(i.result.error());
    EXPECT_EQ(i.content.noteCount(), 1);
    EXPECT_EQ(i.outcome.notesAdded, 1);
    EXPECT_EQ(i.outcome.notesEmpty, 2);
    EXPECT_EQ(ImportJob::LeftOutReport(i.outcome),
              QStringLiteral("2 empty records (no subject, no text and no date) were skipped."));

    StoreTestDb other;
    const Imported none = import(other, writeFile(other.folder() + QStringLiteral("/none.ics"), calendar(empties)), {});
    ASSERT_TRUE(none.loaded.ok());
    EXPECT_FALSE(none.result.ok());
    EXPECT_TRUE(none.result.error().contains(QStringLiteral("2 empty records"))) << qPrintable(none.result.error());
    EXPECT_EQ(other.count("NOTES"), 0);
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM LAYERS WHERE Name = 'Imported'").toInt(), 0)
        << "the new layer went with the rest";
}

// An override takes its occurrence out of the series wherever it stands in
// the file: the master is held until the file is read, not written before
// its override is known. Expanded, the occurrence leaves a gap; with a rule
// of ours, it is the series' exception and the override replaces it.
TEST(IcalImport, AnOverrideBeforeOrAfterItsMasterReplacesItsOccurrence)
{
    const QByteArray moved = event("s", "RECURRENCE-ID:20300108T090000\r\nDTSTART:20300108T110000\r\n"
                                        "DTEND:20300108T120000\r\nSUMMARY:Moved\r\n");
    const QByteArray weekly = "DTSTART:20300101T090000\r\nDTEND:20300101T100000\r\n"
                              "RRULE:FREQ=WEEKLY;COUNT=4\r\nSUMMARY:Weekly\r\n";
    struct Case
    {
        const char *name;
        QByteArray master;
        QStringList expected; // subject|start of the notes stored
        bool ours;            // the series keeps a rule of ours
    };
    const Case cases[] = {
        {"expanded (an RDATE no rule of ours has)",
         event("s", weekly + "RDATE:20300103T090000\r\n"),
         {"Weekly|2030-01-01 09:00", "Weekly|2030-01-03 09:00", "Moved|2030-01-08 11:00", "Weekly|2030-01-15 09:00",
          "Weekly|2030-01-22 09:00"},
         false},
        {"a rule of ours", event("s", weekly), {"Weekly|2030-01-01 09:00", "Moved|2030-01-08 11:00"}, true},
    };
    for (const Case &c : cases) {
        for (const bool overrideFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (overrideFirst ? ", override first" : ", master first"));
            StoreTestDb db;
            const QByteArray file = calendar(overrideFirst ? moved + c.master : c.master + moved);
            TImportOptions o;
            o.firstYear = o.lastYear = 2030;
            const Imported i = import(db, writeFile(db.folder() + QStringLiteral("/moved.ics"), file), o);
            ASSERT_TRUE(i.result.ok()) << qPrintable(i.result.error());
            const QStringList lines = noteLines(db);
            ASSERT_EQ(lines.size(), c.expected.size()) << qPrintable(lines.join(QLatin1Char('\n')));
            for (qsizetype k = 0; k < lines.size(); ++k)
                EXPECT_TRUE(lines[k].startsWith(c.expected[k])) << qPrintable(lines[k]);
            EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM NOTES N JOIN REPEAT R ON R.ID = N.Repeat_ID").toInt(),
                      c.ours ? 1 : 0);

            // Read as the import's second reading does: the series and its
            // override come out together, linked both ways.
            QBuffer first(const_cast<QByteArray *>(&file));
            first.open(QIODevice::ReadOnly);
            IcalFormat::TReadOptions counting;
            counting.holding = IcalFormat::TReadOptions::HoldNone;
            IcalFormat::TReadReport scan;
            QString error;
            ASSERT_TRUE(IcalFormat::ReadStream(first, Berlin, counting, {}, scan, error)) << qPrintable(error);
            QBuffer second(const_cast<QByteArray *>(&file));
            second.open(QIODevice::ReadOnly);
            IcalFormat::TReadOptions known;
            known.holding = IcalFormat::TReadOptions::HoldKnown;
            known.overrideUids = &scan.overrideUids;
            IcalFormat::TIcalContent read;
            IcalFormat::TReadSink sink;
            sink.note = [&](TExchangeNote &&n) {
                read.doc.notes.push_back(std::move(n));
                return true;
            };
            sink.series = [&](IcalFormat::TExpandableSeries &&s) {
                read.series.push_back(std::move(s));
                return true;
            };
            IcalFormat::TReadReport report;
            ASSERT_TRUE(IcalFormat::ReadStream(second, Berlin, known, sink, report, error)) << qPrintable(error);
            if (!c.ours) {
                ASSERT_EQ(read.series.size(), 1u);
                EXPECT_EQ(IcalFormat::Expand(read.series.front(), 2030, 2030).size(), 4u);
                continue;
            }
            ASSERT_EQ(read.series.size(), 0u);
            ASSERT_EQ(read.doc.notes.size(), 2u);
            const TExchangeNote &series = read.doc.notes[0];
            const TExchangeNote &replacement = read.doc.notes[1];
            ASSERT_TRUE(series.rule.has_value());
            ASSERT_EQ(series.exceptions.size(), 1u);
            EXPECT_EQ(series.exceptions[0].day, EncodeDate(2030, 1, 8));
            EXPECT_EQ(series.exceptions[0].replacementGuid, replacement.guid);
            ASSERT_TRUE(replacement.replaces.has_value());
            EXPECT_EQ(replacement.replaces->seriesGuid, series.guid);
            EXPECT_EQ(replacement.replaces->day, EncodeDate(2030, 1, 8));
        }
    }
}

// Export writes note by note into a file that replaces the old one when
// complete; reading it back (also past the exchange file's whole-file
// bound, which .ics no longer has) gives the same notes, rules and alarms.
TEST(IcalImport, AStreamedExportOfManyNotesReadsBackEqual)
{
    StoreTestDb src;
    const int layer = src.addLayer(QStringLiteral("Many"));
    constexpr int Count = 4000;
    SqliteTransaction filling(src.db(), SqliteTransaction::Kind::Immediate);
    for (int i = 0; i < Count; ++i) {
        const TDateTime start = D(2030, 1 + i % 12, 1 + i % 28, 8 + i % 10, i % 60);
        const int id = src.addNote(QStringLiteral("Note %1 \u00e9").arg(i), start, start + EncodeTime(1, 15), layer,
                                   i % 7 == 0, QStringLiteral("text %1\nline two").arg(i));
        if (i % 5 == 0)
            src.addRule(id, true, Recurrence::Weekly, 0, 1 + i % 3, Recurrence::WeekdayBit(start), 0, Recurrence::NoEnd,
                        start, start + EncodeTime(1, 15));
        if (i % 4 == 0)
            src.linkAlarm(id,
                          src.addAlarm(QStringLiteral("Note %1 \u00e9").arg(i), start - EncodeTime(0, 30), layer, id));
    }
    src.addTask(QStringLiteral("A task"), layer, 1);
    ASSERT_TRUE(filling.commit());
    const QString file = src.folder() + QStringLiteral("/many.ics");
    writeFile(file, "an earlier file");
    TExportJob job(src.db(), TFormatSettings::us(), 0);
    TExportOptions o;
    o.format = TExportOptions::Ical;
    o.fileName = file;
    o.startDate = D(2030, 1, 1);
    o.endDate = D(2030, 12, 31);
    o.layerIds = {layer};
    o.zone = Berlin;
    ASSERT_TRUE(job.Run(o).ok());
    ASSERT_GT(QFileInfo(file).size(), 1 << 20); // more than one piece went to the file

    TImportLimits small;
    TImportContent content;
    ASSERT_TRUE(ImportJob::Load(file, TFormatSettings::us(), content, Berlin, small).ok());
    EXPECT_EQ(content.noteCount(), Count);
    EXPECT_EQ(content.taskCount(), 1);
    EXPECT_EQ(content.ical.series, 0);
    StoreTestDb dest;
    TImportOptions io;
    io.newLayerName = QStringLiteral("Back");
    TImportOutcome outcome;
    ASSERT_TRUE(ImportJob::Run(dest.db(), content, io, outcome).ok());
    EXPECT_EQ(outcome.notesAdded, Count);
    EXPECT_EQ(noteLines(dest), noteLines(src));
    const char *const rows = "SELECT n.GUID, r.RecType, r.RecParam_1, r.RecParam_2, a.StartDateTime FROM NOTES n "
                             "LEFT JOIN REPEAT r ON r.ID = n.Repeat_ID LEFT JOIN ALARMS a ON a.ID = n.Alarm_ID "
                             "ORDER BY n.GUID";
    auto table = [&](StoreTestDb &db) {
        QStringList lines;
        SqliteStatement q = db.db().prepare(QString::fromLatin1(rows));
        while (q.step() == SqliteStatement::Step::Row)
            lines.append(
                QStringList{q.columnText(0), q.columnText(1), q.columnText(2), q.columnText(3), q.columnText(4)}.join(
                    QLatin1Char('|')));
        return lines;
    };
    EXPECT_EQ(table(dest), table(src));
    EXPECT_EQ(dest.count("TASKS"), 1);
}

// The import reads the file again: one changed since it was previewed is
// refused rather than imported unseen.
TEST(IcalImport, AFileChangedAfterItsPreviewIsRefused)
{
    StoreTestDb db;
    const QString file = writeFile(db.folder() + QStringLiteral("/one.ics"),
                                   calendar(event("a", "DTSTART:20300101T100000\r\nSUMMARY:One\r\n")));
    TImportContent content;
    ASSERT_TRUE(ImportJob::Load(file, TFormatSettings::us(), content, Berlin).ok());
    writeFile(file, calendar(event("a", "DTSTART:20300101T100000\r\nSUMMARY:One\r\n")
                             + event("b", "DTSTART:20300102T100000\r\nSUMMARY:Two\r\n")));
    TImportOptions o;
    o.newLayerName = QStringLiteral("One");
    TImportOutcome outcome;
    const TResult result = ImportJob::Run(db.db(), content, o, outcome);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().contains(QStringLiteral("changed after it was read"))) << qPrintable(result.error());
    EXPECT_EQ(db.count("NOTES"), 0);
}

// A zone defined after a repeating event that waits for the end of the file
// leaves that event's zone as it was (libical sorts a calendar's zones in
// place when one is added).
TEST(IcalImport, AZoneDefinedLaterLeavesAnEarlierSeriesInItsZone)
{
    auto zone = [](const QByteArray &id, const QByteArray &offset) {
        return "BEGIN:VTIMEZONE\r\nTZID:" + id + "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:"
               + offset + "\r\nTZOFFSETTO:" + offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    };
    const QByteArray file = calendar(
        zone("Zz/Three", "+0300")
        + event("three",
                "DTSTART;TZID=Zz/Three:20300101T120000\r\nRRULE:FREQ=DAILY;COUNT=3;BYMONTH=1\r\nSUMMARY:Three\r\n")
        + zone("Aa/Five", "+0500") + event("five", "DTSTART;TZID=Aa/Five:20300101T120000\r\nSUMMARY:Five\r\n"));
    IcalFormat::TIcalContent content;
    QString error;
    ASSERT_TRUE(IcalFormat::Read(file, Berlin, content, error)) << qPrintable(error);
    ASSERT_EQ(content.series.size(), 1u);
    const std::vector<TExchangeNote> days = IcalFormat::Expand(content.series.front(), 2030, 2030);
    ASSERT_EQ(days.size(), 3u);
    for (const TExchangeNote &n : days)
        EXPECT_EQ(ToQDateTime(n.start).time(), QTime(10, 0)) << qPrintable(ToQDateTime(n.start).toString(Qt::ISODate));
    ASSERT_EQ(content.doc.notes.size(), 1u);
    EXPECT_EQ(ToQDateTime(content.doc.notes.front().start).time(), QTime(8, 0));
}
