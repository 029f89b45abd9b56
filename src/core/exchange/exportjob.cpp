/*
 * Writes the notes and tasks of the chosen layers to an exchange, CSV or iCalendar file. Run holds
 * one read transaction across the whole write and hands off to one writer per format. The exchange
 * and iCalendar writers take their rows from forEachRow, which builds each note with its alarm,
 * rule, excluded days and replacement. The CSV writer reads note rows itself and adds one record
 * per occurrence day of a series. Each writer fills a TSaveFile and commits it only after
 * complete() finds no read failure and no cancel. Every writer moves a shared progress position
 * forward as it goes.
 */
#include "core/exchange/exportjob.h"

#include "core/db/savefile.h"
#include "core/db/sqlitedb.h"
#include "core/db/wholefile.h"
#include "core/exchange/csvformat.h"
#include "core/exchange/exchangecontainer.h"
#include "core/exchange/exchangexml.h"
#include "core/exchange/icalformat.h"
#include "core/exchange/indexsection.h"
#include "core/recurrence/repeatdatestablelist.h"
#include "core/store/exportrows.h"
#include "core/store/repeattablelist.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>

namespace {

// The position moves even without a callback, so later steps that add to it (writeExchange adds
// its rows again at the end) still land on the right total.
void advance(const TExportJob::Progress &progress, int &position)
{
    ++position;
    if (progress)
        progress(position);
}

} // namespace

TExportJob::TExportJob(SqliteDatabase &db, const TFormatSettings &fs, TDateTime today)
    : m_db(db), m_fs(fs), m_today(today)
{
}

// Tasks are not counted for CSV because writeCsv writes notes only. Any read failure resets both
// counts to zero, so a partial count is never taken for a real one.
TExportJob::Counts TExportJob::Count(const TExportOptions &o)
{
    Counts c;
    TExportRows rows(m_db, o.layerIds, o.startDate, o.endDate);
    if (o.notes)
        c.notes = rows.NoteCount();
    if (o.tasks && o.format != TExportOptions::Csv)
        c.tasks = rows.TaskCount();
    if (rows.failed()) {
        c = {};
        c.failed = true;
    }
    return c;
}

// Matches how the writers move the position. The exchange writer steps once per row while reading,
// then adds all rows again after the commit, so 3 notes and 2 tasks give 10. CSV steps once per
// note row, not once per occurrence record.
int TExportJob::ProgressMaximum(const TExportOptions &o, const Counts &c)
{
    if (o.format == TExportOptions::Csv)
        return c.notes;
    if (o.format == TExportOptions::Ical)
        return (o.notes ? c.notes : 0) + (o.tasks ? c.tasks : 0);
    return (o.notes ? 2 * c.notes : 0) + (o.tasks ? 2 * c.tasks : 0);
}

QString TExportJob::layerGuid(const TExportOptions &o)
{
    // Only a single exported layer gives the root a GUID; no layers or several give none.
    if (o.layerIds.size() != 1)
        return {};
    TExportRows rows(m_db, o.layerIds, o.startDate, o.endDate);
    const QString guid = rows.LayerGuid(o.layerIds.front());
    // A failed read here is kept in m_readFailed and later makes complete() refuse the file.
    m_readFailed |= rows.failed();
    return guid;
}

