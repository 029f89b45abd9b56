// iCalendar exchange at the shared scale (see calendargenerator.h): exporting
// every layer to an .ics file, reading that file back (libical parsing plus
// the check of every recurring event against our rules), and the import's
// write into a fresh database.
#include "calendargenerator.h"

#include "core/exchange/exportjob.h"
#include "core/exchange/importjob.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QTimeZone Zone("Europe/Berlin");

struct Fixture
{
    QTemporaryDir dir;
    QString data, ics;
    QList<int> layers;
};

Fixture &fixture()
{
    static std::unique_ptr<Fixture> fx;
    if (!fx) {
        fx = std::make_unique<Fixture>();
        fx->data = fx->dir.filePath(QStringLiteral("data.zdb"));
        fx->ics = fx->dir.filePath(QStringLiteral("all.ics"));
        ZodiacDB db;
        if (!db.Open(fx->data, QString()) || !db.CheckSchema() || !CalendarGenerator::Generate(db))
            qFatal("cannot generate the benchmark database");
        SqliteStatement q = db.connection().prepare(QStringLiteral("SELECT ID FROM LAYERS"));
        while (q.step() == SqliteStatement::Step::Row)
            fx->layers.append(q.columnInt(0));
    }
    return *fx;
}

TExportOptions exportOptions()
{
    TExportOptions o;
    o.format = TExportOptions::Ical;
    o.fileName = fixture().ics;
    o.startDate = EncodeDate(MinYear, 1, 1);
    o.endDate = EncodeDate(MaxYear, 12, 30);
    o.layerIds = fixture().layers;
    o.zone = Zone;
    return o;
}

bool exportAll()
{
    ZodiacDB db;
    if (!db.Open(fixture().data, QString()))
        qFatal("cannot open the benchmark database");
    TExportJob job(db.connection(), TFormatSettings::us(), EncodeDate(2026, 1, 1));
    return job.Run(exportOptions()).ok();
}

void ExportAll(benchmark::State &state)
{
    for (auto _ : state) {
        if (!exportAll())
            state.SkipWithError("export failed");
    }
    state.counters["MB"] = static_cast<double>(QFile(fixture().ics).size()) / 1e6;
}
BENCHMARK(ExportAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void ReadBack(benchmark::State &state)
{
    if (!QFile::exists(fixture().ics) && !exportAll())
        qFatal("cannot export");
    TImportContent content;
    for (auto _ : state) {
        if (!ImportJob::Load(fixture().ics, TFormatSettings::us(), content, Zone))
            state.SkipWithError("reading failed");
    }
    state.counters["notes"] = static_cast<double>(content.doc.notes.size());
    state.counters["expanded series"] = static_cast<double>(content.series.size());
}
BENCHMARK(ReadBack)->Unit(benchmark::kMillisecond)->Iterations(3);

void ImportIntoFreshDatabase(benchmark::State &state)
{
    TImportContent content;
    if ((!QFile::exists(fixture().ics) && !exportAll()) ||
        !ImportJob::Load(fixture().ics, TFormatSettings::us(), content, Zone))
        qFatal("cannot read the exported file");
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        ZodiacDB db;
        if (!db.Open(dir.filePath(QStringLiteral("data.zdb")), QString()) || !db.CheckSchema())
            qFatal("cannot make a database");
        TImportOptions o;
        o.newLayerName = QStringLiteral("Imported");
        o.firstYear = 2016;
        o.lastYear = 2026;
        TImportOutcome outcome;
        state.ResumeTiming();
        if (!ImportJob::Run(db.connection(), content, o, outcome))
            state.SkipWithError("import failed");
        state.counters["notes"] = outcome.notesAdded;
    }
}
BENCHMARK(ImportIntoFreshDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
