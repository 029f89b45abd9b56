/*
 * Imports an iCalendar file in two passes of IcalFormat::ReadStream, each feeding a TReadSink of
 * callbacks. Load counts notes, series and tasks, keeps the first preview lines and notes the UIDs
 * that have overrides. Load also keeps the file's size, time and zone in the TScan. Run needs that
 * TScan: it refuses a file whose size or time changed, then reads again holding only the series
 * with those override UIDs. As it reads, Run writes notes, expanded series occurrences and tasks
 * through the batch, and it stops on cancel or on a failed write. NotePreview and TaskPreview turn
 * the TScan into text lines.
 */
#include "core/exchange/icalimport.h"

#include "core/exchange/icalformat.h"
#include "core/exchange/importjob.h"
#include "core/store/importbatch.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace IcalImport {

namespace {

// Cut and refused events named one by one in the report; the rest are counted.
constexpr size_t MaxNamedEvents = 10;

// A subject of only whitespace falls back to the body; a subject with text is returned untrimmed.
QString previewText(const TExchangeNote &n)
{
    return n.subject.trimmed().isEmpty() ? n.body : n.subject;
}

TResult unreadable(const QString &fileName, const QString &error)
{
    return TResult::Failure(QStringLiteral("The file %1 is not a readable iCalendar file: %2").arg(fileName, error));
}

TResult failure(const QString &reason)
{
    return TResult::Failure(QStringLiteral("The import failed and nothing was imported: %1").arg(reason));
}


} // namespace

TResult Load(const QString &fileName, const QTimeZone &zone, TScan &scan)
{
    // Reset first so nothing from an earlier scan survives this one.
    scan = {};
    // Taken before reading: a change while it reads shows at the import.
    const QFileInfo info(fileName);
    scan.file = fileName;
    scan.size = info.size();
    scan.modified = info.lastModified();
    scan.zone = zone;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return TResult::Failure(QStringLiteral("The file %1 cannot be read: %2").arg(fileName, file.errorString()));
    // Only the first MaxPreviewLines notes are kept, while the counters keep growing for every
    // note.
    auto preview = [&](const TExchangeNote &n, bool repeats) {
        if (scan.notePreview.size() < static_cast<size_t>(MaxPreviewLines))
            scan.notePreview.push_back({n.start, previewText(n), repeats});
    };
    IcalFormat::TReadSink sink;
    sink.note = [&](TExchangeNote &&n) {
        ++scan.notes;
        preview(n, false);
        // Returning true tells the reader to go on.
        return true;
    };
    // A repeating event counts once as a note and once as a series, however many occurrences it
    // would expand to.
    sink.series = [&](IcalFormat::TExpandableSeries &&s) {
        ++scan.notes;
        ++scan.series;
        scan.subDaily += s.subDaily ? 1 : 0;
        preview(s.model, true);
        return true;
    };
    sink.task = [&](TExchangeTask &&t) {
        ++scan.tasks;
        if (scan.taskPreview.size() < MaxPreviewLines)
            scan.taskPreview.append(t.subject);
        return true;
    };
    // Nothing is held: a repeating event is looked at with the overrides
    // read before it, which may count one series too few; the import's
    // reading knows them all.
    IcalFormat::TReadOptions options;
    options.holding = IcalFormat::TReadOptions::HoldNone;
    IcalFormat::TReadReport report;
    QString error;
    if (!IcalFormat::ReadStream(file, zone, options, sink, report, error)) {
        const TResult failed = unreadable(fileName, error);
        scan = {};
        return failed;
    }
    // The report's figures are taken only after a successful read; a failed read leaves the scan
    // empty.
    scan.emptyEvents = report.emptyEvents;
    scan.overrideUids = std::move(report.overrideUids);
    scan.unreadableRules = std::move(report.unreadableRules);
    return {};
}

QStringList NotePreview(const TScan &scan, const TFormatSettings &fs)
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(scan.notePreview.size()) + 1);
    for (const TPreviewNote &n : scan.notePreview) {
        QString line =
            QStringLiteral("  ") + FormatDateTime(fs.shortDateFormat, n.start, fs) + QStringLiteral(" -  ") + n.text;
        if (n.repeats)
            line += QStringLiteral("  (repeats)");
        lines.append(line);
    }
    // For example, 1200 notes with 1000 previewed adds "  ... and 200 more".
    if (scan.notes > static_cast<int>(scan.notePreview.size()))
        lines.append(QStringLiteral("  ... and %1 more").arg(scan.notes - static_cast<int>(scan.notePreview.size())));
    return lines;
}

QStringList TaskPreview(const TScan &scan)
{
    QStringList lines = scan.taskPreview;
    // Unlike note lines, task lines carry no leading two spaces.
    if (scan.tasks > lines.size())
        lines.append(QStringLiteral("... and %1 more").arg(scan.tasks - lines.size()));
    return lines;
}

