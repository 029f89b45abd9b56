#include "core/exchange/exportjob.h"

#include "core/db/sqlitedb.h"
#include "core/db/wholefile.h"
#include "core/exchange/csvformat.h"
#include "core/exchange/exchangecontainer.h"
#include "core/exchange/exchangexml.h"
#include "core/exchange/icalformat.h"
#include "core/exchange/indexsection.h"
#include "core/recurrence/repeatdatestablelist.h"
#include "core/store/repeattablelist.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace {

QString placeholders(qsizetype count)
{
    QStringList marks(count, QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

// "Layer_ID IN (?,...)" with the date condition on StartDateTime; binds the
// layers first, then the two day texts.
SqliteStatement selectInInterval(SqliteDatabase &db, const QString &head, const TExportOptions &o,
                                 const QString &tail = QString())
{
    SqliteStatement q = db.prepare(head + QStringLiteral(" WHERE Layer_ID IN (") + placeholders(o.layerIds.size()) +
                                   QStringLiteral(") AND StartDateTime >= ? AND StartDateTime < ?") + tail);
    int i = 1;
    for (int id : o.layerIds)
        q.bind(i++, id);
    q.bind(i++, DateToStoredDayText(DateOf(o.startDate)));
    q.bind(i++, DateToStoredDayText(DateOf(o.endDate) + 1));
    return q;
}

SqliteStatement selectTasks(SqliteDatabase &db, const QString &head, const TExportOptions &o,
                            const QString &tail = QString())
{
    SqliteStatement q = db.prepare(head + QStringLiteral(" WHERE Layer_ID IN (") + placeholders(o.layerIds.size()) +
                                   QStringLiteral(")") + tail);
    int i = 1;
    for (int id : o.layerIds)
        q.bind(i++, id);
    return q;
}

int countOf(SqliteStatement q) { return q.step() == SqliteStatement::Step::Row ? q.columnInt(0) : 0; }

struct NoteRow
{
    QString subject, text, guid;
    int alarmId = 0, repeatId = 0;
    bool allDay = false;
    TDateTime start = 0, end = 0;
};

const QString NoteColumns =
    QStringLiteral("SELECT Subject, Text, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, GUID FROM NOTES");

NoteRow readNote(const SqliteStatement &q)
{
    NoteRow n;
    n.subject = q.columnText(0);
    n.text = q.columnText(1);
    n.alarmId = q.columnInt(2);
    n.repeatId = q.columnInt(3);
    n.allDay = StoredBooleanToBool(q.columnText(4));
    n.start = StoredTextToDateTime(q.columnText(5));
    n.end = StoredTextToDateTime(q.columnText(6));
    n.guid = q.columnText(7);
    return n;
}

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
    if (o.layerIds.isEmpty())
        return c;
    if (o.notes)
        c.notes = countOf(selectInInterval(m_db, QStringLiteral("SELECT COUNT(*) FROM NOTES"), o));
    if (o.tasks && o.format != TExportOptions::Csv)
        c.tasks = countOf(selectTasks(m_db, QStringLiteral("SELECT COUNT(*) FROM TASKS"), o));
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
    if (o.layerIds.size() == 1) {
        SqliteStatement q = m_db.prepare(QStringLiteral("SELECT GUID FROM LAYERS WHERE ID = ?"));
        q.bind(1, o.layerIds.front());
        if (q.step() == SqliteStatement::Step::Row)
            doc.layerGuid = q.columnText(0);
    }
    if (o.notes) {
        TRepeatTableList rules;
        rules.LoadAll(m_db);
        // An exported note takes its alarm with it, wherever the alarm's own
        // time lies ("1 day before" a note on the first day rings before it).
        QHash<int, TExchangeAlarm> alarms;
        SqliteStatement qa = selectInInterval(
            m_db,
            QStringLiteral("SELECT ID, StartDateTime, LastActivated, SnoozeValue, SnoozeType, WAVFile, PlayWAV FROM ALARMS "
                           "WHERE ID IN (SELECT Alarm_ID FROM NOTES"),
            o, QStringLiteral(")"));
        while (qa.step() == SqliteStatement::Step::Row) {
            TExchangeAlarm a;
            a.alarmTime = StoredTextToDateTime(qa.columnText(1));
            a.lastActivated = StoredTextToDateTime(qa.columnText(2));
            a.snoozeValue = qa.columnInt(3);
            a.snoozeType = qa.columnInt(4);
            a.soundFile = qa.columnText(5);
            a.playSound = StoredBooleanToBool(qa.columnText(6));
            alarms.insert(qa.columnInt(0), a);
        }
        SqliteStatement qn = selectInInterval(m_db, NoteColumns, o, QStringLiteral(" ORDER BY ID"));
        while (qn.step() == SqliteStatement::Step::Row) {
            const NoteRow row = readNote(qn);
            TExchangeNote note;
            note.guid = row.guid;
            note.subject = row.subject;
            note.body = row.text;
            note.start = row.start;
            note.end = row.end;
            note.allDay = row.allDay;
            if (row.alarmId > 0) {
                const auto it = alarms.constFind(row.alarmId);
                if (it != alarms.constEnd())
                    note.alarm = *it;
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
    }
    if (o.tasks) {
        SqliteStatement qt = selectTasks(m_db, QStringLiteral("SELECT Subject, StartDateTime, Done FROM TASKS"), o,
                                         QStringLiteral(" ORDER BY ID"));
        while (qt.step() == SqliteStatement::Step::Row) {
            TExchangeTask t{qt.columnText(0), StoredTextToDateTime(qt.columnText(1)),
                            StoredBooleanToBool(qt.columnText(2))};
            indexTasks.push_back({t.subject, t.done});
            doc.tasks.push_back(std::move(t));
            advance(progress, position);
        }
    }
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

QByteArray TExportJob::icalBytes(const TExportOptions &o, const Progress &progress, int &position)
{
    std::vector<TIndexSection::Note> indexNotes;
    std::vector<TIndexSection::Task> indexTasks;
    const TExchangeDocument doc = collect(o, progress, position, indexNotes, indexTasks);
    return IcalFormat::Write(doc, o.zone, QDateTime::currentDateTimeUtc());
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
    SqliteStatement qn = selectInInterval(m_db, NoteColumns, o, QStringLiteral(" ORDER BY ID"));
    while (qn.step() == SqliteStatement::Step::Row) {
        const NoteRow row = readNote(qn);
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
    return out.toUtf8();
}

TResult TExportJob::Run(const TExportOptions &o, const TRepeatDatesTableList *ruleDates, const Progress &progress)
{
    int position = 0;
    QByteArray bytes;
    if (!o.layerIds.isEmpty()) {
        SqliteTransaction snapshot(m_db); // one consistent reading of every table
        if (o.format == TExportOptions::Csv)
            bytes = csvBytes(o, ruleDates, progress, position);
        else if (o.format == TExportOptions::Ical)
            bytes = icalBytes(o, progress, position);
        else
            bytes = exchangeBytes(o, progress, position);
    }
    QString reason;
    if (!WriteWholeFile(o.fileName, bytes, reason))
        return TResult::Failure(QStringLiteral("The file %1 cannot be written: %2").arg(o.fileName, reason));
    return {};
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