void TExportJob::forEachRow(const TExportOptions &o, const NoteSink &onNote, const TaskSink &onTask)
{
    TExportRows rows(m_db, o.layerIds, o.startDate, o.endDate);
    if (o.notes) {
        // Rules are loaded once for every note. When Find gives null, the note still has
        // hasPattern set but keeps the cleared rule, and onNote gets null.
        TRepeatTableList rules;
        rules.LoadAll(m_db);
        // An exported note takes its alarm with it, wherever the alarm's own
        // time lies ("1 day before" a note on the first day rings before it).
        const QHash<int, TExportAlarmRow> alarms = rows.AlarmsOfNotes();
        // Both maps are held in memory for the whole pass. ofRule gives the excluded days of a
        // rule id, and byReplacement gives, for a replacing note's GUID, the series and day it
        // stands in for.
        const TExportExceptions exceptions = rows.Exceptions();
        TRowCursor<TExportNoteRow> notes = rows.Notes();
        TExportNoteRow row;
        TExchangeNote note;
        // Cancel is checked before each row. Rows already handed on stay written to the temporary
        // output, and complete() refuses the file afterwards.
        while (!stopped() && notes.next(row)) {
            // One note object serves every row, so Clear must come first. Without it, an alarm,
            // exceptions or a replacement from the previous note would carry over.
            note.Clear();
            note.guid = row.guid;
            note.subject = row.subject;
            note.body = row.text;
            note.start = row.start;
            note.end = row.end;
            note.allDay = row.allDay;
            // A note whose alarm id is not in the map is exported without an alarm.
            if (row.alarmId > 0) {
                const auto it = alarms.constFind(row.alarmId);
                if (it != alarms.constEnd()) {
                    TExchangeAlarm &a = note.alarm.emplace();
                    a.alarmTime = it->alarmTime;
                    a.lastActivated = it->lastActivated;
                    a.snoozeValue = it->snoozeValue;
                    a.snoozeType = it->snoozeType;
                    a.soundFile = it->soundFile;
                    a.playSound = it->playSound;
                }
            }
            const TRepeatRule *rule = nullptr;
            if (row.repeatId > 0) {
                note.hasPattern = true;
                rule = rules.Find(row.repeatId);
                if (rule)
                    note.rule = *rule;
            }
            if (row.repeatId > 0) {
                const auto days = exceptions.ofRule.constFind(row.repeatId);
                if (days != exceptions.ofRule.constEnd())
                    for (const TExportExceptions::Day &d : *days)
                        note.exceptions.push_back({d.day, d.replacementGuid});
            }
            if (const auto replaced = exceptions.byReplacement.constFind(row.guid);
                replaced != exceptions.byReplacement.constEnd())
                note.replaces = TExchangeNote::Replaced{replaced->seriesGuid, replaced->day};
            // The rule pointer lets writeExchange classify the note in the index; it is null for a
            // note without a loaded rule.
            onNote(note, rule);
        }
        // A cursor that stopped on an error, rather than at the end, fails the export at
        // complete().
        m_readFailed |= notes.failed();
    }
    if (o.tasks) {
        TRowCursor<TExportTaskRow> tasks = rows.Tasks();
        TExportTaskRow row;
        while (!stopped() && tasks.next(row))
            onTask(TExchangeTask{row.subject, row.created, row.done});
        m_readFailed |= tasks.failed();
    }
    // The selection's own failure is added last, covering reads that went through it rather than
    // through a cursor.
    m_readFailed |= rows.failed();
}

// Read failures take precedence over a cancel. When the reporter has caught nothing, the
// connection's last error gives the reason.
TResult TExportJob::complete(const TExportOptions &o) const
{
    // A file made of what could be read is no copy: the earlier file stays.
    const QString unseen = m_readFailure ? m_readFailure() : QString();
    if (m_readFailed || !unseen.isEmpty())
        return TResult::Failure(ReadFailureText(m_db.path(), unseen.isEmpty() ? m_db.lastError() : unseen));
    if (stopped())
        return TResult::Failure(
            QStringLiteral("The export was cancelled: the file %1 was not written.").arg(o.fileName));
    return {};
}

namespace {

TResult writeFailure(const QString &fileName, const QString &reason)
{
    return TResult::Failure(QStringLiteral("The file %1 cannot be written: %2").arg(fileName, reason));
}

} // namespace

