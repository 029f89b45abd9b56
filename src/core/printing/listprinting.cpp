/*
 * Builds and prints the task-list and notes-list pages. The Collect functions gather the tasks of
 * checked layers from the database and the notes day by day from the calendar data.
 * PrintNotesTasks first decides whether there is anything to print. It then drives a TPageEngine
 * through one or two jobs, each opening with a heading and a rule. The print target decides
 * whether the two lists share one document or get one each.
 */
#include "core/printing/listprinting.h"

#include "core/datetime/formatsettings.h"
#include "core/printing/pageengine.h"
#include "core/recurrence/calendardatalist.h"
#include "core/recurrence/lboxnotedata.h"
#include "core/store/layerlist.h"

#include <QStringList>
#include <cmath>

namespace {

// The side margin is used for both sides.
constexpr double TopMargin = 0.8, BottomMargin = 1.6, SideMargin = 1.0;
const QString Serif = QStringLiteral("Times New Roman");
const QString Sans = QStringLiteral("Arial");
// The bullet of the notes list (code page 1252 character 149).
const QString Bullet = QString(QChar(0x2022));

// The date line uses the caller's now, so every heading of one print run shows the same time.
void printHeading(TPageEngine &engine, const QString &title, TDateTime now, const TFormatSettings &fs)
{
    engine.SetPrintFont(Sans, 16, QFont::Bold);
    engine.PrintText(TPageEngine::LeftMargin, TPageEngine::SameLineMode, title);
    engine.NewLine();
    engine.SetPrintFont(Serif, 12, QFont::Bold, true);
    engine.PrintText(TPageEngine::LeftMargin, TPageEngine::SameLineMode,
                     QStringLiteral("printed on:  %1").arg(FormatDateTime(QStringLiteral("dddddd  t"), now, fs)));
    engine.NewLines(2);
}

// Draws at the current y from the left margin to the right edge, then moves down so the following
// text starts below the rule.
void printRule(TPageEngine &engine)
{
    engine.PrintLine(engine.LeftMarginPixels(), engine.y(), engine.RightEdge(), engine.y(), 1);
    engine.NewLine();
}

} // namespace

// Only layers ticked in the list contribute; with none ticked, ReadPrintTasks gets an empty list.
std::vector<TPrintTask> CollectPrintTasks(SqliteDatabase &db, const TLayerList &layers)
{
    std::vector<int> shown;
    for (const TLayerItem &item : layers.items())
        if (item.checked)
            shown.push_back(item.id);
    return ReadPrintTasks(db, shown);
}

// Days run from floor(first) to floor(last) inclusive, so a range from 45000.75 to 45002.25 covers
// days 45000, 45001 and 45002. Only entries that are notes are kept, each stamped with its whole
// day number.
std::vector<TPrintNote> CollectPrintNotes(const TCalendarDataList &data, TPeriod range)
{
    std::vector<TPrintNote> notes;
    const auto first = static_cast<std::int64_t>(std::floor(range.first));
    const auto last = static_cast<std::int64_t>(std::floor(range.last));
    for (std::int64_t day = first; day <= last; ++day) {
        // The bucket holds the later occurrences of recurring notes too; it
        // is read at once, before the next day is asked for.
        const TCalendarDataItem *bucket = data.DayBucket(double(day));
        if (!bucket)
            continue;
        for (int i = 0; i < bucket->count(); ++i) {
            const TLBoxNoteData *entry = bucket->entry(i);
            if (entry->isNote())
                notes.push_back({double(day), entry->subject, entry->id});
        }
    }
    return notes;
}

// Returns true at the first task that would be printed; done tasks count only when includeDone is
// set.
bool HasTasksToPrint(const std::vector<TPrintTask> &tasks, bool includeDone)
{
    for (const TPrintTask &task : tasks)
        if (includeDone || !task.done)
            return true;
    return false;
}

// Only printed tasks are numbered, so hidden done tasks leave no gaps. The indent equals the width
// of the number text, so the subject starts after it. A done task's font change is undone by the
// next task's font call.
void PrintTaskList(TPageEngine &engine, const std::vector<TPrintTask> &tasks, bool includeDone,
                   TDateTime now, const TFormatSettings &fs)
{
    printHeading(engine, QStringLiteral("Selvane - Tasks List"), now, fs);
    printRule(engine);
    int number = 0;
    for (const TPrintTask &task : tasks) {
        if (task.done && !includeDone)
            continue;
        engine.SetPrintFont(Serif, 12);
        const QString numberText = QString::number(++number) + QStringLiteral(".\t");
        engine.PrintText(TPageEngine::LeftMargin, TPageEngine::NewLineMode, numberText);
        if (task.done)
            engine.SetPrintFont(Serif, 12, QFont::Normal, false, true);
        engine.SetIndent(engine.TextWidthInches(numberText));
        engine.PrintText(TPageEngine::LeftMargin, TPageEngine::SameLineMode, task.subject);
        engine.SetIndent(0);
    }
}

