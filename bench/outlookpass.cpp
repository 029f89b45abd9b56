// The external calendar layer: the provider answering one day over a
// calendar of realistic size, and a whole timer refresh (read the file,
// 29 days, match, write, delete) against a user database. The provider is
// the build's plugin (the module folder, found as the program finds it).
#include "core/db/sqlitedb.h"
#include "core/external/outlookpass.h"
#include "core/store/zodiacdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// 2,000 single events around March 2026, 200 weekly series running since
// 2020 (some with an excluded date), 100 to-dos.
QByteArray calendarText()
{
    // Lines end in CRLF, as iCalendar text does.
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Selvane bench//EN\r\n";
    const QDate base(2026, 1, 1);
    for (int i = 0; i < 2000; ++i) {
        // Events spread over 120 days from January 1, 2026, each lasting 45 minutes from a
        // zero-padded hour of 08 to 17. For example, i = 125 gives January 6, 13:00 to 13:45.
        const QDate d = base.addDays(i % 120);
        const QByteArray day = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        const QByteArray hour = QByteArray::number(8 + i % 10).rightJustified(2, '0');
        out += "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(i) + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + day
            + "T" + hour + "0000\r\nDTEND:" + day + "T" + hour + "4500\r\nSUMMARY:Meeting " + QByteArray::number(i)
            + "\r\nDESCRIPTION:Agenda and notes for meeting " + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    }
    for (int i = 0; i < 200; ++i) {
        // Series start in the week of January 6 to 12, 2020, and repeat weekly from 07:00 to
        // 07:30. For every third one, EXDATE equals DTSTART, which removes that series' first
        // occurrence.
        const QByteArray day = QDate(2020, 1, 6).addDays(i % 7).toString(QStringLiteral("yyyyMMdd")).toLatin1();
        out += "BEGIN:VEVENT\r\nUID:r" + QByteArray::number(i) + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + day
            + "T070000\r\nDTEND:" + day + "T073000\r\nRRULE:FREQ=WEEKLY\r\n"
            + (i % 3 == 0 ? "EXDATE:" + day + "T070000\r\n" : QByteArray()) + "SUMMARY:Series " + QByteArray::number(i)
            + "\r\nEND:VEVENT\r\n";
    }
    // Odd-numbered to-dos are completed; even-numbered ones still need action.
    for (int i = 0; i < 100; ++i)
        out += "BEGIN:VTODO\r\nUID:t" + QByteArray::number(i) + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Task "
            + QByteArray::number(i) + "\r\nSTATUS:" + (i % 2 ? "COMPLETED" : "NEEDS-ACTION") + "\r\nEND:VTODO\r\n";
    return out + "END:VCALENDAR\r\n";
}

struct Fixture
{
    QTemporaryDir dir;
    QString ics;
    QString database;
    TOutlookLibrary library;
    int layerId = 0;
};

// Built on the first call. Returns null when the database cannot be made or the plugin lacks a
// function, and then each benchmark skips.
Fixture *fixture()
{
    static std::unique_ptr<Fixture> fx;
    if (fx)
        return fx->library.functions().complete() ? fx.get() : nullptr;
    fx = std::make_unique<Fixture>();
    fx->ics = fx->dir.filePath(QStringLiteral("calendar.ics"));
    QFile f(fx->ics);
    if (f.open(QIODevice::WriteOnly))
        f.write(calendarText());
    f.close();
    // The module folder beside this program's folder, as the program finds it.
    fx->library.Load(TOutlookLibrary::Candidates(QString()));
    fx->database = fx->dir.filePath(QStringLiteral("data.zdb"));
    ZodiacDB db;
    if (!db.Open(fx->database, QString()) || !db.CheckSchema())
        return nullptr;
    // Adds the row for the external layer; the passes below write into the layer whose ID is
    // returned here.
    SqliteStatement q = db.connection().prepare(QStringLiteral(
        "INSERT INTO LAYERS (Name, Visible, SpecialLayer, GUID) VALUES ('[OUTLOOK]', 'True', 1, '{X}') RETURNING ID"));
    fx->layerId = int(q.execReturningId());
    return fx->library.functions().complete() ? fx.get() : nullptr;
}

TOutlookPassRequest request(const Fixture &fx, int mode)
{
    TOutlookPassRequest r;
    r.mode = mode;
    r.layerId = fx.layerId;
    // The window that the passes and BM_ProviderDay walk through.
    r.window = OutlookData::DateWindow(EncodeDateTime(2026, 3, 3, 12, 0), 0, 2); // 29 days
    r.sources = {fx.ics};
    return r;
}

// One day's appointments, the calendar already read for the pass.
void BM_ProviderDay(benchmark::State &state)
{
    Fixture *fx = fixture();
    if (!fx) {
        state.SkipWithError("the provider plugin or the database is missing");
        return;
    }
    const TOutlookFunctions &fn = fx->library.functions();
    TOutlookReceiver receiver;
    const TOutlookPassRequest r = request(*fx, 1);
    TOutlookHost host(receiver, r.sources);
    // PrepareDLL(1) and PrepareDLL(0) bracket the whole loop, so the timing covers only the
    // per-day calls.
    fn.PrepareDLL(1);
    int day = 0;
    for (auto _ : state) {
        // Emptied in each iteration, so the size read below counts a single day's appointments.
        receiver.ClearAppointments();
        // Cycles through the window's 29 days, starting again at the first day after the last.
        const TDateTime d = r.window.firstDay() + (day++ % 29);
        fn.ImportAppointments(host.get(), d, d + 1);
        benchmark::DoNotOptimize(receiver.appointments().size());
    }
    fn.PrepareDLL(0);
}
BENCHMARK(BM_ProviderDay)->Unit(benchmark::kMicrosecond);

// A timer refresh with nothing changed over a 29-day window (about 700
// notes on the layer).
void BM_RefreshPass(benchmark::State &state)
{
    Fixture *fx = fixture();
    if (!fx) {
        state.SkipWithError("the provider plugin or the database is missing");
        return;
    }
    SqliteDatabase db;
    if (const TResult opened = db.open(fx->database, SqliteDatabase::Mode::ReadWrite); !opened) {
        state.SkipWithError(qPrintable(opened.error()));
        return;
    }
    TOutlookReceiver receiver;
    // One untimed pass runs before the loop, so every timed pass finds the layer as an earlier
    // pass left it.
    OutlookPass::Run(db, fx->library.functions(), receiver, request(*fx, 0));
    int notes = 0;
    for (auto _ : state) {
        const TOutlookPassOutcome o = OutlookPass::Run(db, fx->library.functions(), receiver, request(*fx, 1));
        notes = o.notesAdded;
    }
    // Counts every row of NOTES. The fixture's database gets notes only through these passes.
    SqliteStatement q = db.prepare(QStringLiteral("SELECT COUNT(*) FROM NOTES"));
    q.step();
    state.counters["layer_notes"] = q.columnInt(0);
    // The count from the last timed pass.
    state.counters["rewritten"] = notes;
}
BENCHMARK(BM_RefreshPass)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
