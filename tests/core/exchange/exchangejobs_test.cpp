/*
 * Runs the export and import jobs, the agenda and the command line end to end against temporary
 * stores. Most tests export a StoreTestDb store with TExportJob to an exchange, CSV or iCalendar
 * file. ImportJob::Load then parses the file and counts what it holds, and ImportJob::Run writes
 * it into a second store, whose rows are compared through SQL. Source is a shared layer of notes,
 * a rule, an alarm and a task. importFile chains Load and Run, writeExchangeFile and exchangeNote
 * build exchange files by hand, and column turns query rows into '|'-joined strings.
 */
#include "core/datetime/datetime.h"
#include "core/exchange/agenda.h"
#include "core/exchange/commandline.h"
#include "core/exchange/exchangecontainer.h"
#include "core/exchange/exportjob.h"
#include "core/exchange/importjob.h"
#include "core/recurrence/calendardatalist.h"
#include "core/recurrence/repeatdatestablelist.h"
#include "core/store/layerlist.h"
#include "fixturecalendar.h"
#include "qtprint.h"
#include "support/dates.h"
#include "support/storetestdb.h"
#include "support/tempenv.h"
#include "support/tinydisk.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTextStream>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

constexpr double Ms = 1.0 / MsPerDay;

// Notes, alarms, rules and tasks of one layer, as written by the program.
struct Source
{
    // Each Source has a temporary store of its own; layer and the note IDs below are filled by the
    // constructor.
    StoreTestDb store;
    int layer = 0;
    // IDs that tests refer to again: a timed note with text, one with a repeat rule, and an
    // all-day one with an alarm.
    int plain = 0, repeating = 0, withAlarm = 0;

    Source()
    {
        layer = store.addLayer(QStringLiteral("Work"));
        plain = store.addNote(QStringLiteral("Dentist"), D(2008, 1, 5, 10), D(2008, 1, 5, 11), layer, false,
                              QStringLiteral("bring card"));
        repeating = store.addNote(QStringLiteral("Choir"), D(2008, 1, 7, 19), D(2008, 1, 7, 21), layer);
        // The round-trip test reads this rule back as RecType 1, RecParam_1 2, RecParam_2 2 and
        // EndOccurences 10, starting with its note.
        store.addRule(repeating, true, 1, 0, 2, 2, 0, 10, D(2008, 1, 7, 19), D(2008, 1, 7, 21));
        // The all-day Flight on 9 January; its alarm rings at 20:00 on the evening before.
        withAlarm = store.addNote(QStringLiteral("Flight"), D(2008, 1, 9), D(2008, 1, 10), layer, true);
        const int alarm = store.addAlarm(QStringLiteral("Flight"), D(2008, 1, 8, 20), layer, withAlarm);
        // The alarm names the note and the note names the alarm; the imports check both links.
        store.linkAlarm(withAlarm, alarm);
        // Outside lies in 2009, past the options' interval, and Other layer sits in the primary
        // layer, outside layerIds. Neither is exported, so Work exports three notes.
        store.addNote(QStringLiteral("Outside"), D(2009, 1, 1, 10), D(2009, 1, 1, 11), layer);
        // One task, done, numbered 1.
        store.addTask(QStringLiteral("Pay rent"), layer, 1, true);
        store.addNote(QStringLiteral("Other layer"), D(2008, 1, 5, 10), D(2008, 1, 5, 11), store.primaryId());
    }

    // Options for a given format and file that cover all of 2008 and only the Work layer.
    TExportOptions options(TExportOptions::Format format, const QString &file) const
    {
        TExportOptions o;
        o.format = format;
        o.fileName = file;
        o.startDate = D(2008, 1, 1);
        o.endDate = D(2008, 12, 31);
        o.layerIds = {layer};
        return o;
    }
};

// Load parses the file with the given format settings, US by default. A failed load returns its
// result and nothing is written; otherwise Run writes the content into db under the options and
// fills outcome.
TResult importFile(SqliteDatabase &db, const QString &file, TImportOptions o, TImportOutcome &outcome,
                   const TFormatSettings &fs = TFormatSettings::us())
{
    TImportContent content;
    const TResult loaded = ImportJob::Load(file, fs, content);
    if (!loaded)
        return loaded;
    return ImportJob::Run(db, content, o, outcome);
}

// Reads a whole file; a failed open is reported with its path.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(file);
    return f.readAll();
}

// An exchange file around the given notes and tasks elements.
void writeExchangeFile(const QString &file, const QByteArray &notes, const QByteArray &tasks = QByteArray())
{
    // The index is a bare [date] section and the document a version 5.0 Layer. Notes and tasks go
    // into their elements exactly as given, so empty or malformed records can be written on
    // purpose. A failed ASSERT returns from this function only, leaving no file, and the caller
    // goes on.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ExchangeContainer::Build("[date]\r\nLastSaved=39448\r\n\r\n",
                                     "<?xml version=\"1.0\"?><Layer v=\"5.0\"><Notes>" + notes + "</Notes><Tasks>"
                                         + tasks + "</Tasks></Layer>"));
}

// A minimal note numbered i, on day 1 + i % 28 of January 2008 from 9 to 10. Its times are day
// numbers with five decimals and a full stop; note 30 falls on 3 January.
QByteArray exchangeNote(int i)
{
    return QStringLiteral("<Note><Subject>Note %1</Subject><StartTime>%2</StartTime><EndTime>%3</EndTime></Note>")
        .arg(i)
        .arg(D(2008, 1, 1 + i % 28, 9), 0, 'f', 5)
        .arg(D(2008, 1, 1 + i % 28, 10), 0, 'f', 5)
        .toUtf8();
}

