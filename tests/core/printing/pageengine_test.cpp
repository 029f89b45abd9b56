/*
 * Prints through TPageEngine and the list-printing functions into PDF files, then checks the
 * result by reading words and their boxes back from those files; the tests are skipped when
 * pdftotext is absent. Positions are in points measured down from the top of an A4 page, so a
 * margin in inches times 72 gives an expected edge. The list tests build layers, tasks and notes
 * in a test store with a fixed clock. They check the order, numbering, filtering and job count of
 * what PrintNotesTasks writes.
 */
#include "core/datetime/formatsettings.h"
#include "core/printing/listprinting.h"
#include "core/printing/pageengine.h"
#include "core/printing/pdfprinttarget.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"
#include "core/store/repeatrule.h"
#include "support/pdftext.h"
#include "support/dates.h"
#include "support/storetestdb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Converts margins in inches to PDF points.
constexpr double PointsPerInch = 72.0;
// A4 page height in points, the bottom edge in the downward coordinates the word boxes use.
constexpr double A4HeightPoints = 841.89;

class PageEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HavePdfToText())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    // Path of a PDF inside the test's temporary directory.
    QString pdf(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// Words of one page; pages are numbered from 1, as the tests' loops use them.
std::vector<PdfWord> wordsOnPage(const std::vector<PdfWord> &all, int page)
{
    std::vector<PdfWord> out;
    for (const PdfWord &w : all)
        if (w.page == page)
            out.push_back(w);
    return out;
}

// The first word whose text matches exactly, or nullptr.
const PdfWord *findWord(const std::vector<PdfWord> &words, const QString &text)
{
    for (const PdfWord &w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

} // namespace

TEST_F(PageEngineTest, LongTextBreaksAcrossPagesWithFootersAndLosesNoLine)
{
    TPdfPrintTarget target(pdf("long.pdf"));
    TPageEngine engine(target);
    ASSERT_TRUE(engine.BeginPrintDocument());
    // The test reads these as a top margin of 0.8 inch and a bottom margin of 1.6 inches. Lines
    // must therefore lie between 0.8 × 72 = 57.6 pt and 841.89 − 1.6 × 72 = 726.69 pt from the
    // top.
    engine.SetPrintMargins(0.8, 1.6, 1, 1);
    engine.SetPrintFont("Times New Roman", 12);
    const int lines = 150;
    // 150 numbered lines, L001 to L150, more than one page holds. Each starts with L so the checks
    // below can tell body words from the footer.
    for (int i = 1; i <= lines; ++i)
        engine.PrintText(TPageEngine::LeftMargin, TPageEngine::NewLineMode,
                         QStringLiteral("L%1 some words on this line").arg(i, 3, 10, QLatin1Char('0')));
    // Read before EndPrintDocument, while it still gives the last page's number.
    const int pages = engine.PageNumber();
    ASSERT_TRUE(engine.EndPrintDocument());
    ASSERT_EQ(target.files().size(), 1);
    ASSERT_GE(pages, 3);

    const QStringList texts = PdfPages(target.files()[0]);
    // pdftotext must find one text block per page the engine counted.
    ASSERT_EQ(texts.size(), pages);
    const std::vector<PdfWord> words = PdfWords(target.files()[0]);
    const double textBottom = A4HeightPoints - 1.6 * PointsPerInch;
    // Runs across all pages, so a line lost or repeated at a page break shows as a wrong label; it
    // ends at 151.
    int expected = 1;
    for (int page = 1; page <= pages; ++page) {
        const auto onPage = wordsOnPage(words, page);
        // Body lines in order, inside the text area.
        for (const PdfWord &w : onPage) {
            if (!w.text.startsWith('L'))
                continue;
            EXPECT_EQ(w.text, QStringLiteral("L%1").arg(expected, 3, 10, QLatin1Char('0')));
            // A line starts at or above the text bottom; the footer line lies one line below it.
            EXPECT_LE(w.yMin, textBottom) << w.text.toStdString();
            EXPECT_GE(w.yMin, 0.8 * PointsPerInch - 1) << w.text.toStdString();
            ++expected;
        }
        // The footer below the text bottom, numbered from 1.
        const PdfWord *label = findWord(onPage, "Page");
        ASSERT_NE(label, nullptr) << "page " << page;
        EXPECT_GT(label->yMin, textBottom);
        for (const PdfWord &w : onPage) {
            if (w.text.startsWith('L')) {
                EXPECT_LT(w.yMax, label->yMin) << w.text.toStdString();
            }
        }
        EXPECT_TRUE(texts[page - 1].contains(QStringLiteral("Page %1").arg(page))) << page;
    }
    EXPECT_EQ(expected, lines + 1);
}

TEST_F(PageEngineTest, WrappedLinesKeepTheIndentAndATooLongWordStandsAlone)
{
    TPdfPrintTarget target(pdf("wrap.pdf"));
    TPageEngine engine(target);
    ASSERT_TRUE(engine.BeginPrintDocument());
    engine.SetPrintMargins(0.8, 1.6, 1, 1);
    engine.SetPrintFont("Times New Roman", 12);
    // A 42-word subject, long enough to wrap, and a 400-character word wider than the text area,
    // followed by "tail".
    QString subject = "first";
    for (int i = 0; i < 40; ++i)
        subject += " word";
    subject += " last";
    const QString huge(400, QLatin1Char('x'));
    std::vector<TPrintTask> tasks = {{subject, false}, {huge + " tail", true}};
    PrintTaskList(engine, tasks, true, D(2025, 6, 1, 9, 30), TFormatSettings::us());
    ASSERT_TRUE(engine.EndPrintDocument());

    const std::vector<PdfWord> words = PdfWords(target.files()[0]);
    const PdfWord *number = findWord(words, "1.");
    const PdfWord *first = findWord(words, "first");
    const PdfWord *last = findWord(words, "last");
    ASSERT_TRUE(number && first && last);
    // The number "1." starts at the 1 inch left margin (72 pt), and the subject starts to its
    // right.
    EXPECT_NEAR(number->xMin, PointsPerInch, 2);
    EXPECT_GT(first->xMin, number->xMax);
    // The continuation starts under the subject, not under the number.
    EXPECT_GT(last->yMin, first->yMin);
    // The smallest x among the wrapped words on the lines from below the first down to the last;
    // it must match the subject's start within 1.5 pt.
    double leftmostContinuation = 1e9;
    for (const PdfWord &w : words)
        if (w.yMin > first->yMax && w.yMin < last->yMax + 1 && (w.text == "word" || w.text == "last"))
            leftmostContinuation = std::min(leftmostContinuation, w.xMin);
    EXPECT_NEAR(leftmostContinuation, first->xMin, 1.5);
    // The too-long word takes a line of its own; the next word follows below.
    const PdfWord *tail = findWord(words, "tail");
    ASSERT_NE(tail, nullptr);
    // tail begins at the subject's indent, as a wrapped line does.
    EXPECT_NEAR(tail->xMin, first->xMin, 1.5);
    const QString text = PdfText(target.files()[0]);
    EXPECT_TRUE(text.contains("Selvane - Tasks List"));
    EXPECT_TRUE(text.contains("printed on:"));
}

namespace {

class ListPrintingTest : public PageEngineTest
{
protected:
    // Takes the store's primary layer and adds Work after it; the first list test expects
    // primary's group to print first.
    ListPrintingTest()
    {
        primary = store.primaryId();
        work = store.addLayer("Work");
    }
    // Built on first use, so layers and entries that the test body adds before printing are in the
    // loaded lists; later calls reuse the same data.
    TCalendarDataList &data()
    {
        if (!m_data) {
            layers.LoadLayerList();
            m_data = std::make_unique<TCalendarDataList>(store.db(), layers, clock);
            m_data->LoadVisibleLayers();
        }
        return *m_data;
    }
    // Prints with the fixed clock's time, 2 June 2025 10:00, as the print date, in US formats.
    TPrintOutcome print(const TPrintChoices &choices, TPdfPrintTarget &target)
    {
        return PrintNotesTasks(target, choices, store.db(), layers, data(), clock.now(),
                               TFormatSettings::us());
    }

    StoreTestDb store;
    TLayerList layers{store.db()};
    FixedClock clock{D(2025, 6, 2, 10)};
    int primary = 0;
    int work = 0;

private:
    std::unique_ptr<TCalendarDataList> m_data;
};

} // namespace

TEST_F(ListPrintingTest, TasksGroupedByLayerNumberedAcrossAndNotesInASecondJob)
{
    // Layer ids order the groups; the stored order orders a group.
    store.addTask("work two", work, 2);
    store.addTask("primary one", primary, 1);
    store.addTask("work one", work, 1);
    store.addTask("primary done", primary, 2, true);
    // A layer created with visibility off; its task must not be printed.
    const int hidden = store.addLayer("Hidden", false);
    store.addTask("hidden task", hidden, 1);

    // The body DENTIST only repeats the subject, so it is left out, while lunch's body is printed
    // after that note.
    store.addNote("dentist", D(2025, 6, 3, 9), D(2025, 6, 3, 10), primary, false, "DENTIST");
    store.addNote("lunch", D(2025, 6, 4, 12), D(2025, 6, 4, 13), work, false, "bring the report");
    const int daily = store.addNote("walk", D(2025, 6, 3, 7), D(2025, 6, 3, 8), primary);
    // The expected text shows walk on 3 and 4 June only.
    store.addRule(daily, true, Recurrence::Daily, Recurrence::EveryNDays, 1, 0, 0, 2, D(2025, 6, 3, 7),
                  D(2025, 6, 3, 8));
    // An alarm and a note on 9 June, after the range, must both stay out.
    store.addAlarm("alarm only", D(2025, 6, 3, 6), primary);
    store.addNote("outside", D(2025, 6, 9, 9), D(2025, 6, 9, 10), primary);

    TPrintChoices choices;
    choices.range = {D(2025, 6, 2), D(2025, 6, 8)};
    TPdfPrintTarget target(pdf("both.pdf"));
    ASSERT_EQ(print(choices, target), TPrintOutcome::Printed);
    // Tasks and notes print as two jobs, tasks first.
    ASSERT_EQ(target.files().size(), 2);

    const QStringList tasks = PdfPages(target.files()[0]);
    ASSERT_EQ(tasks.size(), 1);
    const QString t = tasks[0].simplified();
    // Primary's tasks, the done one included, come before Work's, each group in stored order,
    // numbered 1 to 4 across both groups.
    const QString order = QStringLiteral("1. primary one 2. primary done 3. work one 4. work two");
    EXPECT_TRUE(t.contains(order)) << t.toStdString();
    EXPECT_FALSE(t.contains("hidden task"));
    EXPECT_TRUE(t.contains("Page 1"));

    const QStringList notes = PdfPages(target.files()[1]);
    ASSERT_EQ(notes.size(), 1);
    const QString n = notes[0].simplified();
    EXPECT_TRUE(n.contains("Selvane - Notes List"));
    EXPECT_TRUE(n.contains("starting date: Monday, June 2, 2025")) << n.toStdString();
    EXPECT_TRUE(n.contains("ending date: Sunday, June 8, 2025"));
    // Day order, the recurring note on each of its days; the body that only
    // repeats the subject is left out, another body follows its note.
    EXPECT_TRUE(n.contains(QStringLiteral("• Tuesday, June 3, 2025 walk • Tuesday, June 3, 2025 dentist "
                                          "• Wednesday, June 4, 2025 walk • Wednesday, June 4, 2025 lunch "
                                          "bring the report")))
        << n.toStdString();
    EXPECT_EQ(n.count("DENTIST"), 0);
    EXPECT_FALSE(n.contains("alarm only"));
    EXPECT_FALSE(n.contains("outside"));
    EXPECT_TRUE(n.contains("Page 1"));
}

TEST_F(ListPrintingTest, DoneTasksLeftOutAndBodiesOnRequest)
{
    store.addTask("open task", primary, 1);
    store.addTask("closed task", primary, 2, true);
    store.addNote("meeting", D(2025, 6, 2, 9), D(2025, 6, 2, 10), primary, false, "agenda");

    TPrintChoices choices;
    // With done tasks and note bodies off, neither "closed task" nor "agenda" may appear.
    choices.doneTasks = false;
    choices.body = false;
    choices.range = {D(2025, 6, 2), D(2025, 6, 2)};
    TPdfPrintTarget target(pdf("choices.pdf"));
    ASSERT_EQ(print(choices, target), TPrintOutcome::Printed);
    ASSERT_EQ(target.files().size(), 2);
    const QString tasks = PdfText(target.files()[0]).simplified();
    EXPECT_TRUE(tasks.contains("1. open task"));
    EXPECT_FALSE(tasks.contains("closed task"));
    const QString notes = PdfText(target.files()[1]);
    EXPECT_TRUE(notes.contains("meeting"));
    EXPECT_FALSE(notes.contains("agenda"));
}

TEST_F(ListPrintingTest, NothingToPrintStartsNoJob)
{
    store.addTask("finished", primary, 1, true);
    store.addNote("later", D(2025, 7, 1, 9), D(2025, 7, 1, 10), primary);
    TPrintChoices choices;
    choices.doneTasks = false;
    choices.range = {D(2025, 6, 2), D(2025, 6, 8)};
    // There is only a done task, which is left out, and a July note outside the June range, so
    // nothing prints and no file is created.
    TPdfPrintTarget target(pdf("nothing.pdf"));
    EXPECT_EQ(print(choices, target), TPrintOutcome::NothingToPrint);
    // Still nothing with notes turned off as well.
    choices.notes = false;
    EXPECT_EQ(print(choices, target), TPrintOutcome::NothingToPrint);
    EXPECT_TRUE(target.files().isEmpty());
    EXPECT_FALSE(QFile::exists(pdf("nothing.pdf")));

    // Only notes: one job.
    choices.tasks = false;
    choices.notes = true;
    choices.range = {D(2025, 7, 1), D(2025, 7, 1)};
    EXPECT_EQ(print(choices, target), TPrintOutcome::Printed);
    EXPECT_EQ(target.files().size(), 1);
}