// The document goes to a temporary file beside the target as the rows are
// read, and the index is built beside it; then the target's replacement
// gets the banner, the index and the document, and replaces the target
// once complete.
TResult TExportJob::writeExchange(const TExportOptions &o, const Progress &progress, int &position)
{
    // The temporary file lies in the target's folder and is removed when this method returns,
    // whatever the outcome.
    const QString folder = QFileInfo(o.fileName).absolutePath();
    QTemporaryFile xml(folder + QStringLiteral("/.selvane-export-XXXXXX"));
    if (!xml.open())
        return writeFailure(o.fileName, xml.errorString());
    // The index keeps up to m_indexMemoryChars in memory and spills the rest into sorted files in
    // the same folder.
    TIndexSectionWriter index(o.notes, o.tasks, folder, m_indexMemoryChars);
    ExchangeXml::TWriter writer(&xml, m_fs.decimalSeparator);
    // begin must come before any note. layerGuid may itself record a read failure.
    writer.begin(layerGuid(o));
    int rows = 0;
    forEachRow(
        o,
        [&](const TExchangeNote &note, const TRepeatRule *rule) {
            writer.writeNote(note);
            index.addNote(note.start, note.subject,
                          TIndexSection::KindOf(rule != nullptr, rule ? rule->recType : 0, rule ? rule->recParam1 : 0));
            ++rows;
            advance(progress, position);
        },
        [&](const TExchangeTask &task) {
            writer.writeTask(task);
            index.addTask(task.subject, task.done);
            ++rows;
            advance(progress, position);
        });
    // The document is closed before complete() decides. On failure the temporary file is simply
    // dropped.
    writer.finish();
    if (const TResult done = complete(o); !done)
        return done;
    // Flushing before the copy makes sure every byte the XML writer produced is in the file. A
    // device error raised while writing shows up here.
    if (!xml.flush() || xml.error() != QFileDevice::NoError)
        return writeFailure(o.fileName, xml.errorString());

    // The container is written in this order: banner, index, separator, then the XML document.
    TSaveFile out(o.fileName);
    QString reason;
    if (!out.open() || !out.write(ExchangeContainer::Banner()))
        return writeFailure(o.fileName, out.errorString());
    // A reason from the index itself, such as its own temporary files, wins over the output file's
    // error.
    if (!index.write([&out](QByteArrayView bytes) { return out.write(bytes); }, m_today, reason))
        return writeFailure(o.fileName, reason.isEmpty() ? out.errorString() : reason);
    if (!out.write(ExchangeContainer::Separator()))
        return writeFailure(o.fileName, out.errorString());
    if (!xml.seek(0))
        return writeFailure(o.fileName, xml.errorString());
    // Copies in 1 MiB pieces. An empty read ends the loop both at end of file and on a read error,
    // hence the error check after the loop.
    for (;;) {
        const QByteArray piece = xml.read(1024 * 1024);
        if (piece.isEmpty())
            break;
        if (!out.write(piece))
            return writeFailure(o.fileName, out.errorString());
    }
    if (xml.error() != QFileDevice::NoError)
        return writeFailure(o.fileName, xml.errorString());
    if (!out.commit())
        return writeFailure(o.fileName, out.errorString());
    // This is the second half of the progress, added at once after the commit.
    position += rows;
    if (progress)
        progress(position);
    return {};
}