// Runs a query and returns one string per row, its columns' text joined by '|', in the order the
// query gives.
QStringList column(StoreTestDb &db, const QString &sql)
{
    QStringList out;
    SqliteStatement q = db.db().prepare(sql);
    while (q.step() == SqliteStatement::Step::Row) {
        QStringList row;
        for (int i = 0; i < q.columnCount(); ++i)
            row.append(q.columnText(i));
        out.append(row.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace

TEST(ExchangeJobs, ExchangeFileRoundTripAsNewLayer)
{
    Source src;
    const QString file = src.store.folder() + QStringLiteral("/Work.slv");
    TExportJob job(src.store.db(), TFormatSettings::german(), D(2008, 2, 1));
    const TExportOptions o = src.options(TExportOptions::Exchange, file);
    // Count sees the three Work notes of 2008 and the one task.
    const TExportJob::Counts counts = job.Count(o);
    EXPECT_EQ(counts.notes, 3);
    EXPECT_EQ(counts.tasks, 1);
    EXPECT_EQ(TExportJob::ProgressMaximum(o, counts), 8);
    int last = 0;
    // The progress callback gets the current step; its last value must reach the maximum worked
    // out before, 8.
    ASSERT_TRUE(job.Run(o, nullptr, [&](int p) { last = p; }).ok());
    EXPECT_EQ(last, 8);

    StoreTestDb dest;
    TImportOptions io;
    // The name comes from the file's base name. Work is not among the existing names, so it is
    // used as is.
    io.newLayerName = ImportJob::NewLayerName(file, {QStringLiteral("Primary")});
    EXPECT_EQ(io.newLayerName, QStringLiteral("Work"));
    TImportOutcome outcome;
    ASSERT_TRUE(importFile(dest.db(), file, io, outcome).ok());
    EXPECT_EQ(outcome.notesAdded, 3);
    EXPECT_EQ(outcome.tasksAdded, 1);
    // The new layer carries that name.
    EXPECT_EQ(dest.scalar("SELECT Name FROM LAYERS WHERE ID = ?", {outcome.layerId}).toString(), "Work");

    // Same rows, one millisecond later, linked as before.
    EXPECT_EQ(column(dest, "SELECT Subject, Text, AllDay, StartDateTime, EndDateTime FROM NOTES ORDER BY ID"),
              (QStringList{"Dentist|bring card|False|2008-01-05 10:00:00.001|2008-01-05 11:00:00.001",
                           "Choir||False|2008-01-07 19:00:00.001|2008-01-07 21:00:00.001",
                           "Flight||True|2008-01-09 00:00:00.001|2008-01-09 23:59:59.999"}));
    // The rule row keeps its start at 19:00 exactly; only note times move by a millisecond. The
    // note and the rule must refer to each other.
    EXPECT_EQ(column(dest, "SELECT RecType, RecParam_1, RecParam_2, EndOccurences, StartDateTime FROM REPEAT"),
              QStringList{"1|2|2|10|2008-01-07 19:00:00.000"});
    EXPECT_EQ(dest.scalar("SELECT COUNT(*) FROM NOTES N JOIN REPEAT R ON R.ID = N.Repeat_ID AND R.Note_ID = N.ID "
                          "WHERE N.Subject = 'Choir'")
                  .toInt(),
              1);
    // The alarm keeps its time, gets snooze value 5, and shares its note's GUID.
    EXPECT_EQ(column(dest, "SELECT A.StartDateTime, A.SnoozeValue, A.GUID = N.GUID FROM ALARMS A JOIN NOTES N "
                           "ON N.Alarm_ID = A.ID AND A.Note_ID = N.ID"),
              QStringList{"2008-01-08 20:00:00.000|5|1"});
    // The task keeps its subject, its done flag and its number 1.
    EXPECT_EQ(column(dest, "SELECT Subject, Done, No FROM TASKS"), QStringList{"Pay rent|True|1"});
    // The notes keep their GUIDs in a database that lacks them.
    EXPECT_EQ(dest.scalar("SELECT COUNT(*) FROM NOTES WHERE GUID = ?",
                          {src.store.scalar("SELECT GUID FROM NOTES WHERE ID = ?", {src.plain})})
                  .toInt(),
              1);

    // A second import as a new layer copies every note under new GUIDs.
    io.newLayerName = QStringLiteral("Work(1)");
    // A second import as Work(1) adds three more notes; six distinct GUIDs show that none was
    // reused.
    ASSERT_TRUE(importFile(dest.db(), file, io, outcome).ok());
    EXPECT_EQ(outcome.notesAdded, 3);
    EXPECT_EQ(dest.scalar("SELECT COUNT(DISTINCT GUID) FROM NOTES").toInt(), 6);
}

TEST(ExchangeJobs, DuplicateModesIntoAnExistingLayer)
{
    Source src;
    const QString file = src.store.folder() + QStringLiteral("/Work.slv");
    TExportJob job(src.store.db(), TFormatSettings::us(), D(2008, 2, 1));
    // Exported with US settings into the source store's folder.
    ASSERT_TRUE(job.Run(src.options(TExportOptions::Exchange, file)).ok());

    // Into the very database it came from: every note is found by its GUID.
    TImportOptions o;
    // Into the Work layer of the very store the file came from, notes only.
    o.targetLayerId = src.layer;
    o.tasks = false;
    TImportOutcome outcome;
    ASSERT_TRUE(importFile(src.store.db(), file, o, outcome).ok());
    // With the duplicate mode left at its default, every note's GUID is found: all three are
    // skipped and the store keeps its five notes.
    EXPECT_EQ(outcome.notesSkipped, 3);
    EXPECT_EQ(src.store.count("NOTES"), 5);

    // Replacing keeps the GUID and leaves one alarm and one rule per note.
    const QString guid = src.store.scalar("SELECT GUID FROM NOTES WHERE ID = ?", {src.withAlarm}).toString();
    // The Flight note's subject is changed in the store, so Replace must bring back the file's
    // Flight under the same GUID.
    ASSERT_TRUE(src.store.db().exec("UPDATE NOTES SET Subject = 'changed' WHERE ID = " + QString::number(src.withAlarm)));
    o.duplicates = TImportOptions::Replace;
    ASSERT_TRUE(importFile(src.store.db(), file, o, outcome).ok());
    EXPECT_EQ(outcome.notesReplaced, 3);
    EXPECT_EQ(src.store.count("NOTES"), 5);
    // Replacing makes no extra alarm or rule rows: one of each remains in the whole store.
    EXPECT_EQ(src.store.count("ALARMS"), 1);
    EXPECT_EQ(src.store.count("REPEAT"), 1);
    EXPECT_EQ(src.store.scalar("SELECT Subject FROM NOTES WHERE GUID = ?", {guid}).toString(), "Flight");
    // The replaced note is still linked to an alarm.
    EXPECT_EQ(src.store.scalar("SELECT COUNT(*) FROM NOTES N JOIN ALARMS A ON A.ID = N.Alarm_ID WHERE N.ID = ?",
                               {src.withAlarm})
                  .toInt(),
              1);

    // Allow adds the three notes again under new GUIDs, eight distinct in eight notes, and the
    // task, numbered after the existing one.
    o.duplicates = TImportOptions::Allow;
    o.tasks = true;
    ASSERT_TRUE(importFile(src.store.db(), file, o, outcome).ok());
    EXPECT_EQ(outcome.notesAdded, 3);
    EXPECT_EQ(outcome.tasksAdded, 1);
    EXPECT_EQ(src.store.count("NOTES"), 8);
    EXPECT_EQ(src.store.scalar("SELECT COUNT(DISTINCT GUID) FROM NOTES").toInt(), 8);
    EXPECT_EQ(src.store.scalar("SELECT MAX(No) FROM TASKS").toInt(), 2);
}

// CSV records carry no GUID: into an existing layer they are found by
// subject, or by text when the subject is empty, the lowest ID first, and
// only in that layer. Each note meets one record at most, and the notes
// this import writes meet none.
TEST(ExchangeJobs, CsvDuplicatesAreFoundBySubjectOrTextOnceEach)
{
    // Two Dentists, a note without a subject, and a Gym in another layer.
    auto fill = [](StoreTestDb &store) {
        // Builds the same starting layer for each case and returns its ID.
        const int layer = store.addLayer(QStringLiteral("Home"));
        store.addNote(QStringLiteral("Dentist"), D(2008, 1, 1, 9), D(2008, 1, 1, 10), layer, false, "a");
        store.addNote(QStringLiteral("Dentist"), D(2008, 1, 2, 9), D(2008, 1, 2, 10), layer, false, "b");
        store.addNote(QString(), D(2008, 1, 3, 9), D(2008, 1, 3, 10), layer, false, "memo");
        store.addNote(QStringLiteral("Gym"), D(2008, 1, 4, 9), D(2008, 1, 4, 10), store.primaryId(), false, "elsewhere");
        return layer;
    };
    TempEnv env;
    const QString file = env.filePath("dups.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Subject,\"Start Date\",Description\r\n"
            "Dentist,1/5/2008,renewed\r\n"  // the first of the two Dentists
            ",1/6/2008,memo\r\n"            // by its text
            "Gym,1/7/2008,x\r\n"            // only in another layer: new
            "Gym,1/8/2008,y\r\n"            // not the Gym just imported: new
            ",1/9/2008,memo\r\n"            // the memo met its record: new
            ",1/10/2008,a\r\n");            // the first Dentist's text, met already: new
    f.close();

    struct Case
    {
        TImportOptions::Duplicates mode;
        int added, replaced, skipped;
        QStringList notes; // the layer's subjects and texts afterwards, by ID
    };
    // DoNotImport skips the first Dentist and the memo and adds the other four. Replace overwrites
    // the same two: the first Dentist's text becomes renewed, and the memo is written over with
    // the same text. Allow adds all six after the three notes already there.
    const Case cases[] = {
        {TImportOptions::DoNotImport, 4, 0, 2, {"Dentist|a", "Dentist|b", "|memo", "Gym|x", "Gym|y", "|memo", "|a"}},
        {TImportOptions::Replace, 4, 2, 0,
         {"Dentist|renewed", "Dentist|b", "|memo", "Gym|x", "Gym|y", "|memo", "|a"}},
        {TImportOptions::Allow, 6, 0, 0,
         {"Dentist|a", "Dentist|b", "|memo", "Dentist|renewed", "|memo", "Gym|x", "Gym|y", "|memo", "|a"}},
    };
    // A fresh store per case, so the modes never see each other's notes.
    for (const Case &c : cases) {
        StoreTestDb store;
        TImportOptions o;
        o.targetLayerId = fill(store);
        o.duplicates = c.mode;
        TImportOutcome outcome;
        ASSERT_TRUE(importFile(store.db(), file, o, outcome).ok()) << c.mode;
        EXPECT_EQ(outcome.notesAdded, c.added) << c.mode;
        EXPECT_EQ(outcome.notesReplaced, c.replaced) << c.mode;
        EXPECT_EQ(outcome.notesSkipped, c.skipped) << c.mode;
        EXPECT_EQ(column(store, QStringLiteral("SELECT Subject, Text FROM NOTES WHERE Layer_ID = %1 ORDER BY ID")
                                    .arg(o.targetLayerId)),
                  c.notes)
            << c.mode;
    }
}

// Many records of one subject replace as many notes of it, one each, and
// the rest are added: none is written over twice, no record is lost.
TEST(ExchangeJobs, CsvRecordsOfOneSubjectMeetOneNoteEach)
{
    TempEnv env;
    const QString file = env.filePath("standup.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A header with a start time column, then five Standup records on 1 to 5 March at 9:00.
    f.write("Subject,\"Start Date\",\"Start Time\"\r\n");
    for (int day = 1; day <= 5; ++day)
        f.write(QStringLiteral("Standup,3/%1/2008,\"9:00:00 AM\"\r\n").arg(day).toUtf8());
    f.close();
    struct Case { TImportOptions::Duplicates mode; int added, replaced, skipped; QStringList starts; };
    // With two Standups already in the layer, Replace moves them to 1 and 2 March and adds the
    // last three. DoNotImport skips the first two records, and the old notes keep 1 and 2 January
    // at 8:00.
    const Case cases[] = {
        {TImportOptions::Replace, 3, 2, 0,
         {"2008-03-01 09:00", "2008-03-02 09:00", "2008-03-03 09:00", "2008-03-04 09:00", "2008-03-05 09:00"}},
        {TImportOptions::DoNotImport, 3, 0, 2,
         {"2008-01-01 08:00", "2008-01-02 08:00", "2008-03-03 09:00", "2008-03-04 09:00", "2008-03-05 09:00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        StoreTestDb store;
        TImportOptions o;
        o.targetLayerId = store.addLayer(QStringLiteral("Office"));
        // Two existing notes with the same subject, at 8:00 on 1 and 2 January.
        store.addNote(QStringLiteral("Standup"), D(2008, 1, 1, 8), D(2008, 1, 1, 8), o.targetLayerId);
        store.addNote(QStringLiteral("Standup"), D(2008, 1, 2, 8), D(2008, 1, 2, 8), o.targetLayerId);
        o.duplicates = c.mode;
        TImportOutcome outcome;
        ASSERT_TRUE(importFile(store.db(), file, o, outcome).ok());
        EXPECT_EQ(outcome.notesAdded, c.added);
        EXPECT_EQ(outcome.notesReplaced, c.replaced);
        EXPECT_EQ(outcome.notesSkipped, c.skipped);
        // Starts are compared to the minute in ID order, so the replaced notes must keep their
        // place.
        EXPECT_EQ(column(store, "SELECT substr(StartDateTime, 1, 16) FROM NOTES WHERE Subject = 'Standup' ORDER BY ID"),
                  c.starts);
    }
}

TEST(ExchangeJobs, FailedImportLeavesNothingBehind)
{
    Source src;
    const QString file = src.store.folder() + QStringLiteral("/Work.slv");
    // The file holds the Work layer's three notes with their alarm and rule, and its task.
    ASSERT_TRUE(TExportJob(src.store.db(), TFormatSettings::us(), 0).Run(src.options(TExportOptions::Exchange, file)).ok());
    // The destination store starts with one layer.
    StoreTestDb dest;
    // The task comes after every note: the failure strikes late.
    ASSERT_TRUE(dest.db().exec("CREATE TRIGGER full BEFORE INSERT ON TASKS BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    TImportOptions o;
    // Imported as a new layer, so creating the layer is part of what must be undone.
    o.newLayerName = QStringLiteral("Work");
    TImportOutcome outcome;
    const TResult r = importFile(dest.db(), file, o, outcome);
    ASSERT_FALSE(r.ok());
    // The trigger's message reaches the caller in the error.
    EXPECT_TRUE(r.error().contains(QStringLiteral("disk full"))) << qPrintable(r.error());
    EXPECT_EQ(dest.count("NOTES"), 0);
    EXPECT_EQ(dest.count("ALARMS"), 0);
    EXPECT_EQ(dest.count("REPEAT"), 0);
    EXPECT_EQ(dest.count("LAYERS"), 1) << "the new layer goes too";
    // No transaction is left open after the failure.
    EXPECT_FALSE(dest.db().inTransaction());
}

TEST(ExchangeJobs, ExportChoosesRowsAndFailsWithoutHalfFiles)
{
    Source src;
    // A note at 23:59 on the last day of the interval.
    src.store.addNote(QStringLiteral("On end date"), D(2008, 12, 31, 23, 59), D(2008, 12, 31, 23, 59), src.layer);
    TExportJob job(src.store.db(), TFormatSettings::us(), 0);
    TExportOptions o = src.options(TExportOptions::Exchange, QString());
    EXPECT_EQ(job.Count(o).notes, 4) << "the end date is included, the day after is not";
    // An interval of one day in 2007 holds no notes.
    o.startDate = o.endDate = D(2007, 1, 1);
    EXPECT_EQ(job.Count(o).notes, 0);
    EXPECT_EQ(job.Count(o).tasks, 1) << "tasks ignore the interval";
    o.layerIds = {};
    // With no layer chosen there is nothing to export, tasks included.
    EXPECT_EQ(job.Count(o).tasks, 0);

    // A folder that does not exist: an error, and no file.
    o = src.options(TExportOptions::Exchange, src.store.folder() + QStringLiteral("/missing/x.slv"));
    // The folder does not exist; the error names the file.
    const TResult r = job.Run(o);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QStringLiteral("x.slv")));
    // An existing file is replaced whole; no stray temporary files stay.
    const QString file = src.store.folder() + QStringLiteral("/out.slv");
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // An existing file of 100000 bytes, larger than the export will be.
    old.write(QByteArray(100000, 'x'));
    old.close();
    ASSERT_TRUE(job.Run(src.options(TExportOptions::Exchange, file)).ok());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The new file replaces it from the first byte.
    EXPECT_TRUE(written.readAll().startsWith("Quillmark SLV"));
    // Only out.slv itself matches out.slv*, so no temporary file remains beside it.
    EXPECT_EQ(QDir(src.store.folder()).entryList({QStringLiteral("out.slv*")}, QDir::Files).size(), 1);
}

// On a full disk the export fails, says why, and the earlier file stays whole.
TEST(ExchangeJobs, ExportOnAFullDiskKeepsTheEarlierFile)
{
    // A small disk of its own that the test can fill. Where it cannot be mounted, the test is
    // skipped with the reason.
    TinyDisk disk(16);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    Source src;
    TExportJob job(src.store.db(), TFormatSettings::us(), 0);
    for (const auto format : {TExportOptions::Exchange, TExportOptions::Csv, TExportOptions::Ical}) {
        // One file per format, holding the short text earlier, written before the disk is filled.
        const QString file = disk.filePath(QStringLiteral("out") + TExportJob::ExtensionOf(format));
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
    }
    // Fill takes up the rest of the space, so every export runs out of room.
    ASSERT_TRUE(disk.Fill());
    for (const auto format : {TExportOptions::Exchange, TExportOptions::Csv, TExportOptions::Ical}) {
        const QString file = disk.filePath(QStringLiteral("out") + TExportJob::ExtensionOf(format));
        const TResult r = job.Run(src.options(format, file));
        ASSERT_FALSE(r.ok()) << file.toStdString() << ": an export that did not reach the disk was reported as done";
        // The error names the file that was to be written.
        EXPECT_TRUE(r.error().contains(file)) << r.error().toStdString();
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
    }
    // Still only the three earlier files.
    EXPECT_EQ(QDir(disk.path()).entryList({QStringLiteral("out.*")}, QDir::Files).size(), 3)
        << "no temporary file is left behind";
}

// The interval chooses notes; an alarm goes with its note even when it
// rings before the first day (the note on 9 January rings on the 8th).
TEST(ExchangeJobs, ExportedNotesTakeTheirAlarms)
{
    Source src;
    for (const TExportOptions::Format format : {TExportOptions::Exchange, TExportOptions::Ical}) {
        // The same check through an exchange file and through an iCalendar file.
        const QString file = src.store.folder() + (format == TExportOptions::Ical ? QStringLiteral("/a.ics")
                                                                                : QStringLiteral("/a.slv"));
        TExportOptions o = src.options(format, file);
        // The interval starts on 9 January, the note's day, while its alarm rings at 20:00 on the
        // 8th.
        o.startDate = D(2008, 1, 9);
        o.zone = QTimeZone();
        ASSERT_TRUE(TExportJob(src.store.db(), TFormatSettings::us(), 0).Run(o).ok());
        StoreTestDb dest;
        TImportOptions io;
        io.newLayerName = QStringLiteral("Work");
        TImportOutcome outcome;
        ASSERT_TRUE(importFile(dest.db(), file, io, outcome).ok());
        // The alarm arrives with its note and keeps 20:00 exactly in both formats.
        EXPECT_EQ(column(dest, "SELECT N.Subject, A.StartDateTime FROM NOTES N JOIN ALARMS A ON A.ID = N.Alarm_ID "
                               "AND A.Note_ID = N.ID"),
                  QStringList{"Flight|2008-01-08 20:00:00.000"})
            << (format == TExportOptions::Ical ? "ics" : "slv");
    }
}

TEST(ExchangeJobs, FileNames)
{
    using F = TExportOptions;
    // A wrong or missing extension is replaced by the format's own; the right one in any case is
    // left as it is.
    EXPECT_EQ(TExportJob::WithFormatExtension("/t/data.txt", F::Exchange), "/t/data.slv");
    EXPECT_EQ(TExportJob::WithFormatExtension("/t/data", F::Exchange), "/t/data.slv");
    EXPECT_EQ(TExportJob::WithFormatExtension("/t/data.SLV", F::Exchange), "/t/data.SLV");
    EXPECT_EQ(TExportJob::WithFormatExtension("data.slv", F::Csv), "data.csv");
    EXPECT_EQ(TExportJob::ProposedFileName("Work", F::Exchange), "Work.slv");
    // An empty name gives the default base name with the format's extension.
    EXPECT_EQ(TExportJob::ProposedFileName("", F::Csv), "SLVExport.csv");
    const QStringList layers{"Primary", "holidays", "HOLIDAYS(1)"};
    EXPECT_EQ(ImportJob::NewLayerName("/x/holidays.slv", {"Primary"}), "holidays");
    // Clashes are found without regard to case. Holidays takes holidays, so a number is added;
    // with HOLIDAYS(1) taken too, the number is 2.
    EXPECT_EQ(ImportJob::NewLayerName("/x/holidays.slv", {"Primary", "Holidays"}), "holidays(1)");
    EXPECT_EQ(ImportJob::NewLayerName("/x/holidays.slv", layers), "holidays(2)");
    // a.CSV.bak is taken for CSV, and a.txt for no known kind.
    EXPECT_EQ(ImportJob::KindOfFileName("a.CSV.bak"), TImportContent::Csv);
    EXPECT_EQ(ImportJob::KindOfFileName("a.txt"), TImportContent::None);
}

TEST(ExchangeJobs, CsvRoundTripWithOccurrences)
{
    Source src;
    // Every rule now ends after three occurrences.
    ASSERT_TRUE(src.store.db().exec("UPDATE REPEAT SET EndOccurences = 3"));
    const QString file = src.store.folder() + QStringLiteral("/Work.csv");
    // The occurrences are expanded for all rules before the export, and the table is passed to
    // Run.
    TRepeatDatesTableList dates(src.store.db());
    dates.ExpandAll();
    TExportJob job(src.store.db(), TFormatSettings::german(), 0);
    TExportOptions o = src.options(TExportOptions::Csv, file);
    o.endDate = D(2008, 1, 25); // the third occurrence lies beyond
    ASSERT_TRUE(job.Run(o, &dates).ok());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The note's own record covers its first day; the rule adds the later ones.
    EXPECT_EQ(QString::fromUtf8(written.readAll()).count(QLatin1String("Choir,")), 2);

    StoreTestDb dest;
    TImportOptions io;
    io.newLayerName = QStringLiteral("Work");
    TImportOutcome outcome;
    ASSERT_TRUE(importFile(dest.db(), file, io, outcome, TFormatSettings::german()).ok());
    // The Choir occurrences come back as separate notes on 7 and 21 January. The all-day Flight
    // comes back from 09:00 on the 9th to 09:30 on the 10th, and CSV import writes no rule rows.
    EXPECT_EQ(column(dest, "SELECT Subject, AllDay, StartDateTime, EndDateTime FROM NOTES ORDER BY ID"),
              (QStringList{"Dentist|False|2008-01-05 10:00:00.000|2008-01-05 11:00:00.000",
                           "Choir|False|2008-01-07 19:00:00.000|2008-01-07 21:00:00.000",
                           "Choir|False|2008-01-21 19:00:00.000|2008-01-21 21:00:00.000",
                           "Flight|True|2008-01-09 09:00:00.000|2008-01-10 09:30:00.000"}));
    EXPECT_EQ(dest.count("REPEAT"), 0);

    // Into the same layer again: found by subject, so nothing is added.
    io = {};
    // The second import targets the layer the first one created. With default options all four
    // records match notes there by subject and are skipped.
    io.targetLayerId = outcome.layerId;
    ASSERT_TRUE(importFile(dest.db(), file, io, outcome, TFormatSettings::german()).ok());
    EXPECT_EQ(outcome.notesSkipped, 4);
    EXPECT_EQ(dest.count("NOTES"), 4);
}

TEST(ExchangeJobs, CsvDatesReadBackUnderEachLocale)
{
    Source src;
    // A note in 1950 just after midnight, and one that runs past midnight into 1 July.
    src.store.addNote(QStringLiteral("Old"), D(1950, 3, 7, 0, 5), D(1950, 3, 7, 23, 59), src.layer);
    src.store.addNote(QStringLiteral("Noon"), D(2008, 6, 30, 12, 0), D(2008, 7, 1, 12, 30), src.layer);
    const QString sql = QStringLiteral(
        "SELECT Subject, AllDay, StartDateTime, EndDateTime FROM NOTES WHERE Layer_ID = %1 ORDER BY ID");
    // The source rows are the expected values; each import reads with the same format settings the
    // export wrote with.
    const QStringList expected = column(src.store, sql.arg(src.layer));
    const QString file = src.store.folder() + QStringLiteral("/Work.csv");
    // The C locale, US English, German and Russian, each with its own date and time formats.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Russian, QLocale::Russia)}) {
        const TFormatSettings fs = TFormatSettings::fromLocale(locale);
        TExportJob job(src.store.db(), fs, 0);
        TExportOptions o = src.options(TExportOptions::Csv, file);
        // The interval reaches back to 1900 to take in the 1950 note.
        o.startDate = D(1900, 1, 1);
        o.endDate = D(2010, 1, 1);
        ASSERT_TRUE(job.Run(o, nullptr).ok());

        StoreTestDb dest;
        TImportOptions io;
        io.newLayerName = QStringLiteral("Work");
        TImportOutcome outcome;
        ASSERT_TRUE(importFile(dest.db(), file, io, outcome, fs).ok());
        // No record may be unreadable in any locale.
        EXPECT_EQ(outcome.notesUnreadable, 0) << qPrintable(locale.name());
        QStringList got = column(dest, sql.arg(outcome.layerId));
        // All-day notes come back with their fixed times, as written.
        EXPECT_EQ(got.size(), expected.size()) << qPrintable(locale.name());
        for (qsizetype i = 0; i < std::min(got.size(), expected.size()); ++i) {
            if (!expected[i].contains(QLatin1String("|True|"))) {
                EXPECT_EQ(got[i], expected[i]) << qPrintable(locale.name());
            }
        }
    }
}

// Before 30 December 1899 the day count runs backwards while the time of
// day still counts forwards: notes there keep their days and times through
// every file kind, written by us and read back.
TEST(ExchangeJobs, NotesBeforeTheEpochKeepTheirTimesInEveryFormat)
{
    struct Day { int y, m, d; };
    // Six days from 1600 on, around the epoch day 30 December 1899 on both sides.
    const Day days[] = {{1600, 3, 1}, {1815, 6, 18}, {1899, 12, 29}, {1899, 12, 30}, {1899, 12, 31}, {1900, 1, 1}};
    StoreTestDb src;
    const int layer = src.addLayer(QStringLiteral("Old"));
    QStringList stored;
    for (const Day &d : days) {
        src.addNote(QStringLiteral("Battle"), D(d.y, d.m, d.d, 11, 30), D(d.y, d.m, d.d, 20, 0), layer);
        // The wall-clock times each note must keep through the round trip.
        stored.append(QStringLiteral("False|%1 11:30:00.000|%1 20:00:00.000")
                          .arg(QDate(d.y, d.m, d.d).toString(QStringLiteral("yyyy-MM-dd"))));
    }
    // Over the epoch's own midnight: a note over two days keeps its end.
    src.addNote(QStringLiteral("Night"), D(1899, 12, 29, 22, 0), D(1899, 12, 30, 2, 0), layer);
    // Night starts on 29 December and ends at 02:00 on the epoch day itself.
    stored.append(QStringLiteral("False|1899-12-29 22:00:00.000|1899-12-30 02:00:00.000"));

    struct Format { TExportOptions::Format format; const char *ext; };
    for (const Format &f : {Format{TExportOptions::Csv, "csv"}, Format{TExportOptions::Ical, "ics"},
                            Format{TExportOptions::Exchange, "slv"}}) {
        SCOPED_TRACE(f.ext);
        const QString file = src.folder() + QStringLiteral("/old.") + QLatin1String(f.ext);
        TExportJob job(src.db(), TFormatSettings::german(), D(2008, 1, 1));
        TExportOptions o;
        o.format = f.format;
        o.fileName = file;
        // From the first day of MinYear, so no early note falls outside the interval.
        o.startDate = EncodeDate(MinYear, 1, 1);
        o.endDate = D(2008, 1, 1);
        o.layerIds = {layer};
        o.zone = QTimeZone(); // wall-clock times, as they stand
        ASSERT_TRUE(job.Run(o, nullptr).ok());

        StoreTestDb dest;
        TImportOptions io;
        io.newLayerName = QStringLiteral("Old");
        TImportOutcome outcome;
        ASSERT_TRUE(importFile(dest.db(), file, io, outcome, TFormatSettings::german()).ok());
        QStringList expected = stored;
        // Exchange files' notes come back a millisecond later.
        if (f.format == TExportOptions::Exchange)
            expected.replaceInStrings(QStringLiteral(":00.000"), QStringLiteral(":00.001"));
        // The stored rows, in ID order, equal the source's for every format.
        EXPECT_EQ(column(dest, "SELECT AllDay, StartDateTime, EndDateTime FROM NOTES ORDER BY ID"), expected);
    }

    // A file from elsewhere, read as written.
    const QString csv = src.folder() + QStringLiteral("/waterloo.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // ISO dates and 24-hour times, read under the default US settings.
        f.write("Subject,\"Start Date\",\"Start Time\",\"End Date\",\"End Time\"\r\n"
                "Waterloo,1815-06-18,11:30,1815-06-18,20:00\r\n");
    }
    StoreTestDb dest;
    TImportOptions io;
    io.newLayerName = QStringLiteral("Waterloo");
    TImportOutcome outcome;
    ASSERT_TRUE(importFile(dest.db(), csv, io, outcome).ok());
    // Read back exactly, without the millisecond that exchange files add.
    EXPECT_EQ(column(dest, "SELECT StartDateTime, EndDateTime FROM NOTES"),
              QStringList{"1815-06-18 11:30:00.000|1815-06-18 20:00:00.000"});
}

TEST(ExchangeJobs, CsvRecordsWithUnreadableDatesAreLeftOutAndReported)
{
    TempEnv env;
    const QString file = env.filePath("dates.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Subject,\"Start Date\",\"Start Time\",\"End Date\"\r\n"
            "Fine,1/5/2008,\"10:00:00 AM\",1/5/2008\r\n"
            "Start,\"5 Jan 2008\",10:00,1/5/2008\r\n"
            "End,1/5/2008,10:00,2008/13/45\r\n"
            "Open,1/6/2008,\"1:30:00 PM\",\r\n");
    f.close();
    StoreTestDb dest;
    TImportOptions io;
    io.newLayerName = QStringLiteral("dates");
    TImportOutcome outcome;
    ASSERT_TRUE(importFile(dest.db(), file, io, outcome).ok());
    // The record without an end date ends when it starts, at 13:30.
    EXPECT_EQ(column(dest, "SELECT Subject, StartDateTime, EndDateTime FROM NOTES ORDER BY ID"),
              (QStringList{"Fine|2008-01-05 10:00:00.000|2008-01-05 10:00:00.000",
                           "Open|2008-01-06 13:30:00.000|2008-01-06 13:30:00.000"}));
    EXPECT_EQ(outcome.notesAdded, 2);
    EXPECT_EQ(outcome.notesUnreadable, 2);
    EXPECT_EQ(outcome.firstUnreadableLine, 3);
    EXPECT_TRUE(ImportJob::Remarks(outcome).contains(QLatin1String("2 records were not imported")));
    EXPECT_TRUE(ImportJob::Remarks(outcome).contains(QLatin1String("(on lines 3 and 4)")))
        << qPrintable(ImportJob::Remarks(outcome));
}

TEST(ExchangeJobs, CsvImportReadsFilesOfAnySizeRecordByRecord)
{
    StoreTestDb src;
    const int layer = src.addLayer(QStringLiteral("Many"));
    // More than two of the import's multi-row statements, and a remainder.
    constexpr int Count = 150;
    // Each text holds a line break, a comma and quotes, so every record is quoted and spans two
    // lines.
    for (int i = 0; i < Count; ++i)
        src.addNote(QStringLiteral("Note \u00e9 %1").arg(i), D(2008, 1, 1 + i % 28, 9, i % 60), D(2008, 1, 1 + i % 28, 10, i % 60),
                    layer, false, QStringLiteral("first line\r\nsecond, \"quoted\""));
    const QString file = src.folder() + QStringLiteral("/Many.csv");
    TExportJob job(src.db(), TFormatSettings::us(), 0);
    TExportOptions o;
    o.format = TExportOptions::Csv;
    o.fileName = file;
    o.startDate = D(2008, 1, 1);
    o.endDate = D(2008, 12, 31);
    o.layerIds = {layer};
    ASSERT_TRUE(job.Run(o, nullptr).ok());

    TImportLimits small;
    // A 61-byte read chunk makes records straddle chunk boundaries. A record may have at most 200
    // characters, and the preview keeps three lines.
    small.csvChunkBytes = 61;
    small.maxCsvRecordChars = 200;
    small.maxCsvPreviewLines = 3;
    // The file is over 2 KiB, many chunks long.
    ASSERT_GT(QFileInfo(file).size(), 2 * 1024);
    TImportContent content;
    ASSERT_TRUE(ImportJob::Load(file, TFormatSettings::us(), content, QTimeZone::systemTimeZone(), small).ok());
    EXPECT_EQ(content.noteCount(), Count);
    const QStringList preview = content.NotePreview(TFormatSettings::us());
    // Three previewed notes and a last line counting the other 147.
    ASSERT_EQ(preview.size(), 4);
    EXPECT_EQ(preview[0], QStringLiteral("  1/1/2008 -  Note \u00e9 0"));
    EXPECT_EQ(preview[3], QStringLiteral("  ... and %1 more").arg(Count - 3));

    StoreTestDb dest;
    TImportOptions io;
    io.newLayerName = QStringLiteral("Many");
    TImportOutcome outcome;
    int lastPosition = 0, lastMaximum = -1;
    // The callback gets position and maximum; on the last call they must be equal.
    ASSERT_TRUE(ImportJob::Run(dest.db(), content, io, outcome, [&](int position, int maximum) {
                    lastPosition = position;
                    lastMaximum = maximum;
                }).ok());
    EXPECT_EQ(outcome.notesAdded, Count);
    EXPECT_EQ(lastPosition, lastMaximum);
    const QString sql = QStringLiteral("SELECT Subject, Text, StartDateTime, EndDateTime FROM NOTES WHERE Layer_ID = %1 "
                                       "ORDER BY ID");
    // Subjects, texts and times equal the source's row for row, with no millisecond added.
    EXPECT_EQ(column(dest, sql.arg(outcome.layerId)), column(src, sql.arg(layer)));
    // Read only up to its header first (as the command line does), the file
    // is read once as it is written, to the same rows.
    TImportLimits headerOnly = small;
    // Without read-ahead, Load stops after the header and Run reads the records as it writes them.
    headerOnly.csvReadAhead = false;
    TImportContent streamed;
    ASSERT_TRUE(ImportJob::Load(file, TFormatSettings::us(), streamed, QTimeZone::systemTimeZone(), headerOnly).ok());
    StoreTestDb once;
    TImportOutcome onceOutcome;
    ASSERT_TRUE(ImportJob::Run(once.db(), streamed, io, onceOutcome).ok());
    EXPECT_EQ(onceOutcome.notesAdded, Count);
    EXPECT_EQ(column(once, sql.arg(onceOutcome.layerId)), column(src, sql.arg(layer)));
    // Every note gets a GUID of its own, braced upper-case random ones.
    const QStringList guids = column(dest, QStringLiteral("SELECT GUID FROM NOTES WHERE Layer_ID = %1").arg(outcome.layerId));
    // 150 distinct GUIDs.
    EXPECT_EQ(QSet<QString>(guids.begin(), guids.end()).size(), Count);
    for (const QString &guid : guids) {
        EXPECT_EQ(guid, guid.toUpper());
        // Each GUID is a random (version 4) UUID of the DCE variant, written upper case with
        // braces.
        EXPECT_EQ(QUuid::fromString(guid).version(), QUuid::Random) << qPrintable(guid);
        EXPECT_EQ(QUuid::fromString(guid).variant(), QUuid::DCE) << qPrintable(guid);
        EXPECT_EQ(QUuid::fromString(guid).toString(QUuid::WithBraces).toUpper(), guid);
    }

    // One record over the limit: refused with a message, nothing imported.
    small.maxCsvRecordChars = 93; // the header fits, the first record does not
    const TResult refused = ImportJob::Load(file, TFormatSettings::us(), content, QTimeZone::systemTimeZone(), small);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QLatin1String("record that starts on line 2"))) << qPrintable(refused.error());
    EXPECT_EQ(content.kind, TImportContent::None);
}

TEST(ExchangeJobs, CsvImportTakesThePreviewsRecordsOnlyWhileTheFileIsUnchanged)
{
    TempEnv env;
    const QString file = env.filePath("changing.csv");
    // Rewrites the file whole each time.
    auto write = [&](const QByteArray &text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // before holds a quoted two-line description; after has another header and three other
    // records.
    const QByteArray before = "Description,Subject,\"Start Date\"\r\n\"two\r\nlines\",A,1/5/2008\r\nx,B,1/6/2008\r\n";
    const QByteArray after = "Subject,\"Start Date\"\r\nC,1/7/2008\r\nD,1/8/2008\r\nE,1/9/2008\r\n";
    // Kept records, none kept (too many characters), or some and then not.
    for (const qsizetype keptChars : {qsizetype(1) << 20, qsizetype(0), qsizetype(70)}) {
        for (const bool rewrite : {false, true}) {
            write(before);
            TImportLimits limits;
            // keptChars bounds how many record characters Load keeps from its read: a mebibyte
            // keeps both records, 0 keeps none, and 70 keeps some and then stops.
            limits.maxCsvKeptChars = keptChars;
            TImportContent content;
            ASSERT_TRUE(ImportJob::Load(file, TFormatSettings::us(), content, QTimeZone::systemTimeZone(), limits).ok());
            // The rewrite happens between Load and Run.
            if (rewrite)
                write(after);
            StoreTestDb dest;
            TImportOptions io;
            io.newLayerName = QStringLiteral("changing");
            TImportOutcome outcome;
            ASSERT_TRUE(ImportJob::Run(dest.db(), content, io, outcome).ok());
            // Unchanged, Run writes the records as read. Rewritten, it writes what the file holds
            // now, C, D and E, whatever Load had kept.
            const QStringList expected = rewrite ? QStringList{"C|", "D|", "E|"} : QStringList{"A|two\r\nlines", "B|x"};
            EXPECT_EQ(column(dest, "SELECT Subject, Text FROM NOTES ORDER BY ID"), expected) << keptChars << rewrite;
        }
    }
}

TEST(ExchangeJobs, CsvFileThatIsNotUtf8IsReadAsLatin1)
{
    TempEnv env;
    const QString file = env.filePath("latin1.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Subject,\"Start Date\"\r\nFirst,1/5/2008\r\n");
    f.write(QByteArray(300000, ' ')); // the foreign byte comes long after the first records
    // A lone 0xE9 byte is not valid UTF-8; read as Latin-1, it is é.
    f.write("\r\nCaf\xe9,1/6/2008\r\n");
    f.close();
    // Read whole before the import, or only up to the header: then the
    // import meets the byte after writing "First" and starts over.
    for (const bool readAhead : {true, false}) {
        TImportLimits limits;
        limits.csvReadAhead = readAhead;
        TImportContent content;
        ASSERT_TRUE(ImportJob::Load(file, TFormatSettings::us(), content, QTimeZone::systemTimeZone(), limits).ok());
        StoreTestDb dest;
        TImportOptions io;
        io.newLayerName = QStringLiteral("latin1");
        TImportOutcome outcome;
        ASSERT_TRUE(ImportJob::Run(dest.db(), content, io, outcome).ok());
        // Either way First is written once and Café is decoded as Latin-1.
        EXPECT_EQ(column(dest, "SELECT Subject FROM NOTES ORDER BY ID"), (QStringList{"First", "Caf\u00e9"})) << readAhead;
        EXPECT_EQ(outcome.notesAdded, 2) << readAhead;
    }
}

TEST(ExchangeJobs, AnImportThatWritesNothingFailsAndLeavesNoNewLayer)
{
    TempEnv env;
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(env.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    // Both records have dates that cannot be read: one a word, one empty.
    const QString unreadable = write("unreadable.csv", "Subject,\"Start Date\"\r\nA,someday\r\nB,\r\n");
    // One readable record. It is imported below into Existing, so the last case meets only a
    // duplicate.
    const QString fine = write("fine.csv", "Subject,\"Start Date\"\r\nA,2008-01-05\r\n");
    Source src;
    const QString empty = env.filePath("empty.slv");
    TExportOptions eo = src.options(TExportOptions::Exchange, empty);
    // Exported from a new layer that holds nothing, so the file has no notes and no tasks.
    eo.layerIds = {src.store.addLayer(QStringLiteral("Empty"))};
    ASSERT_TRUE(TExportJob(src.store.db(), TFormatSettings::us(), 0).Run(eo, nullptr).ok());

    StoreTestDb dest;
    const int existing = dest.addLayer(QStringLiteral("Existing"));
    TImportOutcome outcome;
    TImportOptions into;
    into.targetLayerId = existing;
    ASSERT_TRUE(importFile(dest.db(), fine, into, outcome).ok());

    struct Case
    {
        const char *name;
        QString file;
        bool newLayer;
        bool ok;
        const char *message;
    };
    // Unreadable dates fail whether a new layer was asked for or not. An empty file fails, while
    // skipping the only record as a duplicate succeeds without writing.
    const Case cases[] = {
        {"unreadable dates, new layer", unreadable, true, false, "(on lines 2 and 3)"},
        {"unreadable dates, existing layer", unreadable, false, false, "2 records were not imported"},
        {"nothing in the file, new layer", empty, true, false, "holds nothing"},
        {"only duplicates skipped", fine, false, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counts before each case. Whether or not it fails, neither may change.
        const int layers = dest.count("LAYERS"), notes = dest.count("NOTES");
        TImportOptions io;
        if (c.newLayer)
            io.newLayerName = QStringLiteral("New");
        else
            io.targetLayerId = existing;
        const TResult r = importFile(dest.db(), c.file, io, outcome);
        EXPECT_EQ(r.ok(), c.ok);
        if (!c.ok) {
            // Failures share a leading sentence followed by the reason.
            EXPECT_TRUE(r.error().startsWith(QLatin1String("Nothing was imported"))) << qPrintable(r.error());
            EXPECT_TRUE(r.error().contains(QLatin1String(c.message))) << qPrintable(r.error());
        }
        EXPECT_EQ(dest.count("LAYERS"), layers);
        EXPECT_EQ(dest.count("NOTES"), notes);
    }
}

TEST(ExchangeJobs, UnreadableFilesAreRefusedWithAMessage)
{
    TImportContent content;
    // The damaged samples are refused on Load with a message and leave content without a kind.
    for (const char *name : {"broken-separator.slv", "truncated.slv", "truncated-xml.slv"}) {
        const TResult r = ImportJob::Load(testDataPath(QStringLiteral("exchange/") + QLatin1String(name)),
                                          TFormatSettings::us(), content);
        EXPECT_FALSE(r.ok()) << name;
        EXPECT_FALSE(r.error().isEmpty());
        EXPECT_EQ(content.kind, TImportContent::None);
    }
    EXPECT_TRUE(ImportJob::Load(testDataPath("exchange/comma-separator.slv"), TFormatSettings::us(), content).ok());
    // The sound sample previews its note as date and subject in US format, and its task by
    // subject.
    EXPECT_EQ(content.NotePreview(TFormatSettings::us()), QStringList{"  1/5/2008 -  Dentist, Dr. Brandt"});
    EXPECT_EQ(content.TaskPreview(), QStringList{"Renew passport"});
}

TEST(Agenda, OccurrencesInDayOrder)
{
    Source src;
    FixedClock clock(D(2008, 1, 1));
    // Ten days from 5 January. Choir appears only on the 7th within them, and Outside, in 2009,
    // not at all.
    const QStringList lines = AgendaLines(src.store.db(), clock, D(2008, 1, 5), 10);
    // Dentist and Other layer share a start. The all-day Flight shows as all-day with an empty end
    // column.
    EXPECT_EQ(lines, (QStringList{"2008-01-05\t10:00\t11:00\tWork\tDentist",
                                  "2008-01-05\t10:00\t11:00\tPrimary\tOther layer",
                                  "2008-01-07\t19:00\t21:00\tWork\tChoir",
                                  "2008-01-09\tall-day\t\tWork\tFlight"}));
}

TEST(Agenda, LinesAreUtf8WithTabsAndLineBreaksOfSubjectsAsSpaces)
{
    StoreTestDb store;
    // The layer name and the subject hold non-ASCII characters, and the subject a tab and a CR LF
    // as well.
    const int layer = store.addLayer(QString::fromUtf8("Büro ☕"));
    store.addNote(QString::fromUtf8("Tee\tund\r\nKuchen 🍰"), D(2008, 3, 3, 12), D(2008, 3, 3, 13, 30), layer);
    const int pill = store.addAlarm(QStringLiteral("Pill"), D(2008, 3, 1, 9, 5), layer);
    // A repeating alarm, Pill, from 1 March at 09:05; its rule lands on the 3rd but not on the
    // 4th.
    store.addRule(pill, false, 0, 0, 2, 0, 0, -1, D(2008, 3, 1, 9, 5), 0);
    FixedClock clock(D(2008, 1, 1));
    // AgendaText gives UTF-8 bytes, one newline-terminated line per entry. The tab and the CR and
    // LF in the subject each become a space, so two spaces stand between und and Kuchen. The alarm
    // line has no end time.
    EXPECT_EQ(AgendaText(store.db(), clock, D(2008, 3, 3), 1),
              QByteArray("2008-03-03\t09:05\t\tBüro ☕\tPill\n"
                         "2008-03-03\t12:00\t13:30\tBüro ☕\tTee und  Kuchen 🍰\n"));
    EXPECT_TRUE(AgendaText(store.db(), clock, D(2008, 3, 4), 1).isEmpty());
    EXPECT_TRUE(AgendaLines(store.db(), clock, D(2008, 3, 4), 1).isEmpty());
}

TEST(Agenda, ALongAgendaGoesOutInPiecesOfWholeLinesAndStopsWhenTheSinkDoes)
{
    StoreTestDb store;
    const int layer = store.addLayer(QStringLiteral("L"));
    const QString padding(200, QLatin1Char('x'));
    for (int i = 0; i < 40; ++i) {
        // 40 notes one minute apart from 8:00 on 1 January, each with a padded subject and a daily
        // rule. Each of the 60 days from 1 February thus lists all 40, 2400 lines.
        const TDateTime start = D(2008, 1, 1, 8) + i / 1440.0;
        const int note = store.addNote(QStringLiteral("Daily %1 ").arg(i) + padding, start, start + 1 / 24.0, layer);
        store.addRule(note, true, 0, 0, 1, 0, 0, -1, start, 0);
    }
    FixedClock clock(D(2008, 1, 1));
    // TAgendaDays holds the agenda, and Write hands it to a sink in pieces.
    const TAgendaDays agenda(store.db(), clock, D(2008, 2, 1), 60);
    QByteArray whole;
    int pieces = 0;
    EXPECT_TRUE(agenda.Write([&](QByteArrayView piece) {
        ++pieces;
        // Every piece ends with a newline, so no line is split between pieces.
        EXPECT_TRUE(piece.endsWith('\n'));
        whole.append(piece);
        return true;
    }));
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(whole.count('\n'), 40 * 60);
    // Joined, the pieces equal AgendaText for the same range.
    EXPECT_EQ(whole, AgendaText(store.db(), clock, D(2008, 2, 1), 60));

    int calls = 0;
    // A sink that refuses the first piece is not called again, and Write returns false.
    EXPECT_FALSE(agenda.Write([&](QByteArrayView) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

TEST(Agenda, ReadingOnlyTheAskedDaysGivesTheLinesOfTheWholeCalendar)
{
    StoreTestDb store;
    const int a = store.addLayer(QStringLiteral("A")), b = store.addLayer(QStringLiteral("B"));
    // A hidden layer, third argument false; its notes must not appear in either listing.
    const int hidden = store.addLayer(QStringLiteral("H"), false);
    store.addNote(QStringLiteral("Lunch"), D(2008, 3, 3, 12), D(2008, 3, 3, 13), a);
    // Trip spans 27 February to 4 March.
    store.addNote(QStringLiteral("Trip"), D(2008, 2, 27, 8), D(2008, 3, 4, 18), a);
    store.addNote(QStringLiteral("Hidden"), D(2008, 3, 3, 9), D(2008, 3, 3, 10), hidden);
    // Two notes alike except for their layer.
    store.addNote(QStringLiteral("Same"), D(2008, 3, 4, 9), D(2008, 3, 4, 10), b);
    store.addNote(QStringLiteral("Same"), D(2008, 3, 4, 9), D(2008, 3, 4, 10), a);
    // An all-day note with equal start and end.
    store.addNote(QStringLiteral("Holiday"), D(2008, 3, 5), D(2008, 3, 5), a, true);
    struct Rule { const char *subject; TDateTime start, end; int type, p1, p2, endOcc; TDateTime ruleEnd; int layer; };
    // Rules of kind 0 and 1 with endless, counted and dated ends. One ends before the later
    // ranges, one spans two days, one starts in April, and one sits in the hidden layer.
    const Rule rules[] = {
        {"Standup", D(2007, 6, 1, 10), D(2007, 6, 1, 11), 0, 1, 0, -1, 0, a},
        {"Count5", D(2008, 2, 25, 14), D(2008, 2, 25, 15), 0, 3, 0, 5, 0, a},
        {"ByDate", D(2008, 1, 1, 7), D(2008, 1, 1, 8), 0, 2, 0, 0, D(2008, 3, 6), b},
        {"Ended", D(2007, 1, 1, 7), D(2007, 1, 1, 8), 0, 1, 0, 0, D(2008, 2, 1), a},
        {"Span2", D(2008, 1, 1, 20), D(2008, 1, 2, 8), 0, 7, 0, -1, 0, a},
        {"Choir", D(2007, 9, 4, 19), D(2007, 9, 4, 21), 1, 1, 2, -1, 0, b},
        {"Later", D(2008, 4, 1, 10), D(2008, 4, 1, 11), 0, 1, 0, -1, 0, a},
        {"Standup", D(2007, 6, 1, 10), D(2007, 6, 1, 11), 0, 1, 0, -1, 0, hidden},
    };
    for (const Rule &r : rules) {
        const int note = store.addNote(QString::fromLatin1(r.subject), r.start, r.end, r.layer);
        store.addRule(note, true, r.type, 0, r.p1, r.p2, 0, r.endOcc, r.start, r.ruleEnd);
    }
    // One repeating alarm and one single alarm.
    const int pill = store.addAlarm(QStringLiteral("Pill"), D(2008, 2, 1, 9), a);
    store.addRule(pill, false, 0, 0, 2, 0, 0, -1, D(2008, 2, 1, 9), 0);
    store.addAlarm(QStringLiteral("Call"), D(2008, 3, 4, 8), b);

    FixedClock clock(D(2008, 1, 1));
    // The reference: a calendar list loaded from all visible layers at once.
    TLayerList layers(store.db());
    layers.LoadLayerList();
    TCalendarDataList whole(store.db(), layers, clock);
    whole.LoadVisibleLayers();
    struct Range { TDateTime from; int days; };
    // Ranges of various lengths, among them one single day and one before most rules start. Each
    // must be non-empty and match the whole calendar's lines.
    for (const Range &r : {Range{D(2008, 3, 1), 10}, Range{D(2008, 3, 4), 1}, Range{D(2008, 2, 20), 42},
                           Range{D(2008, 3, 30), 3}, Range{D(2007, 5, 30), 5}}) {
        const QStringList lines = AgendaLines(store.db(), clock, r.from, r.days);
        EXPECT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines, AgendaLinesOf(whole, layers, r.from, r.days)) << qPrintable(DateToStoredDayText(r.from));
    }
}

// Runs commands against one environment, keeping the last run's output.
struct CommandRunner
{
    // Held by reference, so the environment must outlive the runner.
    const CommandLine::Environment &cli;
    QString out, err;
    int operator()(const QStringList &args)
    {
        // Output of the previous run is dropped, so out and err describe the last run only.
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        return CommandLine::Run(args, cli, o, e);
    }
};

TEST(CommandLine, CommandsOnAFreshHome)
{
    TempEnv env;
    FixedClock clock(D(2008, 1, 1));
    int reloads = 0;
    // The store folder under the data home, a resource path, the fixed clock, and a callback that
    // counts its calls in reloads.
    const CommandLine::Environment cli{env.dataHome() + QStringLiteral("/Quillmark/Selvane"), env.filePath("res"),
                                       &clock, [&] { ++reloads; }};
    auto run = [&](const QStringList &args, QString *outText = nullptr, QString *errText = nullptr) {
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = CommandLine::Run(args, cli, o, e);
        if (outText)
            *outText = out;
        if (errText)
            *errText = err;
        return code;
    };
    QString out, err;
    EXPECT_EQ(run({"--help"}, &out), 0);
    EXPECT_TRUE(out.contains("selvane agenda"));
    EXPECT_EQ(run({"--version"}, &out), 0);
    EXPECT_TRUE(out.contains("Version"));

    const QString sample = testDataPath("exchange/comma-separator.slv");
    // A first import makes a layer named after the file and calls the callback once.
    EXPECT_EQ(run({"import", sample}, &out, &err), 0) << qPrintable(err);
    EXPECT_EQ(reloads, 1);
    // Into that layer with skipping: the single note is skipped, and the callback still runs.
    EXPECT_EQ(run({"import", sample, "--layer", "comma-separator", "--duplicates", "skip"}, &out), 0);
    EXPECT_TRUE(out.contains("1 skipped"));
    EXPECT_EQ(run({"import", sample}, &out), 0);
    // A third import without --layer makes a new layer whose name gets a number.
    EXPECT_TRUE(out.contains("comma-separator(1)"));
    EXPECT_EQ(reloads, 3);

    EXPECT_EQ(run({"agenda", "--from", "2008-01-05", "--days", "1"}, &out), 0);
    // The note's two copies, one per layer.
    EXPECT_EQ(out, "2008-01-05\t10:00\t11:00\tcomma-separator\tDentist, Dr. Brandt\n"
                   "2008-01-05\t10:00\t11:00\tcomma-separator(1)\tDentist, Dr. Brandt\n");
    {
        // Onto a stream's device the same lines go out as they are.
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        QString errText;
        QTextStream o(&device), e(&errText);
        EXPECT_EQ(CommandLine::Run({"agenda", "--from", "2008-01-05", "--days", "1"}, cli, o, e), 0);
        // Written to the device directly, the bytes are the UTF-8 of the text the string stream
        // received.
        EXPECT_EQ(device.data(), out.toUtf8());
        // A device that takes nothing fails the command.
        QBuffer full;
        // A read-only buffer refuses writes, so the command exits with 1 and says why on the error
        // stream.
        full.open(QIODevice::ReadOnly);
        QTextStream f(&full);
        EXPECT_EQ(CommandLine::Run({"agenda", "--from", "2008-01-05", "--days", "1"}, cli, f, e), 1);
        EXPECT_TRUE(errText.contains("Cannot write the agenda")) << qPrintable(errText);
    }

    const QString csv = env.filePath("out.csv");
    EXPECT_EQ(run({"export", csv, "--layer", "comma-separator", "--from", "2008-01-01", "--to", "2008-01-31"}, &out,
                  &err),
              0)
        << qPrintable(err);
    EXPECT_TRUE(QFile::exists(csv));
    EXPECT_EQ(run({"export", env.filePath("out.slv"), "--no-tasks"}, &out), 0);
    // Without --layer both layers' notes are exported, two in all, with tasks left out.
    EXPECT_TRUE(out.contains("2 notes and 0 tasks")) << qPrintable(out);

    struct Bad { QStringList args; const char *message; };
    // Each bad call exits with 1, and its error holds the phrase, compared without regard to case.
    // The calls cover a wrong extension, an unknown layer, an impossible date, a missing file and
    // damaged marks. They also cover an unknown duplicate mode, zero days, a missing value, an
    // unknown command, a command in the wrong case and a misspelled option.
    const Bad bad[] = {
        {{"export", env.filePath("out.txt")}, ".slv, .csv or .ics"},
        {{"export", csv, "--layer", "Nope"}, "no layer named"},
        {{"export", csv, "--from", "2008-13-01"}, "YYYY-MM-DD"},
        {{"import", env.filePath("missing.slv")}, "does not exist"},
        {{"import", testDataPath("exchange/truncated.slv")}, "marks"},
        {{"import", sample, "--duplicates", "maybe"}, "skip, allow or replace"},
        {{"agenda", "--days", "0"}, "--days"},
        {{"agenda", "--from"}, "needs a value"},
        {{"frobnicate"}, "Unknown command"},
        {{"Export", csv}, "did you mean \"export\""},
        {{"--verison"}, "Unknown option \"--verison\""},
    };
    for (const Bad &b : bad) {
        EXPECT_EQ(run(b.args, &out, &err), 1) << qPrintable(b.args.join(' '));
        EXPECT_TRUE(err.contains(QLatin1String(b.message), Qt::CaseInsensitive)) << qPrintable(err);
    }
}

TEST(CommandLine, ImportReportsLeftOutRecordsOnStandardError)
{
    TempEnv env;
    FixedClock clock(D(2008, 1, 1));
    const CommandLine::Environment cli{env.dataHome() + QStringLiteral("/Quillmark/Selvane"), env.filePath("res"),
                                       &clock, {}};
    CommandRunner run{cli, {}, {}};
    // References to the runner's buffers, which each run refills.
    const QString &out = run.out, &err = run.err;
    const QString file = env.filePath("dates.csv");
    auto write = [&](const QByteArray &text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each call replaces the file with the header and the given records.
        f.write("Subject,\"Start Date\"\r\n" + text);
    };

    write("A,someday\r\n");
    // A file of only unreadable records exits with 1 and gives both messages.
    EXPECT_EQ(run({"import", file}), 1);
    EXPECT_TRUE(err.contains(QLatin1String("Nothing was imported"))) << qPrintable(err);
    EXPECT_TRUE(err.contains(QLatin1String("1 record was not imported"))) << qPrintable(err);

    // Some imported: success, the left-out records on standard error, and
    // the layer is "dates" (the failed run left none behind).
    write("A,someday\r\nB,2008-01-05\r\n");
    EXPECT_EQ(run({"import", file}), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains(QLatin1String("Imported 1 notes"))) << qPrintable(out);
    // The layer is dates, not dates(1): the failed run created no layer.
    EXPECT_TRUE(out.contains(QLatin1String("layer \"dates\"."))) << qPrintable(out);
    EXPECT_TRUE(err.contains(QLatin1String("1 record was not imported because its dates cannot be read (on line 2)")))
        << qPrintable(err);

    // Empty records (in an exchange file as in CSV) are counted there too.
    const QString slv = env.filePath("empty.slv");
    // Two empty elements of another name before one real note.
    writeExchangeFile(slv, "<N/><N/>" + exchangeNote(1));
    EXPECT_EQ(run({"import", slv}), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains(QLatin1String("Imported 1 notes"))) << qPrintable(out);
    EXPECT_TRUE(err.contains(QLatin1String("selvane: 2 empty records (no subject, no text and no date) were skipped.")))
        << qPrintable(err);
}

// The reading commands open the file read-only: a sound file is left
// byte for byte, and a damaged one is reported as a failure, never as an
// empty or partial agenda or export.
TEST(CommandLine, ReadingCommandsLeaveTheFileAndReportDamage)
{
    TempEnv env;
    FixedClock clock(D(2008, 1, 1));
    const QString folder = env.dataHome() + QStringLiteral("/Quillmark/Selvane");
    const CommandLine::Environment cli{folder, env.filePath("res"), &clock, {}};
    CommandRunner run{cli, {}, {}};
    const QString &out = run.out, &err = run.err;
    auto bytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The import creates the data file in the folder.
    ASSERT_EQ(run({"import", testDataPath("exchange/comma-separator.slv")}), 0) << qPrintable(err);
    const QString data = folder + QStringLiteral("/data.zdb");
    const QByteArray sound = bytes(data);
    // The file is larger than four 4096-byte pages, so the pages after the first can be damaged.
    ASSERT_GT(sound.size(), 4 * 4096);

    EXPECT_EQ(run({"agenda", "--from", "2008-01-05", "--days", "1"}), 0) << qPrintable(err);
    EXPECT_TRUE(out.contains("Dentist")) << qPrintable(out);
    // The agenda leaves the file byte for byte and creates no other file beside it.
    EXPECT_EQ(bytes(data), sound);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"data.zdb"});

    // Every page but the first (the schema) overwritten.
    QByteArray damaged = sound;
    // Every byte from 4096 on becomes 0xA5.
    for (qsizetype i = 4096; i < damaged.size(); ++i)
        damaged[i] = char(0xA5);
    {
        QFile f(data);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
    }
    const QString csv = env.filePath("out.csv");
    struct Case { QStringList args; const char *message; };
    const Case cases[] = {
        {{"agenda", "--from", "2008-01-05", "--days", "1"}, "cannot be read"},
        {{"export", csv}, "cannot be opened: the file is damaged"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        EXPECT_EQ(run(c.args), 1);
        // The error names the data file with native separators. Nothing goes to standard output,
        // and the file stays as damaged.
        EXPECT_TRUE(err.contains(QDir::toNativeSeparators(data))) << qPrintable(err);
        EXPECT_TRUE(err.contains(QLatin1String(c.message))) << qPrintable(err);
        EXPECT_TRUE(out.isEmpty()) << qPrintable(out);
        EXPECT_EQ(bytes(data), damaged);
    }
    // The failed export creates no CSV file.
    EXPECT_FALSE(QFile::exists(csv));
}

// On a fresh home the window never ran, so no repeating note's series has
// been worked out yet: the reading commands work it out in memory and leave
// the file as the import wrote it.
TEST(CommandLine, ReadingCommandsAfterAnImportOfARepeatingEvent)
{
    TempEnv env;
    FixedClock clock(D(2008, 1, 1));
    const QString folder = env.dataHome() + QStringLiteral("/Quillmark/Selvane");
    const CommandLine::Environment cli{folder, env.filePath("res"), &clock, {}};
    CommandRunner run{cli, {}, {}};
    const QString &out = run.out, &err = run.err;
    auto bytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString ics = env.filePath("choir.ics");
    {
        QFile f(ics);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A weekly event with five occurrences from 7 January at 19:00.
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                "BEGIN:VEVENT\r\nUID:choir-weekly\r\nDTSTAMP:20080101T000000Z\r\n"
                "DTSTART:20080107T190000\r\nDTEND:20080107T210000\r\n"
                "RRULE:FREQ=WEEKLY;COUNT=5\r\nSUMMARY:Choir\r\nEND:VEVENT\r\n"
                "END:VCALENDAR\r\n");
    }
    ASSERT_EQ(run({"import", ics}), 0) << qPrintable(err);
    const QString data = folder + QStringLiteral("/data.zdb");
    // The data file as the import left it.
    const QByteArray imported = bytes(data);

    ASSERT_EQ(run({"agenda", "--from", "2008-01-01", "--days", "60"}), 0) << qPrintable(err);
    // The five occurrences, under the layer named after the file.
    EXPECT_EQ(out, "2008-01-07\t19:00\t21:00\tchoir\tChoir\n"
                   "2008-01-14\t19:00\t21:00\tchoir\tChoir\n"
                   "2008-01-21\t19:00\t21:00\tchoir\tChoir\n"
                   "2008-01-28\t19:00\t21:00\tchoir\tChoir\n"
                   "2008-02-04\t19:00\t21:00\tchoir\tChoir\n");
    EXPECT_TRUE(err.isEmpty()) << qPrintable(err);

    const QString csv = env.filePath("choir.csv");
    ASSERT_EQ(run({"export", csv, "--from", "2008-01-01", "--to", "2008-12-31"}), 0) << qPrintable(err);
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // One CSV record per occurrence.
    EXPECT_EQ(QString::fromUtf8(written.readAll()).count(QLatin1String("Choir,")), 5);
    ASSERT_EQ(run({"export", env.filePath("choir.slv")}), 0) << qPrintable(err);
    ASSERT_EQ(run({"export", env.filePath("choir2.ics")}), 0) << qPrintable(err);

    // After the agenda and three exports the file is unchanged and still alone in its folder.
    EXPECT_EQ(bytes(data), imported);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"data.zdb"});
}

TEST(CommandLine, OnlyTheWindowsOwnArgumentsStartTheWindow)
{
    // Qt's options for a window, with one dash or two, start the window;
    // everything else is a command, and a mistyped one is reported, never
    // taken for the window.
    const QStringList window[] = {
        {},
        {"-platform", "xcb"},
        {"--platform", "offscreen", "-reverse"},
        {"-session", "10a3f", "-style=Fusion"},
        {"-qwindowgeometry", "800x600", "-qmljsdebugger=port:1234"},
    };
    for (const QStringList &args : window)
        EXPECT_FALSE(CommandLine::Wanted(args)) << qPrintable(args.join(' '));
    // A lone option that needs a value, extra words after a value, unknown options and file names
    // all count as commands.
    const QStringList command[] = {
        {"agenda"}, {"bogus"}, {"Export"}, {"--verison"}, {"-v"}, {"file.slv"},
        {"-platform"}, {"-platform", "xcb", "extra"}, {"-reverse", "--nosuch"}, {"-nosuch=1"},
    };
    for (const QStringList &args : command)
        EXPECT_TRUE(CommandLine::Wanted(args)) << qPrintable(args.join(' '));
}

TEST(ExchangeJobs, ImportedTasksGoAfterEveryTaskAlsoAfterDeletions)
{
    StoreTestDb store;
    const int work = store.addLayer(QStringLiteral("Work"));
    // Five tasks were added and the first three deleted.
    store.addTask(QStringLiteral("Call plumber"), work, 4);
    store.addTask(QStringLiteral("Water plants"), work, 5);
    TImportOptions io;
    io.targetLayerId = work;
    TImportOutcome outcome;
    ASSERT_TRUE(importFile(store.db(), testDataPath("exchange/comma-separator.slv"), io, outcome).ok());
    ASSERT_EQ(outcome.tasksAdded, 1);
    // The imported task gets 6, one past the highest number there, not one past the number of
    // tasks.
    EXPECT_EQ(column(store, "SELECT Subject, No FROM TASKS ORDER BY No, ID"),
              (QStringList{"Call plumber|4", "Water plants|5", "Renew passport|6"}));
}

TEST(ExchangeJobs, NewLayerNamesAreCutBeforeTheyAreNumbered)
{
    // The column keeps 50 characters (UTF-8 bytes): a longer name is cut
    // first, and a number takes its room from the cut name.
    const QString a60(60, QLatin1Char('a'));
    const QString a50(50, QLatin1Char('a')), a47(47, QLatin1Char('a')), a46(46, QLatin1Char('a'));
    const QString umlauts(30, QChar(0x00C4)); // two bytes each
    QStringList upToNine{a50};
    for (int n = 1; n <= 9; ++n)
        upToNine.append(a47 + QStringLiteral("(%1)").arg(n));
    struct Case { QString file; QStringList existing; QString name; };
    // 60 a's are cut to 50. With those 50 taken in any case, a number needs three characters,
    // leaving 47 plus (1); with nine numbers taken, (10) needs four, leaving 46. 30 two-byte Ä
    // make 60 bytes, cut to 25 (50 bytes). With that taken, 23 of them (46 bytes) plus (1) fit in
    // 49, where 24 would need 51.
    const Case cases[] = {
        {a60 + ".slv", {}, a50},
        {"/tmp/" + a60 + ".csv", {a50.toUpper()}, a47 + "(1)"},
        {a60 + ".slv", {a50, a47 + "(1)"}, a47 + "(2)"},
        {a60 + ".slv", upToNine, a46 + "(10)"},
        {umlauts + ".ics", {}, QString(25, QChar(0x00C4))},
        {umlauts + ".ics", {QString(25, QChar(0x00C4))}, QString(23, QChar(0x00C4)) + "(1)"},
        {"holidays.slv", {"Holidays", "holidays(1)"}, "holidays(2)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImportJob::NewLayerName(c.file, c.existing), c.name) << qPrintable(c.file);
}

TEST(Agenda, EachDayListsAllDayLinesFirstThenByStartTimeThenSubject)
{
    StoreTestDb store;
    const int a = store.addLayer(QStringLiteral("A")), b = store.addLayer(QStringLiteral("B"));
    store.addNote(QStringLiteral("Zebra"), D(2008, 3, 3, 9), D(2008, 3, 3, 10), a);
    store.addNote(QStringLiteral("Lunch"), D(2008, 3, 3, 12), D(2008, 3, 3, 13), a);
    store.addNote(QStringLiteral("Holiday"), D(2008, 3, 3), D(2008, 3, 3), b, true);
    store.addNote(QStringLiteral("apple"), D(2008, 3, 3, 9), D(2008, 3, 3, 9, 30), b);
    store.addNote(QStringLiteral("Breakfast"), D(2008, 3, 3, 7, 30), D(2008, 3, 3, 8), b);
    store.addNote(QStringLiteral("Anniversary"), D(2008, 3, 3), D(2008, 3, 3), a, true);
    const int standup = store.addNote(QStringLiteral("Standup"), D(2008, 3, 1, 8, 45), D(2008, 3, 1, 9), a);
    store.addRule(standup, true, 0, 0, 1, 0, 0, -1, D(2008, 3, 1, 8, 45), 0);
    const int pill = store.addAlarm(QStringLiteral("Pill"), D(2008, 3, 1, 8), b);
    store.addRule(pill, false, 0, 0, 1, 0, 0, -1, D(2008, 3, 1, 8), 0);
    FixedClock clock(D(2008, 1, 1));
    // All-day lines come first, Anniversary before Holiday, then timed lines by start time. The
    // alarm Pill shows no end. apple and Zebra both start at 9:00, and the rules add Standup and
    // Pill on both days.
    EXPECT_EQ(AgendaLines(store.db(), clock, D(2008, 3, 3), 2),
              (QStringList{"2008-03-03\tall-day\t\tA\tAnniversary",
                           "2008-03-03\tall-day\t\tB\tHoliday",
                           "2008-03-03\t07:30\t08:00\tB\tBreakfast",
                           "2008-03-03\t08:00\t\tB\tPill",
                           "2008-03-03\t08:45\t09:00\tA\tStandup",
                           "2008-03-03\t09:00\t09:30\tB\tapple",
                           "2008-03-03\t09:00\t10:00\tA\tZebra",
                           "2008-03-03\t12:00\t13:00\tA\tLunch",
                           "2008-03-04\t08:00\t\tB\tPill",
                           "2008-03-04\t08:45\t09:00\tA\tStandup"}));
}

TEST(CommandLine, ImportingALongFileNameTwiceGivesTwoLayers)
{
    TempEnv env;
    FixedClock clock(D(2008, 1, 1));
    const CommandLine::Environment cli{env.dataHome() + QStringLiteral("/Quillmark/Selvane"), env.filePath("res"),
                                       &clock, {}};
    CommandRunner run{cli, {}, {}};
    // A file name of 60 n's.
    const QString file = env.filePath(QString(60, QLatin1Char('n')) + QStringLiteral(".slv"));
    ASSERT_TRUE(QFile::copy(testDataPath("exchange/comma-separator.slv"), file));
    QStringList used;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(run({"import", file}), 0) << qPrintable(run.err);
        // The layer name is taken from between the quotes after layer in the output.
        const qsizetype from = run.out.indexOf(QLatin1String("layer \"")) + 7;
        used.append(run.out.mid(from, run.out.indexOf(QLatin1String("\"."), from) - from));
    }
    // The first import cuts the name to 50 characters; the second clashes with it and gets 47 plus
    // (1).
    EXPECT_EQ(used, (QStringList{QString(50, QLatin1Char('n')), QString(47, QLatin1Char('n')) + "(1)"}));
    // The names printed are the layers' own.
    ASSERT_EQ(run({"agenda", "--from", "2008-01-05", "--days", "1"}), 0) << qPrintable(run.err);
    EXPECT_EQ(run.out, "2008-01-05\t10:00\t11:00\t" + used[0] + "\tDentist, Dr. Brandt\n" + "2008-01-05\t10:00\t11:00\t"
                           + used[1] + "\tDentist, Dr. Brandt\n");
}

TEST(CommandLine, ExportWithoutDatesTakesTheExportDialogsInterval)
{
    TempEnv env;
    // The clock stands at 15 June 2008.
    FixedClock clock(D(2008, 6, 15));
    const CommandLine::Environment cli{env.dataHome() + QStringLiteral("/Quillmark/Selvane"), env.filePath("res"),
                                       &clock, {}};
    CommandRunner run{cli, {}, {}};
    ASSERT_EQ(run({"--help"}), 0);
    // Help explains the default interval.
    EXPECT_TRUE(run.out.contains(QLatin1String("by default from 1 January\n      seven years ago")))
        << qPrintable(run.out);

    // An endless yearly note, and notes on either side of the interval's ends.
    const QString ics = env.filePath("dates.ics");
    {
        QFile f(ics);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Selvane tests//EN\r\n";
        // Each event runs 9 to 10 on its day, with its UID as its summary.
        auto event = [&](const char *uid, const char *day, const char *extra) {
            text += QByteArray("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTAMP:20080101T000000Z\r\nDTSTART:" + day
                + "T090000\r\nDTEND:" + day + "T100000\r\n" + extra + "SUMMARY:" + uid + "\r\nEND:VEVENT\r\n";
        };
        // An endless yearly event from 2005, and single events on the day before the interval, its
        // first and last days, and the day after.
        event("Yearly", "20050301", "RRULE:FREQ=YEARLY\r\n");
        event("Before", "20001231", "");
        event("FirstDay", "20010101", "");
        event("LastDay", "20160101", "");
        event("After", "20160102", "");
        f.write(text + "END:VCALENDAR\r\n");
    }
    ASSERT_EQ(run({"import", ics}), 0) << qPrintable(run.err);
    {
        // The file as the window leaves it: it works each rule's end out
        // once and stores it.
        SqliteDatabase db;
        // Opened read-write in a connection of its own, closed at the end of the block.
        ASSERT_TRUE(db.open(env.dataHome() + QStringLiteral("/Quillmark/Selvane/data.zdb"),
                            SqliteDatabase::Mode::ReadWrite));
        TRepeatDatesTableList(db).ExpandAll();
    }

    const QString csv = env.filePath("all.csv");
    ASSERT_EQ(run({"export", csv}), 0) << qPrintable(run.err);
    // Yearly, FirstDay and LastDay, in an interval from 2001-01-01 to 2016-01-01.
    EXPECT_TRUE(run.out.contains(QLatin1String("Exported 3 notes and 0 tasks")));
    EXPECT_TRUE(run.out.contains(QLatin1String("(notes starting from 2001-01-01 to 2016-01-01)")))
        << qPrintable(run.out);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_TRUE(written.contains("FirstDay"));
    EXPECT_TRUE(written.contains("LastDay"));
    EXPECT_FALSE(written.contains("Before"));
    EXPECT_FALSE(written.contains("After"));
    // 2005 itself and its occurrences up to 2015, not up to the year 9999.
    EXPECT_GE(written.count("Yearly"), 11);
    // The yearly event's records are bounded by the interval's end.
    EXPECT_LE(written.count("Yearly"), 12);

    // A bound not given takes its default, and follows the given one past it.
    struct Case { QStringList dates; const char *interval; };
    // Given only --from, the default end is kept unless --from lies past it; then the end follows
    // --from. Given only --to, the start behaves likewise.
    const Case cases[] = {
        {{"--from", "2010-01-01"}, "from 2010-01-01 to 2016-01-01"},
        {{"--to", "2003-05-01"}, "from 2001-01-01 to 2003-05-01"},
        {{"--from", "2030-06-01"}, "from 2030-06-01 to 2030-06-01"},
        {{"--to", "1999-06-01"}, "from 1999-06-01 to 1999-06-01"},
        {{"--from", "1990-01-01", "--to", "2030-12-31"}, "from 1990-01-01 to 2030-12-31"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(QStringList{"export", env.filePath("some.slv")} + c.dates), 0) << qPrintable(run.err);
        EXPECT_TRUE(run.out.contains(QLatin1String(c.interval))) << qPrintable(run.out);
    }
    // Both bounds given in the wrong order are an error.
    EXPECT_EQ(run({"export", csv, "--from", "2008-01-01", "--to", "2007-12-31"}), 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("--to lies before --from"))) << qPrintable(run.err);
}

// A quote that is never closed makes the rest of a CSV file one unfinished
// record: its lines are reported, and a file with nothing else names the
// quote rather than "nothing to import".
TEST(CommandLine, RecordsAfterAnUnclosedQuoteAreReportedWithTheirLines)
{
    TempEnv env;
    FixedClock clock(D(2008, 1, 1));
    const CommandLine::Environment cli{env.dataHome() + QStringLiteral("/Quillmark/Selvane"), env.filePath("res"),
                                       &clock, {}};
    CommandRunner run{cli, {}, {}};
    // Seven columns; each good record fills them all.
    const QByteArray header =
        "\"Subject\",\"Start Date\",\"Start Time\",\"Description\",\"End Date\",\"End Time\",\"All day event\"\r\n";
    auto good = [](int day) {
        return QByteArray("Good,2008-01-0") + QByteArray::number(day) + ",09:00,,2008-01-0" + QByteArray::number(day)
            + ",10:00,false\r\n";
    };
    // The description opens a quote that no later line closes.
    const QByteArray broken = "Broken,2008-01-02,09:00,\"never closed,2008-01-02,10:00,false\r\n";
    QByteArray fiveGood;
    for (int day = 3; day <= 7; ++day)
        fiveGood += good(day);
    const QString file = env.filePath("quotes.csv");
    auto write = [&](const QByteArray &text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(header + text);
    };
    const QString middle = QStringLiteral(
        "Lines 3 to 8 were not imported: the record that starts on line 3 has a quote that is never closed.");

    write(good(1) + broken + fiveGood);
    // One note imported, exit 0, and the left-out lines reported on standard error only.
    EXPECT_EQ(run({"import", file}), 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains(QLatin1String("Imported 1 notes"))) << qPrintable(run.out);
    EXPECT_EQ(run.err, QStringLiteral("selvane: ") + middle + QLatin1Char('\n'));

    write(broken + fiveGood);
    // Without a good record the import fails and names the quote, not an empty file.
    EXPECT_EQ(run({"import", file}), 1);
    EXPECT_TRUE(run.err.contains(QLatin1String(
        "Lines 2 to 7 were not imported: the record that starts on line 2 has a quote that is never closed.")))
        << qPrintable(run.err);
    EXPECT_FALSE(run.err.contains(QLatin1String("nothing to import"))) << qPrintable(run.err);

    // The dialog's way: the whole file read first for the preview.
    StoreTestDb dest;
    TImportContent content;
    // Load reads the whole file first here, so the broken record and the lines after it are
    // refused.
    const TResult refused = ImportJob::Load(file, TFormatSettings::us(), content);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QLatin1String("has a quote that is never closed")))
        << qPrintable(refused.error());
    // With a good record before it, Load succeeds and Run imports that one with the same remark.
    write(good(1) + broken + fiveGood);
    TImportOptions io;
    io.newLayerName = QStringLiteral("quotes");
    TImportOutcome outcome;
    ASSERT_TRUE(importFile(dest.db(), file, io, outcome).ok());
    EXPECT_EQ(outcome.notesAdded, 1);
    EXPECT_EQ(ImportJob::Remarks(outcome), middle);

    // Records with unreadable dates are named by their lines too.
    write(good(1) + "A,someday,,,,,\r\n" + good(2) + "B,never,,,,,\r\nC,,,,,,\r\n");
    EXPECT_EQ(run({"import", file}), 0) << qPrintable(run.err);
    EXPECT_EQ(run.err, QStringLiteral("selvane: 3 records were not imported because their dates cannot be read "
                                      "(on lines 3, 5 and 6).\n"));
}

// The export streams its rows to the file, the index sorted in runs on the
// disk when it outgrows its memory, and still writes the bytes of the
// stored file (written by the export that built everything in memory).
TEST(ExchangeJobs, StreamedExportHasTheBytesOfTheStoredFixture)
{
    StoreTestDb src;
    // fillFixtureCalendar fills a layer whose export is stored as the expected bytes.
    const int layer = fillFixtureCalendar(src);
    QFile fixture(testDataPath(QStringLiteral("exchange/streamed-export.slv")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray expected = fixture.readAll();
    // 64 characters of index memory forces runs on the disk; the default size is the other
    // extreme.
    for (const qsizetype indexMemory : {qsizetype(64), TIndexSectionWriter::DefaultMemoryChars}) {
        SCOPED_TRACE(indexMemory);
        // The output folder holds nothing else, so any leftover would show.
        const QString file = src.folder() + QStringLiteral("/out/Work.slv");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        TExportOptions o;
        o.fileName = file;
        o.startDate = D(2008, 1, 1);
        o.endDate = D(2008, 12, 31);
        o.layerIds = {layer};
        TExportJob job(src.db(), TFormatSettings::german(), D(2008, 2, 1));
        job.setIndexMemoryChars(indexMemory);
        int last = 0;
        ASSERT_TRUE(job.Run(o, nullptr, [&](int p) { last = p; }).ok());
        EXPECT_EQ(last, 2 * (48 + 3));
        // Byte for byte the stored file, with either memory size.
        EXPECT_EQ(readAll(file), expected);
        EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Work.slv"})
            << "the document and the index runs were temporary";
    }
}

// What export writes, import reads back, whatever its size: many notes
// through index runs on the disk, read record by record.
TEST(ExchangeJobs, StreamedExportOfManyNotesReadsBackEqual)
{
    StoreTestDb src;
    const int layer = src.addLayer(QStringLiteral("Many"));
    constexpr int Count = 2500;
    // All the inserts go in one transaction.
    ASSERT_TRUE(src.db().exec(QStringLiteral("BEGIN")));
    for (int i = 0; i < Count; ++i) {
        const int note =
            src.addNote(QStringLiteral("Note %1").arg(i % 700), D(2008, 1 + i % 12, 1 + i % 28, 9, i % 60),
                        D(2008, 1 + i % 12, 1 + i % 28, 10, i % 60), layer, false, QStringLiteral("text %1").arg(i));
        // Every tenth note gets a rule.
        if (i % 10 == 0)
            src.addRule(note, true, 1, 0, 1 + i % 2, 5, 0, -1, D(2008, 1 + i % 12, 1 + i % 28, 9, i % 60), 0);
    }
    for (int i = 0; i < 300; ++i)
        src.addTask(QStringLiteral("Task %1").arg(i), layer, i + 1, i % 3 == 0);
    ASSERT_TRUE(src.db().exec(QStringLiteral("COMMIT")));
    const QString file = src.folder() + QStringLiteral("/Many.slv");
    TExportJob job(src.db(), TFormatSettings::us(), D(2009, 1, 1));
    // 4096 characters of index memory spill the index to runs on the disk.
    job.setIndexMemoryChars(4096);
    TExportOptions o;
    o.fileName = file;
    o.startDate = D(2008, 1, 1);
    o.endDate = D(2008, 12, 31);
    o.layerIds = {layer};
    ASSERT_TRUE(job.Run(o).ok());

    TImportContent content;
    ASSERT_TRUE(ImportJob::Load(file, TFormatSettings::us(), content).ok());
    // Load counts every note and task.
    EXPECT_EQ(content.noteCount(), Count);
    EXPECT_EQ(content.taskCount(), 300);
    StoreTestDb dest;
    TImportOptions io;
    io.newLayerName = QStringLiteral("Many");
    TImportOutcome outcome;
    int lastPosition = 0, lastMaximum = -1;
    ASSERT_TRUE(ImportJob::Run(dest.db(), content, io, outcome, [&](int position, int maximum) {
                    lastPosition = position;
                    lastMaximum = maximum;
                }).ok());
    EXPECT_EQ(outcome.notesAdded, Count);
    EXPECT_EQ(outcome.tasksAdded, 300);
    EXPECT_EQ(lastPosition, lastMaximum);
    // The progress maximum is the number of notes plus tasks.
    EXPECT_EQ(lastMaximum, Count + 300);
    // Starts are compared to the second, since exchange imports add a millisecond.
    const QString notes = QStringLiteral("SELECT Subject, Text, GUID, substr(StartDateTime, 1, 19) FROM NOTES "
                                         "WHERE Layer_ID = %1 ORDER BY ID");
    EXPECT_EQ(column(dest, notes.arg(outcome.layerId)), column(src, notes.arg(layer)));
    const QString rules =
        QStringLiteral("SELECT R.RecType, R.RecParam_1, R.RecParam_2, N.GUID FROM REPEAT R JOIN NOTES N "
                       "ON N.Repeat_ID = R.ID AND R.Note_ID = N.ID WHERE N.Layer_ID = %1 ORDER BY N.ID");
    EXPECT_EQ(column(dest, rules.arg(outcome.layerId)), column(src, rules.arg(layer)));
    const QString tasks = QStringLiteral("SELECT Subject, Done FROM TASKS WHERE Layer_ID = %1 ORDER BY No");
    EXPECT_EQ(column(dest, tasks.arg(outcome.layerId)), column(src, tasks.arg(layer)));
}

// No cap on the whole file: Load reads it once, keeping the counts and a
// preview of bounded length, and Run reads it again as it writes.
TEST(ExchangeJobs, ExchangeImportHoldsOneRecordWhateverTheFileSize)
{
    TempEnv env;
    const QString file = env.filePath("big.slv");
    QByteArray notes, tasks;
    // 200 notes over the first 28 days of January, and seven tasks.
    for (int i = 0; i < 200; ++i)
        notes += exchangeNote(i);
    for (int i = 0; i < 7; ++i)
        tasks += QStringLiteral("<Task><Subject>Task %1</Subject></Task>").arg(i).toUtf8();
    writeExchangeFile(file, notes, tasks);
    TImportLimits limits;
    // This limit also bounds the exchange previews to three lines.
    limits.maxCsvPreviewLines = 3;
    ASSERT_GT(QFileInfo(file).size(), 10 * 1024);
    TImportContent content;
    const TResult loaded = ImportJob::Load(file, TFormatSettings::us(), content, QTimeZone::systemTimeZone(), limits);
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error());
    EXPECT_EQ(content.noteCount(), 200);
    EXPECT_EQ(content.taskCount(), 7);
    // Three notes, then a line counting the other 197; tasks the same, with four more.
    EXPECT_EQ(content.NotePreview(TFormatSettings::us()), (QStringList{"  1/1/2008 -  Note 0", "  1/2/2008 -  Note 1",
                                                                       "  1/3/2008 -  Note 2", "  ... and 197 more"}));
    EXPECT_EQ(content.TaskPreview(), (QStringList{"Task 0", "Task 1", "Task 2", "  ... and 4 more"}));

    StoreTestDb dest;
    TImportOptions io;
    io.newLayerName = QStringLiteral("Big");
    TImportOutcome outcome;
    // Run reads the file again and writes all of it.
    ASSERT_TRUE(ImportJob::Run(dest.db(), content, io, outcome).ok());
    EXPECT_EQ(outcome.notesAdded, 200);
    EXPECT_EQ(outcome.tasksAdded, 7);
}

// A record with no subject, no text and no date is counted and left out,
// in either format; a file of nothing else imports nothing.
TEST(ExchangeJobs, EmptyRecordsAreCountedAndNeverStored)
{
    TempEnv env;
    const QString onlyEmpty = env.filePath("empty.slv");
    QByteArray empties;
    // 2000 empty elements and nothing else.
    for (int i = 0; i < 2000; ++i)
        empties += "<N/>";
    writeExchangeFile(onlyEmpty, empties);
    const QString mixed = env.filePath("mixed.slv");
    // An empty element, one real note, and a note with a blank subject and an empty body.
    writeExchangeFile(mixed, "<N/>" + exchangeNote(1) + "<Note><Subject>  </Subject><Body/></Note>");
    const QString csv = env.filePath("mixed.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An all-empty record, one real record, and one with only a time and a blank description.
        f.write("\"Subject\",\"Start Date\",\"Start Time\",\"Description\",\"End Date\"\r\n"
                "\"\",\"\",\"\",\"\",\"\"\r\n"
                "Dentist,1/5/2008,10:00 AM,,1/5/2008\r\n"
                ",,\"9:00 AM\",\" \",\r\n");
    }

    StoreTestDb dest;
    const int layer = dest.addLayer(QStringLiteral("Target"));
    struct Case
    {
        QString file;
        int added;
        int empty;
    };
    // Each file is imported twice into one store, into the existing layer and as a new layer, with
    // duplicates allowed; its notes add up.
    for (const Case &c : {Case{mixed, 1, 2}, Case{csv, 1, 2}, Case{onlyEmpty, 0, 2000}}) {
        SCOPED_TRACE(c.file.toStdString());
        TImportContent content;
        ASSERT_TRUE(ImportJob::Load(c.file, TFormatSettings::us(), content).ok());
        EXPECT_EQ(content.noteCount(), c.added) << "empty records are no notes to preview";
        for (const bool newLayer : {false, true}) {
            const int notesBefore = dest.count("NOTES"), layersBefore = dest.count("LAYERS");
            TImportOptions io;
            io.targetLayerId = layer;
            io.duplicates = TImportOptions::Allow;
            if (newLayer)
                io.newLayerName = QStringLiteral("New");
            TImportOutcome outcome;
            const TResult r = ImportJob::Run(dest.db(), content, io, outcome);
            EXPECT_EQ(outcome.notesAdded, c.added);
            EXPECT_EQ(outcome.notesEmpty, c.empty);
            EXPECT_EQ(outcome.notesUnreadable, 0);
            const QString remark =
                QStringLiteral("%1 empty records (no subject, no text and no date) were skipped.").arg(c.empty);
            EXPECT_TRUE(ImportJob::Remarks(outcome).contains(remark)) << qPrintable(ImportJob::Remarks(outcome));
            EXPECT_EQ(dest.count("NOTES"), notesBefore + c.added);
            // A file of only empty records fails, and when a new layer was asked for, that layer
            // is not left behind.
            if (c.added == 0) {
                ASSERT_FALSE(r.ok());
                EXPECT_TRUE(r.error().startsWith(QStringLiteral("Nothing was imported."))) << qPrintable(r.error());
                EXPECT_TRUE(r.error().contains(remark));
                EXPECT_EQ(dest.count("LAYERS"), layersBefore);
            } else {
                EXPECT_TRUE(r.ok()) << qPrintable(r.error());
            }
        }
    }
    // No note with a blank subject and text reached the store.
    EXPECT_EQ(dest.scalar("SELECT COUNT(*) FROM NOTES WHERE trim(Subject) = '' AND trim(Text) = ''").toInt(), 0);
}

// A document that breaks off in the middle: Load refuses it, and an import
// that meets the break after writing notes undoes them all.
TEST(ExchangeJobs, MalformedDocumentInTheMiddleWritesNothing)
{
    TempEnv env;
    const QString file = env.filePath("broken.slv");
    QByteArray notes;
    for (int i = 0; i < 300; ++i)
        notes += i == 250 ? QByteArray("<Note><Subject>bad</Subjec></Note>") : exchangeNote(i);
    writeExchangeFile(file, notes);
    TImportContent content;
    const TResult loaded = ImportJob::Load(file, TFormatSettings::us(), content);
    ASSERT_FALSE(loaded.ok());
    // Load's error begins with the file's name and the word damaged.
    EXPECT_TRUE(loaded.error().startsWith(QStringLiteral("The file %1 is damaged: ").arg(file)))
        << qPrintable(loaded.error());

    // As if the file had been whole when it was read.
    content = {};
    // Content filled by hand. Kind, path, size and modification time match the file, so Run does
    // not take it for changed; the note count is 300.
    content.kind = TImportContent::Exchange;
    content.exchange.path = file;
    content.exchange.size = QFileInfo(file).size();
    content.exchange.modified = QFileInfo(file).lastModified();
    content.exchange.notes = 300;
    StoreTestDb dest;
    const int layer = dest.addLayer(QStringLiteral("Target"));
    TImportOptions io;
    io.targetLayerId = layer;
    TImportOutcome outcome;
    const TResult r = ImportJob::Run(dest.db(), content, io, outcome);
    ASSERT_FALSE(r.ok());
    // Run meets the bad note after writing 250 notes and rolls them all back.
    EXPECT_TRUE(r.error().startsWith(
        QStringLiteral("The import failed and nothing was imported: the file %1 is damaged").arg(file)))
        << qPrintable(r.error());
    EXPECT_EQ(dest.count("NOTES"), 0);
    EXPECT_FALSE(dest.db().inTransaction());
}

// The preview was of the file as Load read it: a file changed since is
// refused rather than imported unseen.
TEST(ExchangeJobs, ExchangeFileChangedAfterLoadIsRefused)
{
    TempEnv env;
    const QString file = env.filePath("changing.slv");
    writeExchangeFile(file, exchangeNote(1));
    TImportContent content;
    ASSERT_TRUE(ImportJob::Load(file, TFormatSettings::us(), content).ok());
    // The file is rewritten with two notes after Load.
    writeExchangeFile(file, exchangeNote(1) + exchangeNote(2));
    StoreTestDb dest;
    TImportOptions io;
    io.newLayerName = QStringLiteral("Changing");
    TImportOutcome outcome;
    const TResult r = ImportJob::Run(dest.db(), content, io, outcome);
    ASSERT_FALSE(r.ok());
    // Run refuses before writing and asks for the file to be opened again.
    EXPECT_EQ(r.error(), QStringLiteral("The import failed and nothing was imported: the file %1 was changed after it "
                                        "was read. Open it again to import it.")
                             .arg(file));
    EXPECT_EQ(dest.count("NOTES"), 0);
    // No notes, and no layer beyond the one the store started with.
    EXPECT_EQ(dest.count("LAYERS"), 1);
}
