#include "core/exchange/exportjob.h"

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
#include <algorithm>
#include <optional>

namespace {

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

int TExportJob::ProgressMaximum(const TExportOptions &o, const Counts &c)
{
    if (o.format == TExportOptions::Csv)
        return c.notes;
    if (o.format == TExportOptions::Ical)
        return (o.notes ? c.notes : 0) + (o.tasks ? c.tasks : 0);
    return (o.notes ? 2 * c.notes : 0) + (o.tasks ? 2 * c.tasks : 0);
}

TExchangeDocument TExportJob::collect(const TExportOptions &o, const Progress &progress, int &position,
                                      std::vector<TIndexSection::Note> &indexNotes,
                                      std::vector<TIndexSection::Task> &indexTasks)
{
    TExchangeDocument doc;
    TExportRows rows(m_db, o.layerIds, o.startDate, o.endDate);
    if (o.layerIds.size() == 1)
        doc.layerGuid = rows.LayerGuid(o.layerIds.front());
    if (o.notes) {
        TRepeatTableList rules;
        rules.LoadAll(m_db);
        // An exported note takes its alarm with it, wherever the alarm's own
        // time lies ("1 day before" a note on the first day rings before it).
        const QHash<int, TExportAlarmRow> alarms = rows.AlarmsOfNotes();
        TRowCursor<TExportNoteRow> notes = rows.Notes();
        TExportNoteRow row;
        while (!stopped() && notes.next(row)) {
            TExchangeNote note;
            note.guid = row.guid;
            note.subject = row.subject;
            note.body = row.text;
            note.start = row.start;
            note.end = row.end;
            note.allDay = row.allDay;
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
            indexNotes.push_back({row.start, row.subject,
                                  TIndexSection::KindOf(rule != nullptr, rule ? rule->recType : 0,
                                                        rule ? rule->recParam1 : 0)});
            doc.notes.push_back(std::move(note));
            advance(progress, position);
        }
        m_readFailed |= notes.failed();
    }
    if (o.tasks) {
        TRowCursor<TExportTaskRow> tasks = rows.Tasks();
        TExportTaskRow row;
        while (!stopped() && tasks.next(row)) {
            TExchangeTask t{row.subject, row.created, row.done};
            indexTasks.push_back({t.subject, t.done});
            doc.tasks.push_back(std::move(t));
            advance(progress, position);
        }
        m_readFailed |= tasks.failed();
    }
    m_readFailed |= rows.failed();
    return doc;
}

QByteArray TExportJob::exchangeBytes(const TExportOptions &o, const Progress &progress, int &position)
{
    std::vector<TIndexSection::Note> indexNotes;
    std::vector<TIndexSection::Task> indexTasks;
    const TExchangeDocument doc = collect(o, progress, position, indexNotes, indexTasks);
    const QByteArray index = TIndexSection::Build(indexNotes, o.notes, indexTasks, o.tasks, m_today);
    const QByteArray xml = ExchangeXml::Write(doc, m_fs.decimalSeparator);
    position += static_cast<int>(doc.notes.size() + doc.tasks.size());
    if (progress)
        progress(position);
    return ExchangeContainer::Build(index, xml);
}

void TExportJob::icalWrite(const TExportOptions &o, const Progress &progress, int &position, TWholeFileWriter &file)
{
    // The file takes pieces of about this size.
    constexpr qsizetype PieceBytes = 1 << 20;
    QBuffer piece;
    piece.open(QIODevice::WriteOnly);
    auto pass = [&](bool all) {
        if (piece.size() < (all ? 1 : PieceBytes))
            return;
        file.Write(piece.buffer());
        piece.buffer().clear();
        piece.seek(0);
    };
    IcalFormat::TWriter writer(piece, o.zone, QDateTime::currentDateTimeUtc());
    writer.Begin(o.notes);
    TExportRows rows(m_db, o.layerIds, o.startDate, o.endDate);
    if (o.notes) {
        TRepeatTableList rules;
        rules.LoadAll(m_db);
        const QHash<int, TExportAlarmRow> alarms = rows.AlarmsOfNotes();
        TRowCursor<TExportNoteRow> notes = rows.Notes();
        TExportNoteRow row;
        while (!stopped() && !file.failed() && notes.next(row)) {
            TExchangeNote note;
            note.guid = row.guid;
            note.subject = row.subject;
            note.body = row.text;
            note.start = row.start;
            note.end = row.end;
            note.allDay = row.allDay;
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
            if (row.repeatId > 0) {
                note.hasPattern = true;
                if (const TRepeatRule *rule = rules.Find(row.repeatId))
                    note.rule = *rule;
            }
            writer.WriteNote(note);
            pass(false);
            advance(progress, position);
        }
        m_readFailed |= notes.failed();
    }
    if (o.tasks) {
        TRowCursor<TExportTaskRow> tasks = rows.Tasks();
        TExportTaskRow row;
        while (!stopped() && !file.failed() && tasks.next(row)) {
            writer.WriteTask(TExchangeTask{row.subject, row.created, row.done});
            pass(false);
            advance(progress, position);
        }
        m_readFailed |= tasks.failed();
    }
    m_readFailed |= rows.failed();
    writer.End();
    pass(true);
}

QByteArray TExportJob::csvBytes(const TExportOptions &o, const TRepeatDatesTableList *ruleDates,
                                const Progress &progress, int &position)
{
    QString out;
    QStringList header;
    for (const QString &name : CsvFormat::HeaderNames())
        header.append(QLatin1Char('"') + name + QLatin1Char('"'));
    out += header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    const TDateTime first = DateOf(o.startDate), last = DateOf(o.endDate);
    TExportRows rows(m_db, o.layerIds, o.startDate, o.endDate);
    TRowCursor<TExportNoteRow> notes = rows.Notes();
    TExportNoteRow row;
    while (!stopped() && notes.next(row)) {
        QStringList fields = CsvFormat::NoteFields(row.subject, row.text, row.start, row.end, row.allDay, m_fs);
        out += CsvFormat::JoinFields(fields) + QStringLiteral("\r\n");
        if (row.repeatId > 0 && ruleDates && DateOf(row.start) == DateOf(row.end)) {
            if (const auto series = ruleDates->SeriesOf(row.repeatId)) {
                const auto from = static_cast<TRuleSeries::Day>(first);
                const auto to = static_cast<TRuleSeries::Day>(last) + 1;
                // The note's own record stands for its first day already.
                const auto ownDay = static_cast<TRuleSeries::Day>(DateOf(row.start));
                series->ForEachStart(from, to, [&](TRuleSeries::Day day) {
                    if (day == ownDay)
                        return;
                    fields[1] = fields[4] = CsvFormat::DateText(static_cast<TDateTime>(day), m_fs);
                    out += CsvFormat::JoinFields(fields) + QStringLiteral("\r\n");
                });
            }
        }
        advance(progress, position);
    }
    m_readFailed |= notes.failed();
    return out.toUtf8();
}

TResult TExportJob::Run(const TExportOptions &o, const TRepeatDatesTableList *ruleDates, const Progress &progress,
                        const std::atomic_bool *cancel)
{
    int position = 0;
    QByteArray bytes;
    m_cancel = cancel;
    m_readFailed = false;
    // iCalendar is written while it is read; the file replaces the old one
    // only once it is complete.
    std::optional<TWholeFileWriter> stream;
    if (o.format == TExportOptions::Ical) {
        stream.emplace(o.fileName);
        if (!stream->Open())
            return TResult::Failure(
                QStringLiteral("The file %1 cannot be written: %2").arg(o.fileName, stream->reason()));
    }
    if (!o.layerIds.isEmpty()) {
        SqliteTransaction snapshot(m_db); // one consistent reading of every table
        if (o.format == TExportOptions::Csv)
            bytes = csvBytes(o, ruleDates, progress, position);
        else if (o.format == TExportOptions::Ical)
            icalWrite(o, progress, position, *stream);
        else
            bytes = exchangeBytes(o, progress, position);
    }
    m_cancel = nullptr;
    // A file made of what could be read is no copy: the earlier file stays.
    const QString unseen = m_readFailure ? m_readFailure() : QString();
    if (m_readFailed || !unseen.isEmpty())
        return TResult::Failure(ReadFailureText(m_db.path(), unseen.isEmpty() ? m_db.lastError() : unseen));
    if (cancel && cancel->load())
        return TResult::Failure(
            QStringLiteral("The export was cancelled: the file %1 was not written.").arg(o.fileName));
    QString reason;
    if (stream) {
        if (!stream->Commit())
            return TResult::Failure(
                QStringLiteral("The file %1 cannot be written: %2").arg(o.fileName, stream->reason()));
        return {};
    }
    if (!WriteWholeFile(o.fileName, bytes, reason))
        return TResult::Failure(QStringLiteral("The file %1 cannot be written: %2").arg(o.fileName, reason));
    return {};
}

QString TExportJob::ReadFailureText(const QString &dataFile, const QString &reason)
{
    return QStringLiteral("The data file %1 cannot be read: %2").arg(QDir::toNativeSeparators(dataFile), reason);
}

bool TExportJob::stopped() const
{
    return m_cancel && m_cancel->load(std::memory_order_relaxed);
}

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

QString TExportJob::ExtensionOf(TExportOptions::Format format)
{
    switch (format) {
    case TExportOptions::Csv: return QStringLiteral(".csv");
    case TExportOptions::Ical: return QStringLiteral(".ics");
    case TExportOptions::Exchange: break;
    }
    return QStringLiteral(".slv");
}
