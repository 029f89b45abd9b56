// The user database at the shared benchmark scale: 50,000 notes (10,000 of
// them recurring, 2,000 with alarms), 5,000 tasks, 10 layers.
#include "core/datetime/guid.h"
#include "core/store/zodiacdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Built once; the temporary folder holds the file for the whole process, and noteGuids keeps each
// note's GUID in insertion order for the lookup benchmark.
struct Fixture
{
    QTemporaryDir dir;
    QString file;
    std::vector<QString> noteGuids;
};

// One transaction wraps every insert, so the whole build commits once.
void addRows(ZodiacDB &db, Fixture &fx)
{
    SqliteTransaction tx(db.connection());
    // l runs 1 to 9, so nine LAYERS rows are added here, while notes and tasks use Layer_ID 1 to
    // 10.
    for (int l = 1; l < 10; ++l) {
        StoredRow layer = StoredRow::ForTable("LAYERS");
        layer.setText("Name", QStringLiteral("Layer %1").arg(l));
        layer.setBoolean("Visible", true);
        layer.setText("GUID", NewGuidText());
        db.InsertRow(layer);
    }
    const TDateTime first = EncodeDate(2015, 1, 1);
    // Notes lie 0.2 days apart: note i starts at first + 0.2i + 0.375 and ends 0.0625 days later.
    // Example: i = 5 gives first + 1.375, 2 January 2015 at 09:00, ending 10:30.
    for (int i = 0; i < 50'000; ++i) {
        StoredRow note = StoredRow::ForTable("NOTES");
        const QString guid = NewGuidText();
        note.setText("Subject", QStringLiteral("Appointment number %1").arg(i));
        note.setText("Text", QStringLiteral("Some words about the appointment, about two lines long. ").repeated(2));
        note.setInteger("Layer_ID", 1 + i % 10);
        note.setInteger("Alarm_ID", 0);
        note.setInteger("Repeat_ID", 0);
        note.setBoolean("AllDay", i % 7 == 0);
        note.setDateTime("StartDateTime", first + i * 0.2 + 0.375);
        note.setDateTime("EndDateTime", first + i * 0.2 + 0.4375);
        note.setText("GUID", guid);
        // The new id is needed as Note_ID of the rule and alarm rows below.
        const int noteId = db.InsertRow(note);
        fx.noteGuids.push_back(guid);
        int repeatId = 0;
        // Every fifth note, 10,000 in all, gets a repeat rule.
        if (i % 5 == 0) {
            StoredRow rule = StoredRow::ForTable("REPEAT");
            rule.setInteger("Note_ID", noteId);
            rule.setInteger("Alarm_ID", 0);
            rule.setInteger("RecType", 1);
            rule.setInteger("EndOccurences", -1);
            rule.setDateTime("StartDateTime", first + i * 0.2);
            rule.setDateTime("EndDateTime", first + i * 0.2 + 0.0625);
            repeatId = db.InsertRow(rule);
        }
        int alarmId = 0;
        // Every 25th note, 2,000 in all, gets an alarm; 25 is a multiple of 5, so each of these
        // notes also has a rule, whose id the alarm keeps.
        if (i % 25 == 0) {
            StoredRow alarm = StoredRow::ForTable("ALARMS");
            alarm.setText("Subject", note.text("Subject"));
            alarm.setInteger("Note_ID", noteId);
            alarm.setInteger("Repeat_ID", repeatId);
            alarm.setInteger("SnoozeValue", 5);
            alarm.setBoolean("PlayWAV", true);
            alarm.setDateTime("StartDateTime", first + i * 0.2 + 0.36);
            alarm.setDateTime("LastActivated", 0);
            alarm.setText("GUID", guid);
            alarmId = db.InsertRow(alarm);
        }
        // The note was inserted with zero ids because its rule and alarm needed its id first; it
        // is updated here to point back at them.
        if (repeatId || alarmId) {
            note.setInteger("Repeat_ID", repeatId);
            note.setInteger("Alarm_ID", alarmId);
            db.UpdateRow(note);
        }
    }
    // 5,000 tasks, every third one done.
    for (int i = 0; i < 5'000; ++i) {
        StoredRow task = StoredRow::ForTable("TASKS");
        task.setText("Subject", QStringLiteral("Task %1").arg(i));
        task.setInteger("Layer_ID", 1 + i % 10);
        task.setInteger("No", i);
        task.setBoolean("Done", i % 3 == 0);
        task.setText("GUID", NewGuidText());
        db.InsertRow(task);
    }
    tx.commit();
}

