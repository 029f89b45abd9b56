#include "core/exchange/exportservice.h"
#include "core/exchange/importservice.h"
#include "core/store/layerlist.h"
#include "support/dates.h"
#include "support/storetestdb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The import and export services the window and the command line share:
// their own connections, the layer they write into, what they announce, and
// that an export never writes the data file nor a copy from a damaged one.
namespace {

QString dataFile(StoreTestDb &store)
{
    return store.folder() + QStringLiteral("/data.zdb");
}

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file of one layer "Work" with two notes and two tasks, exported as an
// exchange file beside the data file.
struct Exported
{
    StoreTestDb store;
    int work = 0;
    QString file;
    TImportContent content;

    Exported()
    {
        work = store.addLayer(QStringLiteral("Work"));
        store.addNote(QStringLiteral("Dentist"), D(2008, 1, 5, 10), D(2008, 1, 5, 11), work);
        store.addNote(QStringLiteral("Choir"), D(2008, 1, 7, 19), D(2008, 1, 7, 21), work);
        store.addTask(QStringLiteral("Pay rent"), work, 1);
        store.addTask(QStringLiteral("Call mum"), work, 2);
        file = store.folder() + QStringLiteral("/Work.slv");
        TExportService exporter(TFormatSettings::us(), D(2008, 2, 1));
        EXPECT_TRUE(exporter.Open(dataFile(store), false).ok());
        TExportOptions o;
        o.fileName = file;
        o.startDate = D(2008, 1, 1);
        o.endDate = D(2008, 12, 31);
        o.layerIds = {work};
        const TResult exported = exporter.Run(o);
        EXPECT_TRUE(exported.ok()) << qPrintable(exported.error());
        const TResult loaded = ImportJob::Load(file, TFormatSettings::us(), content);
        EXPECT_TRUE(loaded.ok()) << qPrintable(loaded.error());
    }

    TImportRequest request()
    {
        TImportRequest r;
        r.dataFile = dataFile(store);
        r.fileName = file;
        return r;
    }
};

} // namespace

TEST(ExchangeServices, AnImportSaysWhatItWroteAndIntoWhichLayer)
{
    Exported ex;
    // A new layer named after the file: added, rewritten, with its tasks.
    TImportRequest asNew = ex.request();
    asNew.newLayer = true;
    const TImportServiceResult fresh = ImportService::Run(asNew, ex.content);
    ASSERT_TRUE(fresh.result.ok()) << qPrintable(fresh.result.error());
    EXPECT_EQ(fresh.layerName, QStringLiteral("Work(1)"));
    const int layer = fresh.outcome.layerId;
    EXPECT_EQ(ex.store.scalar("SELECT Name FROM LAYERS WHERE ID = ?", {layer}).toString(), "Work(1)");
    EXPECT_EQ(fresh.change.layers.added, QList<int>{layer});
    EXPECT_EQ(fresh.change.layersRewritten, QList<int>{layer});
    QList<int> tasks;
    SqliteStatement q = ex.store.db().prepare(QStringLiteral("SELECT ID FROM TASKS WHERE Layer_ID = ? ORDER BY ID"));
    q.bind(1, layer);
    while (q.step() == SqliteStatement::Step::Row)
        tasks.append(q.columnInt(0));
    EXPECT_EQ(tasks.size(), 2);
    EXPECT_EQ(fresh.change.tasks.added, tasks);
    EXPECT_TRUE(fresh.change.notes.isEmpty()) << "the layer is read again as a whole";

    // Into an existing layer by name (the command line): rewritten, not added.
    TImportRequest byName = ex.request();
    byName.targetLayerName = QStringLiteral("work");
    byName.options.duplicates = TImportOptions::Replace;
    byName.options.tasks = false;
    const TImportServiceResult replaced = ImportService::Run(byName, ex.content);
    ASSERT_TRUE(replaced.result.ok()) << qPrintable(replaced.result.error());
    EXPECT_EQ(replaced.outcome.layerId, ex.work);
    EXPECT_EQ(replaced.outcome.notesReplaced, 2);
    EXPECT_TRUE(replaced.change.layers.isEmpty());
    EXPECT_EQ(replaced.change.layersRewritten, QList<int>{ex.work});
    EXPECT_TRUE(replaced.change.tasks.isEmpty());

    TImportRequest unknown = ex.request();
    unknown.targetLayerName = QStringLiteral("Nope");
    const TImportServiceResult none = ImportService::Run(unknown, ex.content);
    EXPECT_EQ(none.result.error(), QStringLiteral("There is no layer named \"Nope\"."));
    EXPECT_TRUE(none.change.isEmpty());
}