// iCalendar goes to the file component by component, as the rows are read.
TResult TExportJob::writeIcal(const TExportOptions &o, const Progress &progress, int &position)
{
    // Pieces of about this size go to the file as the rows are read.
    constexpr qsizetype PieceBytes = 1 << 20;
    TSaveFile out(o.fileName);
    if (!out.open())
        return writeFailure(o.fileName, out.errorString());
    // The iCalendar writer writes into this in-memory buffer, which pass empties into the file.
    QBuffer piece;
    piece.open(QIODevice::WriteOnly);
    bool written = true;
    // Passes the buffer on once it holds PieceBytes or more, or, with `all`, once it holds
    // anything. A 300 KiB buffer waits for more rows. After one failed write, `written` stays
    // false, nothing more is passed, and the row callbacks return early.
    auto pass = [&](bool all) {
        if (!written || piece.size() < (all ? 1 : PieceBytes))
            return;
        written = out.write(piece.buffer());
        piece.buffer().clear();
        // Rewinding makes the next component start at the beginning of the emptied buffer rather
        // than at the old write position.
        piece.seek(0);
    };
    IcalFormat::TWriter writer(piece, o.zone, QDateTime::currentDateTimeUtc());
    writer.Begin(o.notes);
    forEachRow(
        o,
        [&](const TExchangeNote &note, const TRepeatRule *) {
            if (!written)
                return;
            writer.WriteNote(note);
            pass(false);
            advance(progress, position);
        },
        [&](const TExchangeTask &task) {
            if (!written)
                return;
            writer.WriteTask(task);
            pass(false);
            advance(progress, position);
        });
    writer.End();
    // The remainder goes out whatever its size.
    pass(true);
    if (const TResult done = complete(o); !done)
        return done;
    // A false `written` means some piece failed to reach the file, so it is not committed.
    if (!written || !out.commit())
        return writeFailure(o.fileName, out.errorString());
    return {};
}

