// Hot paths of the sign calendar: the sign of a date, laying out the grid for
// a sign (what every navigation command does), and reading and writing the
// RTF of descriptions and the scribble pad.

#include "core/calendar/signperiods.h"
#include "core/calendar/standarddescriptions.h"
#include "core/calendar/visibledays.h"
#include "core/calendar/zodiacdefinition.h"
#include "core/rtf/rtfreader.h"
#include "core/rtf/rtfwriter.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

// Returns a definition loaded from generated XML text, so the sign benchmarks can compare it with
// the built-in one under the same walk over dates.
TZodiacDefinition FixedDefinition()
{
    static const int dates[12][4] = {{21, 3, 19, 4},   {20, 4, 20, 5},   {21, 5, 20, 6},
                                     {21, 6, 22, 7},   {23, 7, 22, 8},   {23, 8, 22, 9},
                                     {23, 9, 22, 10},  {23, 10, 21, 11}, {22, 11, 21, 12},
                                     {22, 12, 19, 1},  {20, 1, 18, 2},   {19, 2, 20, 3}};
    QByteArray xml = "<c type=\"zodiac\"><graphics><glyphs file=\"g\" width=\"40\" height=\"40\"/>"
                     "<pictures file=\"p\" width=\"400\" height=\"300\"/></graphics><signs>";
    // Row k of the table gives sign k its start_date day and month (columns 0 and 1) and its
    // end_date day and month (columns 2 and 3); every sign uses glyph and picture index 0.
    for (int k = 0; k < 12; ++k)
        xml += "<s><gluph index=\"0\"/><pic index=\"0\"/><start_date day=\"" + QByteArray::number(dates[k][0])
               + "\" month=\"" + QByteArray::number(dates[k][1]) + "\"/><end_date day=\""
               + QByteArray::number(dates[k][2]) + "\" month=\"" + QByteArray::number(dates[k][3]) + "\"/></s>";
    xml += "</signs></c>";
    TZodiacDefinition def;
    def.LoadFromText(xml, QString(), QStringLiteral("Fixed"), {}, nullptr);
    return def;
}

void BM_SignOfDateComputed(benchmark::State &state)
{
    // Same walk as BM_SignOfDateFixed but over the built-in definition, so the two figures differ
    // only in the definition used.
    const TZodiacDefinition def = TZodiacDefinition::BuiltIn();
    TDateTime d = EncodeDate(2000, 1, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SignOfDate(def, d));
        // Steps of 7.3 days move both the day and the time of day; once d passes 80000 it is set
        // back to 36526, keeping every call within one bounded span.
        d += 7.3;
        if (d > 80000)
            d = 36526;
    }
}
BENCHMARK(BM_SignOfDateComputed);

void BM_SignOfDateFixed(benchmark::State &state)
{
    const TZodiacDefinition def = FixedDefinition();
    TDateTime d = EncodeDate(2000, 1, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SignOfDate(def, d));
        d += 7.3;
        if (d > 80000)
            d = 36526;
    }
}
BENCHMARK(BM_SignOfDateFixed);

void BM_StandardSignOfDate(benchmark::State &state)
{
    TDateTime d = EncodeDate(2000, 1, 1);
    for (auto _ : state) {
        // No definition is passed here, unlike the two benchmarks above; the walk over dates is
        // the same.
        benchmark::DoNotOptimize(StandardSignOfDate(d));
        d += 7.3;
        if (d > 80000)
            d = 36526;
    }
}
BENCHMARK(BM_StandardSignOfDate);

// ShowSign lays out the 42 cells, marks them and selects a day (no day lists).
void BM_ShowSign(benchmark::State &state)
{
    // Argument 1 lays out signs of the built-in definition and 0 those of FixedDefinition; ArgName
    // labels the runs computed:1 and computed:0.
    const TZodiacDefinition def = state.range(0) ? TZodiacDefinition::BuiltIn() : FixedDefinition();
    FixedClock clock(EncodeDate(2008, 1, 10));
    TVisibleDays days(&def, clock);
    // The sign of the clock's day is shown once, untimed, so every timed click starts from a grid
    // already laid out.
    days.ShowSignOfDate(clock.today());
    int k = 0;
    for (auto _ : state) {
        // k runs 1, 2, ..., 11, 0, 1, ..., so each click picks a sign other than the one clicked
        // just before.
        k = (k + 1) % 12;
        days.SignButtonClick(k);
        // Reading a cell's date keeps the click's work from being optimized away.
        benchmark::DoNotOptimize(days.Day(41).date);
    }
}
BENCHMARK(BM_ShowSign)->Arg(1)->Arg(0)->ArgName("computed");