// The external layer mirrors its source: nothing goes into it, by id or by
// name, and nothing is written.
TEST(ExchangeServices, TheExternalLayerIsRefusedAsATarget)
{
    Exported ex;
    const int external = ex.store.addLayer(QStringLiteral("[OUTLOOK]"), true, 1);
    const int notesBefore = ex.store.count(QStringLiteral("NOTES"));
    TImportRequest byId = ex.request();
    byId.options.targetLayerId = external;
    TImportRequest byName = ex.request();
    byName.targetLayerName = QStringLiteral("[OUTLOOK]");
    byName.options.duplicates = TImportOptions::Allow;
    for (const TImportRequest &r : {byId, byName}) {
        const TImportServiceResult done = ImportService::Run(r, ex.content);
        EXPECT_EQ(done.result.error(), QStringLiteral("Nothing can be imported into the layer \"[OUTLOOK]\"."));
        EXPECT_TRUE(done.change.isEmpty());
    }
    EXPECT_EQ(ex.store.count(QStringLiteral("NOTES")), notesBefore);
}

// A cancelled or failed import writes nothing; a new layer it made goes
// with it and is announced as gone.
TEST(ExchangeServices, ACancelledOrFailedImportLeavesNothing)
{
    Exported ex;
    const int layersBefore = ex.store.count(QStringLiteral("LAYERS"));
    const int notesBefore = ex.store.count(QStringLiteral("NOTES"));
    TImportRequest r = ex.request();
    r.newLayer = true;
    std::atomic_bool cancel{false};
    int steps = 0;
    const TImportServiceResult cancelled = ImportService::Run(
        r, ex.content,
        [&](int position, int) {
            if (position > 0 && ++steps == 1)
                cancel = true;
        },
        &cancel);
    EXPECT_EQ(cancelled.result.error(), ImportJob::CancelledText());
    EXPECT_EQ(cancelled.change.layers.removed, QList<int>{cancelled.outcome.layerId});
    EXPECT_TRUE(cancelled.change.layersRewritten.isEmpty());

    ASSERT_TRUE(ex.store.db().exec(
        QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON TASKS BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    const TImportServiceResult failed = ImportService::Run(r, ex.content);
    EXPECT_TRUE(failed.result.error().contains(QLatin1String("disk full"))) << qPrintable(failed.result.error());
    EXPECT_EQ(failed.change.layers.removed.size(), 1);
    EXPECT_TRUE(failed.change.tasks.isEmpty());

    EXPECT_EQ(ex.store.count(QStringLiteral("LAYERS")), layersBefore);
    EXPECT_EQ(ex.store.count(QStringLiteral("NOTES")), notesBefore);
    EXPECT_EQ(ex.store.count(QStringLiteral("TASKS")), 2);
}

// Counting and exporting leave the data file byte for byte; a page of NOTES
// that cannot be read fails the export and the earlier file stays.
TEST(ExchangeServices, AnExportNeverWritesTheDataFileNorACopyOfADamagedOne)
{
    Exported ex;
    ASSERT_TRUE(ex.store.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    const int root = ex.store.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'NOTES'").toInt();
    const int pageSize = ex.store.scalar("PRAGMA page_size").toInt();
    ASSERT_GT(root, 1);
    const QString copy = ex.store.folder() + QStringLiteral("/copy.zdb");
    ASSERT_TRUE(QFile::copy(dataFile(ex.store), copy));
    const QByteArray sound = bytesOf(copy);

    TExportOptions o;
    o.startDate = D(2008, 1, 1);
    o.endDate = D(2008, 12, 31);
    o.layerIds = {ex.work};
    o.fileName = ex.store.folder() + QStringLiteral("/out.slv");
    {
        TExportService exporter(TFormatSettings::us(), D(2008, 2, 1));
        ASSERT_TRUE(exporter.Open(copy, false).ok());
        TExportJob::Counts counts;
        ASSERT_TRUE(exporter.Count(o, counts).ok());
        EXPECT_EQ(counts.notes, 2);
        EXPECT_EQ(counts.tasks, 2);
        ASSERT_TRUE(exporter.Run(o).ok());
    }
    EXPECT_EQ(bytesOf(copy), sound);
    const QByteArray earlier = bytesOf(o.fileName);
    ASSERT_FALSE(earlier.isEmpty());

    QByteArray damaged = sound;
    damaged.replace(qsizetype(root - 1) * pageSize, pageSize, QByteArray(pageSize, char(0xA5)));
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
    }
    // The job alone, on a connection of its own: no half copy, no success.
    {
        SqliteDatabase db;
        db.setFailureReporter([](const QString &) {});
        ASSERT_TRUE(db.open(copy, SqliteDatabase::Mode::ReadOnly).ok());
        const TResult r = TExportJob(db, TFormatSettings::us(), D(2008, 2, 1)).Run(o);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error().contains(QLatin1String("cannot be read"))) << qPrintable(r.error());
    }
    EXPECT_EQ(bytesOf(o.fileName), earlier);
    // The service already fails at the count.
    TExportService exporter(TFormatSettings::us(), D(2008, 2, 1));
    ASSERT_TRUE(exporter.Open(copy, false).ok());
    TExportJob::Counts counts;
    const TResult counted = exporter.Count(o, counts);
    EXPECT_FALSE(counted.ok());
    EXPECT_TRUE(counted.error().contains(QDir::toNativeSeparators(copy))) << qPrintable(counted.error());
    EXPECT_EQ(bytesOf(o.fileName), earlier);
}