void PrintNotesList(TPageEngine &engine, const std::vector<TPrintNote> &notes, TPeriod range,
                    const std::function<QString(int)> &bodyOf, TDateTime now, const TFormatSettings &fs)
{
    printHeading(engine, QStringLiteral("Selvane - Notes List"), now, fs);
    const QString longDate = QStringLiteral("dddddd");
    engine.SetPrintFont(Serif, 12, QFont::Bold);
    engine.PrintText(TPageEngine::LeftMargin, TPageEngine::SameLineMode,
                     QStringLiteral("starting date:  %1").arg(FormatDateTime(longDate, range.first, fs)));
    engine.NewLine();
    engine.PrintText(TPageEngine::LeftMargin, TPageEngine::SameLineMode,
                     QStringLiteral("ending date:  %1").arg(FormatDateTime(longDate, range.last, fs)));
    engine.NewLine();
    engine.NewLine();
    printRule(engine);

    // The bullet's width plus 0.15 inch is the indent for each note's date and for its body lines.
    const double baseIndent = engine.TextWidthInches(Bullet) + 0.15;
    for (const TPrintNote &note : notes) {
        engine.SetPrintFont(Serif, 12, QFont::Bold);
        engine.PrintText(TPageEngine::LeftMargin, TPageEngine::NewLineMode, Bullet);
        engine.SetIndent(baseIndent);
        const QString dayText = FormatDateTime(longDate, note.day, fs) + QLatin1Char(' ');
        engine.PrintText(TPageEngine::LeftMargin, TPageEngine::SameLineMode, dayText);
        // Growing the indent by the date's width keeps the subject text aligned after the date.
        engine.SetIndent(engine.Indent() + engine.TextWidthInches(dayText));
        engine.SetPrintFont(Serif, 12);
        engine.PrintText(TPageEngine::LeftMargin, TPageEngine::SameLineMode, note.subject);
        if (bodyOf) {
            const QString body = bodyOf(note.noteId);
            // A body that equals the subject apart from case is left out, so it isn't printed
            // twice.
            if (!body.isEmpty() && body.compare(note.subject, Qt::CaseInsensitive) != 0) {
                engine.SetIndent(baseIndent);
                // Each line of the body is its own paragraph.
                const QStringList lines = QString(body).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                              .split(QLatin1Char('\n'));
                for (const QString &line : lines)
                    engine.PrintText(TPageEngine::LeftMargin, TPageEngine::NewLineMode, line);
            }
        }
        // Reset so the next bullet starts at the margin.
        engine.SetIndent(0);
    }
}

// Returns NothingToPrint before opening any document when neither list has a line. The job lambda
// starts a new page when the target wants one document and one is already open. Otherwise it
// begins a document, sets the margins and runs the body. ok gathers any failure to begin or end.
TPrintOutcome PrintNotesTasks(TPrintTarget &target, const TPrintChoices &choices, SqliteDatabase &db,
                              const TLayerList &layers, const TCalendarDataList &data, TDateTime now,
                              const TFormatSettings &fs)
{
    std::vector<TPrintTask> tasks;
    if (choices.tasks)
        tasks = CollectPrintTasks(db, layers);
    std::vector<TPrintNote> notes;
    if (choices.notes)
        notes = CollectPrintNotes(data, choices.range);
    const bool printTasks = choices.tasks && HasTasksToPrint(tasks, choices.doneTasks);
    const bool printNotes = choices.notes && !notes.empty();
    if (!printTasks && !printNotes)
        return TPrintOutcome::NothingToPrint;

    TPageEngine engine(target);
    bool ok = true;
    auto job = [&](const std::function<void()> &body) {
        if (target.OneDocument() && engine.IsPrinting()) {
            engine.NewPage();
            body();
            return;
        }
        if (!engine.BeginPrintDocument()) {
            ok = false;
            return;
        }
        engine.SetPrintMargins(TopMargin, BottomMargin, SideMargin, SideMargin);
        body();
        if (!target.OneDocument())
            ok = engine.EndPrintDocument() && ok;
    };
    if (printTasks)
        job([&] { PrintTaskList(engine, tasks, choices.doneTasks, now, fs); });
    // The notes list is skipped when the task job already failed.
    if (printNotes && ok) {
        // One statement for every body of the list.
        TNoteBodies bodies(db);
        const std::function<QString(int)> bodyOf =
            choices.body ? std::function<QString(int)>([&bodies](int id) { return bodies.Text(id); })
                         : std::function<QString(int)>();
        job([&] { PrintNotesList(engine, notes, choices.range, bodyOf, now, fs); });
    }
    // Closes a document still open: in one-document mode the jobs leave it open for this call.
    if (engine.IsPrinting())
        ok = engine.EndPrintDocument() && ok;
    return ok ? TPrintOutcome::Printed : TPrintOutcome::Failed;
}