void BM_SetPeriodStart(benchmark::State &state)
{
    const TZodiacDefinition def = TZodiacDefinition::BuiltIn();
    FixedClock clock(EncodeDate(2008, 1, 10));
    TVisibleDays days(&def, clock);
    TDateTime start = EncodeDate(2008, 1, 1);
    for (auto _ : state) {
        // Each iteration sets a 31-day period, start through start + 30, one day later than the
        // one before.
        days.SetPeriodStart(start);
        days.SetPeriodEnd(start + 30);
        start += 1;
    }
}
BENCHMARK(BM_SetPeriodStart);

void BM_NextSign(benchmark::State &state)
{
    const TZodiacDefinition def = TZodiacDefinition::BuiltIn();
    FixedClock clock(EncodeDate(2008, 1, 10));
    TVisibleDays days(&def, clock);
    days.ShowSignOfDate(clock.today());
    for (auto _ : state) {
        days.NextSign();
        // NextSign only moves forward; once the shown zodiac year passes 9000 the view goes back
        // to today's sign, so the walk stays below that year.
        if (days.ShownZodiacYear() > 9000)
            days.ShowSignOfDate(clock.today());
    }
}
BENCHMARK(BM_NextSign);

// About 100 kB of RTF: the twelve built-in documents' bodies, repeated with
// changing formatting.
QByteArray LargeRtf()
{
    const TStandardDescriptions texts;
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
                     "{\\colortbl ;\\red128\\green128\\blue128;\\red0\\green0\\blue160;}\n";
    int i = 0;
    // The loop stops after the first paragraph that brings the text to 100 KiB or more, so the
    // result is a little over that size.
    while (rtf.size() < 100 * 1024) {
        const QString body = texts.TextOf(i % 12);
        // The paragraph runs from after the first \b0 and its space up to the next \par; if \b0 is
        // missing, indexOf gives -1 and the slice starts at index 3, and if no \par follows, mid
        // gets a negative length and takes the rest of the body.
        const qsizetype from = body.indexOf(QStringLiteral("\\b0 ")) + 4;
        const QString para = body.mid(from, body.indexOf(QStringLiteral("\\par"), from) - from);
        rtf += "\\pard\\sa120" + QByteArray(i % 3 == 0 ? "\\qj" : "") + "\\f" + QByteArray::number(i % 2)
               + "\\fs" + QByteArray::number(18 + 2 * (i % 4)) + " {\\b " + QByteArray::number(i)
               + ".} " + para.left(200).toLatin1() + "{\\i\\cf2 " + para.mid(200, 150).toLatin1() + "}"
               + para.mid(350).toLatin1() + " caf\\'e9 \\u8212?\\par\n";
        ++i;
    }
    // This brace closes the group opened by {\rtf1 at the start.
    return rtf + "}";
}

void BM_RtfRead100kB(benchmark::State &state)
{
    const QByteArray rtf = LargeRtf();
    for (auto _ : state) {
        // A new document each iteration, so every read starts from an empty one.
        QTextDocument doc;
        RtfToDocument(rtf, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    // Counting the RTF bytes of each iteration lets the report show a read rate.
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_RtfRead100kB)->Unit(benchmark::kMillisecond);

void BM_RtfWrite100kB(benchmark::State &state)
{
    QTextDocument doc;
    // The document is read once, untimed; only DocumentToRtf runs in the loop.
    RtfToDocument(LargeRtf(), doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(DocumentToRtf(doc));
}
BENCHMARK(BM_RtfWrite100kB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is used unless the environment already names one, so no display is
    // needed; the QGuiApplication exists before any benchmark runs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Initialize takes the benchmark's own flags from argc and argv after QGuiApplication has seen
    // them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