// Built on the first call and kept for every later benchmark; a database that cannot be made stops
// the process through qFatal.
Fixture &fixture()
{
    static std::unique_ptr<Fixture> fx;
    if (!fx) {
        fx = std::make_unique<Fixture>();
        fx->file = fx->dir.filePath(QStringLiteral("data.zdb"));
        ZodiacDB db;
        if (!db.Open(fx->file, QString()) || !db.CheckSchema())
            qFatal("cannot make the benchmark database");
        addRows(db, *fx);
    }
    return *fx;
}

// Start-up: open with its integrity check, then the schema check.
void BM_OpenAndCheckSchema(benchmark::State &state)
{
    Fixture &fx = fixture();
    state.counters["file_MB"] = QFile(fx.file).size() / 1e6;
    for (auto _ : state) {
        ZodiacDB db;
        if (!db.Open(fx.file, QString()) || !db.CheckSchema())
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_OpenAndCheckSchema)->Unit(benchmark::kMillisecond);

// The structural check alone, the dearest part of opening.
void BM_QuickCheck(benchmark::State &state)
{
    // Opened once outside the loop, so only the check is timed.
    ZodiacDB db;
    if (!db.Open(fixture().file, QString()))
        state.SkipWithError("open failed");
    for (auto _ : state) {
        // quick_check(1) reports at most one problem; the result text is read so the step is not
        // skipped.
        SqliteStatement st = db.connection().prepare(QStringLiteral("PRAGMA quick_check(1)"));
        st.step();
        benchmark::DoNotOptimize(st.columnText(0));
    }
}
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond);

// Reading every note through the row layer, as the calendar data list does.
void BM_ReadAllNotes(benchmark::State &state)
{
    ZodiacDB db;
    if (!db.Open(fixture().file, QString()))
        state.SkipWithError("open failed");
    for (auto _ : state) {
        std::vector<StoredRow> rows = db.ReadRows("NOTES");
        double sum = 0;
        for (const StoredRow &r : rows)
            sum += r.dateTime("StartDateTime") + r.integer("Layer_ID") + r.boolean("AllDay");
        benchmark::DoNotOptimize(sum);
    }
    // 50,000 is the number of notes the fixture inserted.
    state.SetItemsProcessed(state.iterations() * 50'000);
}
BENCHMARK(BM_ReadAllNotes)->Unit(benchmark::kMillisecond);

// Inserting notes in one transaction, as an import batch does (rolled back
// so the file keeps its size).
void BM_InsertNotesInTransaction(benchmark::State &state)
{
    ZodiacDB db;
    if (!db.Open(fixture().file, QString()))
        state.SkipWithError("open failed");
    for (auto _ : state) {
        SqliteTransaction tx(db.connection());
        for (int i = 0; i < 1000; ++i) {
            StoredRow note = StoredRow::ForTable("NOTES");
            note.setText("Subject", QStringLiteral("Imported"));
            note.setInteger("Layer_ID", 1);
            note.setBoolean("AllDay", false);
            note.setDateTime("StartDateTime", 45000.5);
            note.setDateTime("EndDateTime", 45000.6);
            note.setText("GUID", NewGuidText());
            benchmark::DoNotOptimize(db.InsertRow(note));
        }
        // Rolled back each iteration, so every iteration starts from the same 50,000 notes.
        tx.rollback();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_InsertNotesInTransaction)->Unit(benchmark::kMillisecond);

// Finding a note by its GUID text (import's duplicate test). GUID has no
// index in the file's schema, so this is a scan of NOTES.
void BM_LookupIdByGuid(benchmark::State &state)
{
    Fixture &fx = fixture();
    ZodiacDB db;
    if (!db.Open(fx.file, QString()))
        state.SkipWithError("open failed");
    size_t i = 0;
    // A stride of 7919 modulo 50,000 spreads lookups through the table: i = 0, 1, 2, 7 pick 0,
    // 7919, 15838, 5433; the two numbers share no factor, so every GUID is used before any
    // repeats.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            db.LookupIdByValue("NOTES", "GUID", fx.noteGuids[(i++ * 7919) % fx.noteGuids.size()]));
}
BENCHMARK(BM_LookupIdByGuid)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
