// Two-way sync against a Radicale on 127.0.0.1 started here: the first sync
// of a layer of 5,000 notes into an empty collection (target: under 20 s),
// and a sync with nothing changed (target: one request, under 100 ms).
#include "core/db/sqlitedb.h"
#include "core/store/importbatch.h"
#include "core/store/synclinks.h"
#include "core/sync/syncservice.h"
#include "support/net/radicaleserver.h"
#include "support/storetestdb.h"

#include <QCoreApplication>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Number of notes queued into the layer in each round, and so the size of the first upload.
constexpr int Notes = 5000;

// Shared by both benchmarks through fixture(). The server is started once, while the store and
// collection are replaced by each prepare().
struct Fixture
{
    RadicaleServer server;
    std::unique_ptr<StoreTestDb> store;
    int layerId = 0;
    QString collection;
    // Set after the server has started, so later rounds reuse it. The why field holds the server's
    // message when starting fails.
    bool ready = false;
    QString why;
};

TSyncOptions options()
{
    // A 30 s timeout per request, and ignoreBackOff set so that repeated runs are not held back.
    TSyncOptions o;
    o.timeoutMs = 30000;
    o.ignoreBackOff = true;
    return o;
}

// A fresh home with `Notes` notes in its layer "Shared", and a fresh collection.
bool prepare(Fixture &fx, int round)
{
    if (!fx.ready) {
        if (!fx.server.start(fx.why))
            return false;
        fx.ready = true;
    }
    // Replacing the pointer drops the previous round's store before the new one is filled.
    fx.store = std::make_unique<StoreTestDb>();
    fx.layerId = fx.store->addLayer(QStringLiteral("Shared"));
    TImportBatch batch(fx.store->db());
    if (!batch.Begin(false, false))
        return false;
    for (int i = 0; i < Notes; ++i) {
        // Spreads starts over the year, with days 1 to 28 so every month is valid and hours 8 to
        // 17. For i = 13 that gives 14 February at 11:00; each note ends one hour (1/24 day)
        // later.
        const TDateTime start = EncodeDateTime(2026, 1 + i % 12, 1 + i % 28, 8 + i % 10, 0);
        batch.QueuePlainNote(QUuid::createUuid().toString(QUuid::WithBraces).toUpper(),
                             QStringLiteral("Note %1").arg(i), QStringLiteral("Text of note %1").arg(i), fx.layerId,
                             false, start, start + 1.0 / 24);
    }
    // Queued notes are flushed before the commit that makes them part of the file.
    batch.FlushPlainNotes();
    if (!batch.Commit())
        return false;
    // A path per round, e.g. /bench/run1/, so each upload goes into a new, empty collection.
    fx.collection = QStringLiteral("/bench/run%1/").arg(round);
    return fx.server.makeCalendar(fx.collection);
}

Fixture &fixture()
{
    static Fixture fx;
    return fx;
}

void BM_FirstSyncOf5000Notes(benchmark::State &state)
{
    Fixture &fx = fixture();
    int round = 0;
    for (auto _ : state) {
        // Filling the store and creating the collection are left out of the timed figure.
        state.PauseTiming();
        if (!prepare(fx, ++round)) {
            state.SkipWithError(("Radicale could not be started: " + fx.why).toStdString().c_str());
            return;
        }
        state.ResumeTiming();
        SyncService::TLinkRequest r;
        r.dataFile = fx.store->folder() + QStringLiteral("/data.zdb");
        r.layerId = fx.layerId;
        r.url = fx.server.url(fx.collection);
        r.mode = SyncService::LinkMode::UploadToEmpty;
        TSyncOutcome outcome;
        int linked = 0;
        const TResult done = SyncService::Link(r, {}, outcome, linked, nullptr, options());
        if (!done || !outcome.ok()) {
            state.SkipWithError((done ? outcome.Summary() : done.error()).toStdString().c_str());
            return;
        }
        // Counters come from the first layer of the outcome, the only layer linked here.
        state.counters["uploaded"] = outcome.layers.front().uploaded;
        state.counters["requests"] = outcome.layers.front().requests;
    }
}
BENCHMARK(BM_FirstSyncOf5000Notes)->Unit(benchmark::kMillisecond)->Iterations(1);

// Runs after the first: the same home and collection, nothing changed.
void BM_NothingChangedSync(benchmark::State &state)
{
    Fixture &fx = fixture();
    // This depends on the first benchmark having run earlier in the same process, which is what
    // sets store.
    if (!fx.store) {
        state.SkipWithError("the first sync did not run");
        return;
    }
    const QString dataFile = fx.store->folder() + QStringLiteral("/data.zdb");
    int requests = 0;
    for (auto _ : state) {
        TSyncOutcome outcome;
        if (!SyncService::Run(dataFile, 0, {}, outcome, nullptr, options()) || !outcome.ok()) {
            state.SkipWithError(outcome.Summary().toStdString().c_str());
            return;
        }
        // Only the last iteration's request count is reported.
        requests = outcome.layers.front().requests;
    }
    state.counters["requests"] = requests;
}
BENCHMARK(BM_NothingChangedSync)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The Qt application object is created before the benchmark library reads its own options and
    // runs the benchmarks.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