// Records go to the target's replacement as they are made: an endless
// series over a long interval comes to millions of them.
TResult TExportJob::writeCsv(const TExportOptions &o, const TRepeatDatesTableList *ruleDates, const Progress &progress,
                             int &position)
{
    TSaveFile out(o.fileName);
    if (!out.open())
        return writeFailure(o.fileName, out.errorString());
    bool written = true;
    // The && short-circuits, so once a write fails, no further records are attempted.
    auto record = [&](const QStringList &fields) {
        written = written && out.write((CsvFormat::JoinFields(fields) + QStringLiteral("\r\n")).toUtf8());
    };
    QStringList header;
    // Each header name is quoted, and the names are joined by commas and ended with CRLF like the
    // records.
    for (const QString &name : CsvFormat::HeaderNames())
        header.append(QLatin1Char('"') + name + QLatin1Char('"'));
    written = out.write((header.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    // The interval's whole days, used to bound the occurrences of each series.
    const TDateTime first = DateOf(o.startDate), last = DateOf(o.endDate);
    TExportRows rows(m_db, o.layerIds, o.startDate, o.endDate);
    TRowCursor<TExportNoteRow> notes = rows.Notes();
    TExportNoteRow row;
    while (written && !stopped() && notes.next(row)) {
        QStringList fields = CsvFormat::NoteFields(row.subject, row.text, row.start, row.end, row.allDay, m_fs);
        // A series exists only for a note with a rule when ruleDates was given; otherwise the note
        // gets its single record.
        const auto series = row.repeatId > 0 && ruleDates ? ruleDates->SeriesOf(row.repeatId) : nullptr;
        // The note's start day as a whole day number; a start of 45000.75 gives day 45000.
        const auto ownDay = static_cast<TRuleSeries::Day>(std::floor(DateOf(row.start)));
        // One record per remaining occurrence: a first one taken out of its
        // series has none.
        if (!series || !series->Excludes(ownDay))
            record(fields);
        // Only a note that starts and ends on the same day gets the extra occurrence records; a
        // multi-day note keeps just its own record.
        if (series && DateOf(row.start) == DateOf(row.end)) {
            const auto from = static_cast<TRuleSeries::Day>(first);
            // The upper bound is exclusive, so adding one keeps the last day: days 45000 to 45002
            // ask for 45000 up to 45003.
            const auto to = static_cast<TRuleSeries::Day>(last) + 1;
            // The note's own record stands for its first day already.
            series->ForEachStart(from, to, [&](TRuleSeries::Day day) {
                if (day == ownDay || !written)
                    return;
                // Fields 1 and 4 take the occurrence's date, and every other field stays the
                // note's. The list is changed in place, so each record overwrites the same two
                // entries.
                fields[1] = fields[4] = CsvFormat::DateText(static_cast<TDateTime>(day), m_fs);
                record(fields);
            });
        }
        // Progress moves once per note row, however many records it produced.
        advance(progress, position);
    }
    m_readFailed |= notes.failed();
    if (const TResult done = complete(o); !done)
        return done;
    if (!written || !out.commit())
        return writeFailure(o.fileName, out.errorString());
    return {};
}

TResult TExportJob::Run(const TExportOptions &o, const TRepeatDatesTableList *ruleDates, const Progress &progress,
                        const std::atomic_bool *cancel)
{
    int position = 0;
    // Both are reset on each run, so one job can run more than once.
    m_cancel = cancel;
    m_readFailed = false;
    TResult result;
    // With no layers nothing is selected, so the target becomes an empty file unless complete()
    // already reports a failure.
    if (o.layerIds.isEmpty()) {
        result = complete(o);
        QString reason;
        if (result && !WriteWholeFile(o.fileName, QByteArray(), reason))
            result = writeFailure(o.fileName, reason);
    } else {
        SqliteTransaction snapshot(m_db); // one consistent reading of every table
        if (o.format == TExportOptions::Csv) {
            result = writeCsv(o, ruleDates, progress, position);
        } else if (o.format == TExportOptions::Exchange) {
            result = writeExchange(o, progress, position);
        } else {
            result = writeIcal(o, progress, position);
        }
    }
    // Cleared so that a flag belonging to this run is never read after it returns.
    m_cancel = nullptr;
    return result;
}

QString TExportJob::ReadFailureText(const QString &dataFile, const QString &reason)
{
    return QStringLiteral("The data file %1 cannot be read: %2").arg(QDir::toNativeSeparators(dataFile), reason);
}

bool TExportJob::stopped() const
{
    return m_cancel && m_cancel->load(std::memory_order_relaxed);
}

// The extension is compared without case, so "data.SLV" stays as given. The folder keeps the
// caller's separators. A name starting with its only dot, such as ".notes", counts as having no
// extension and becomes ".notes.slv".
QString TExportJob::WithFormatExtension(const QString &fileName, TExportOptions::Format format)
{
    const QString ext = ExtensionOf(format);
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && name.mid(dot).compare(ext, Qt::CaseInsensitive) == 0)
        return fileName;
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = fileName.left(fileName.size() - name.size());
    return folder + base + ext;
}

// A today in year Y gives 1 January of Y−7 to 1 January of Y+8, each year clamped to MinYear and
// MaxYear.
void TExportJob::DefaultInterval(TDateTime today, TDateTime &startDate, TDateTime &endDate)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(today, year, month, day);
    startDate = EncodeDate(std::max(year - 7, MinYear), 1, 1);
    endDate = EncodeDate(std::min(year + 8, MaxYear), 1, 1);
}

QString TExportJob::ProposedFileName(const QString &onlyLayerName, TExportOptions::Format format)
{
    const QString base = onlyLayerName.isEmpty() ? QStringLiteral("SLVExport") : onlyLayerName;
    return base + ExtensionOf(format);
}

// The suffix is lowercased, so "Plan.ICS" counts as iCalendar. On false, `format` is left
// unchanged.
bool TExportJob::FormatOfFileName(const QString &fileName, TExportOptions::Format &format)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        format = TExportOptions::Csv;
    else if (suffix == QLatin1String("slv"))
        format = TExportOptions::Exchange;
    else if (suffix == QLatin1String("ics"))
        format = TExportOptions::Ical;
    else
        return false;
    return true;
}

// Any value other than Csv and Ical, Exchange included, gives ".slv".
QString TExportJob::ExtensionOf(TExportOptions::Format format)
{
    switch (format) {
    case TExportOptions::Csv: return QStringLiteral(".csv");
    case TExportOptions::Ical: return QStringLiteral(".ics");
    case TExportOptions::Exchange: break;
    }
    return QStringLiteral(".slv");
}