TResult Run(TImportBatch &w, SqliteDatabase &db, int layerId, bool newLayer, const TScan &scan,
            const TImportOptions &options, TImportOutcome &outcome, const std::function<void(int, int)> &progress,
            const std::atomic_bool *cancel)
{
    // A null `cancel` means the run is never cancelled.
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const QFileInfo info(scan.file);
    // The scan's counts and override UIDs describe the file as Load saw it, so any change in
    // existence, size or time refuses the import.
    if (!info.exists() || info.size() != scan.size || info.lastModified() != scan.modified)
        return failure(QStringLiteral("the file %1 changed after it was read; import it again.").arg(scan.file));
    QFile file(scan.file);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("the file %1 cannot be read: %2").arg(scan.file, file.errorString()));

    // Disabled kinds add nothing to the maximum. A series is one step, however many notes it
    // writes.
    const int maximum = (options.notes ? scan.notes : 0) + (options.tasks ? scan.tasks : 0);
    int position = 0;
    auto advance = [&] {
        // Clamped so that a read meeting more items than Load counted never reports past the
        // maximum.
        position = std::min(position + 1, maximum);
        if (progress)
            progress(position, maximum);
    };
    if (progress)
        progress(0, maximum);

    outcome.notesEmpty = scan.emptyEvents;
    outcome.firstYear = options.firstYear;
    outcome.lastYear = options.lastYear;
    // Both years zero picks the default range: for current year Y, the range is Y−1 to Y+5.
    if (outcome.firstYear == 0 && outcome.lastYear == 0)
        ImportJob::DefaultExpansionYears(QDate::currentDate().year(), outcome.firstYear, outcome.lastYear);
    outcome.maxOccurrences = options.maxOccurrences;
    bool anyWhole = false; // a series expanded over all the years
    int lastYearReached = outcome.firstYear;
    // -1 means the next task number has not been asked for yet; the lookup happens at the first
    // task only.
    int nextTask = -1;
    QString lookupError;

    auto writeNote = [&](const TExchangeNote &n) {
        // iCalendar times are taken as they are.
        const TImportedTimes times{n.start, LinearDays(n.end) < LinearDays(n.start) ? n.start : n.end, n.allDay};
        return ImportJob::WriteFileNote(w, n, times, layerId, newLayer, options.duplicates, outcome);
    };

    IcalFormat::TReadSink sink;
    sink.note = [&](TExchangeNote &&n) {
        if (cancelled())
            return false;
        if (!options.notes)
            return true;
        advance();
        return writeNote(n);
    };
    sink.series = [&](IcalFormat::TExpandableSeries &&s) {
        if (cancelled())
            return false;
        if (!options.notes)
            return true;
        advance();
        // The refused series is counted and only the first MaxNamedEvents are named. Returning
        // true keeps the rest of the file importing.
        if (s.subDaily && !options.subDaily) {
            if (outcome.refusedSubjects.size() < static_cast<qsizetype>(MaxNamedEvents))
                outcome.refusedSubjects.append(previewText(s.model));
            ++outcome.seriesRefused;
            return true;
        }
        bool cut = false;
        const std::vector<TExchangeNote> notes =
            IcalFormat::Expand(s, outcome.firstYear, outcome.lastYear, options.maxOccurrences, &cut);
        ++outcome.seriesExpanded;
        outcome.occurrencesExpanded += static_cast<int>(notes.size());
        if (cut) {
            ++outcome.seriesCut;
            // A last start of 0 marks a cut series with no occurrence within the years.
            const TDateTime last = notes.empty() ? 0 : notes.back().start;
            if (outcome.cutSeries.size() < MaxNamedEvents)
                outcome.cutSeries.push_back({previewText(s.model), last, static_cast<int>(notes.size())});
            if (!notes.empty())
                lastYearReached = std::max(lastYearReached, ToQDate(last).year());
        } else {
            anyWhole = true;
        }
        for (const TExchangeNote &n : notes) {
            if (cancelled() || !writeNote(n))
                return false;
        }
        return true;
    };
    sink.task = [&](TExchangeTask &&t) {
        if (cancelled())
            return false;
        if (!options.tasks)
            return true;
        if (nextTask < 0) {
            // No number means the lookup failed; the database error is kept for the failure
            // message.
            const std::optional<int> next = w.NextTaskNumber();
            if (!next) {
                lookupError = db.lastError();
                return false;
            }
            nextTask = *next;
        }
        const int id = w.WriteTask(t.subject, layerId, nextTask++, t.done, t.created);
        // A failed write stops the read, and the batch error becomes the message.
        if (w.failed())
            return false;
        outcome.taskIds.push_back(id);
        ++outcome.tasksAdded;
        advance();
        return true;
    };

    IcalFormat::TReadOptions readOptions;
    // Only series whose UIDs had overrides in Load wait for the end of the file.
    readOptions.holding = IcalFormat::TReadOptions::HoldKnown;
    readOptions.overrideUids = &scan.overrideUids;
    // A negative limit is clamped to 0.
    readOptions.maxRdates = std::max(options.maxOccurrences, 0);
    IcalFormat::TReadReport report;
    QString error;
    if (!IcalFormat::ReadStream(file, scan.zone, readOptions, sink, report, error)) {
        // A stop is checked as cancel first, then as a reading error, and otherwise as a sink that
        // returned false for a lookup or write error.
        if (cancelled())
            return TResult::Failure(ImportJob::CancelledText());
        if (!report.stopped)
            return failure(QStringLiteral("the file %1 is not a readable iCalendar file: %2").arg(scan.file, error));
        return failure(lookupError.isEmpty() ? w.error() : lookupError);
    }
    // This read's count replaces the one taken from Load.
    outcome.notesEmpty = report.emptyEvents;
    if (options.notes)
        outcome.unreadableRules = std::move(report.unreadableRules);
    // The summary claims only the years a series reached.
    if (outcome.seriesExpanded > 0 && !anyWhole)
        outcome.lastYear = std::min(outcome.lastYear, lastYearReached);
    return {};
}

} // namespace IcalImport
