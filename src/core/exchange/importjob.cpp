#include "core/exchange/importjob.h"

#include "core/datetime/guid.h"
#include "core/db/sqlitedb.h"
#include "core/db/storedrow.h"
#include "core/exchange/exchangecontainer.h"
#include "core/exchange/exchangexml.h"
#include "core/store/tasklist.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

int TImportContent::noteCount() const
{
    return static_cast<int>(kind == Csv ? csvRecords : doc.notes.size() + series.size());
}

int TImportContent::taskCount() const
{
    return kind == Exchange || kind == Ical ? static_cast<int>(doc.tasks.size()) : 0;
}

QStringList TImportContent::NotePreview(const TFormatSettings &fs) const
{
    QStringList lines;
    if (kind == Exchange || kind == Ical) {
        auto line = [&](const TExchangeNote &n) {
            const QString text = n.subject.trimmed().isEmpty() ? n.body : n.subject;
            return QStringLiteral("  ") + FormatDateTime(fs.shortDateFormat, n.start, fs) + QStringLiteral(" -  ") + text;
        };
        for (const TExchangeNote &n : doc.notes)
            lines.append(line(n));
        for (const IcalFormat::TExpandableSeries &s : series)
            lines.append(line(s.model) + QStringLiteral("  (repeats)"));
    } else if (kind == Csv) {
        lines = csvPreview;
        if (csvRecords > csvPreview.size())
            lines.append(QStringLiteral("  ... and %1 more").arg(csvRecords - csvPreview.size()));
    }
    return lines;
}

QStringList TImportContent::TaskPreview() const
{
    QStringList lines;
    if (kind == Exchange || kind == Ical) {
        for (const TExchangeTask &t : doc.tasks)
            lines.append(t.subject);
    }
    return lines;
}

namespace ImportJob {

TImportContent::Kind KindOfFileName(const QString &fileName)
{
    const QString lower = fileName.toLower();
    if (lower.contains(QLatin1String(".csv")))
        return TImportContent::Csv;
    if (lower.contains(QLatin1String(".slv")))
        return TImportContent::Exchange;
    if (lower.endsWith(QLatin1String(".ics")))
        return TImportContent::Ical;
    return TImportContent::None;
}

namespace {

using CsvFormat::TRecordReader;

// Lines of records left out named one by one; the rest are counted.
constexpr size_t MaxReportedLines = 10;

// What a kept record costs beside its texts, counted in characters.
constexpr qsizetype KeptRecordChars = 64;

// What reading a CSV file's header (and maybe its records) comes to: a
// message for the user, or the file and how to read it again.
TResult takeCsvFile(const TRecordReader &reader, bool header, const QString &fileName, TRecordReader::Encoding encoding,
                    const TFormatSettings &fs, const TImportLimits &limits, TImportContent &content)
{
    if (reader.failed())
        return TResult::Failure(QStringLiteral("The file %1 cannot be imported: %2").arg(fileName, reader.error()));
    if (!header)
        return TResult::Failure(QStringLiteral("The file %1 has no \"Subject\" column.").arg(fileName));
    content.csvFile = fileName;
    content.csvEncoding = encoding;
    content.csvFormats = fs;
    content.csvMaxRecordChars = limits.maxCsvRecordChars;
    return {};
}

// One pass over a CSV file: the records counted and the first previewed.
// Reports through `badEncoding` that UTF-8 reading met other bytes.
TResult readCsv(const QString &fileName, TRecordReader::Encoding encoding, const TFormatSettings &fs,
                const TImportLimits &limits, TImportContent &content, bool &badEncoding)
{
    // Taken before reading: a change while it reads shows at the import.
    const QFileInfo info(fileName);
    content.csvSize = info.size();
    content.csvModified = info.lastModified();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return TResult::Failure(QStringLiteral("The file %1 cannot be read: %2").arg(fileName, file.errorString()));
    TRecordReader reader(file, encoding, fs, limits.maxCsvRecordChars, limits.csvChunkBytes);
    content.csvPreview.clear();
    content.csvRecords = 0;
    content.csvKept.clear();
    content.csvKeptAll = false;
    bool keep = true;
    qsizetype keptChars = 0;
    // Room for as many records as the file may hold, within the budget: the
    // pages are taken only as they fill, and growing would copy them all.
    // A file line takes a few dozen bytes at least.
    const qint64 likelyRecords = std::min<qint64>(content.csvSize / 32 + 16, limits.maxCsvKeptChars / KeptRecordChars);
    content.csvKept.reserve(static_cast<size_t>(std::max<qint64>(likelyRecords, 0)));
    content.csvPreview.reserve(std::min<qint64>(likelyRecords, limits.maxCsvPreviewLines));
    const bool header = reader.readHeader();
    CsvFormat::Record r;
    while (header && reader.next(r)) {
        if (reader.badEncoding())
            break;
        ++content.csvRecords;
        if (content.csvPreview.size() < limits.maxCsvPreviewLines) {
            const qsizetype count = r.fields.size();
            const QStringView subject = count > 0 ? QStringView(r.fields[0]) : QStringView();
            const QStringView body = count > 3 ? QStringView(r.fields[3]) : QStringView();
            const QStringView text = subject.trimmed().isEmpty() ? body : subject;
            const QStringView date = count > 1 ? QStringView(r.fields[1]) : QStringView();
            QString line;
            line.reserve(6 + date.size() + text.size());
            line.append(u"  ").append(date).append(u" -  ").append(text);
            content.csvPreview.append(std::move(line));
        }
        if (keep) {
            keptChars += r.subject.size() + r.description.size() + KeptRecordChars;
            keep = keptChars <= limits.maxCsvKeptChars;
            if (keep) {
                r.fields.clear();
                content.csvKept.push_back(std::move(r));
            } else {
                std::vector<CsvFormat::Record>().swap(content.csvKept);
            }
        }
    }
    badEncoding = encoding == TRecordReader::Encoding::Utf8 && reader.badEncoding();
    if (badEncoding)
        return {};
    content.csvKeptAll = keep && !reader.failed();
    const TResult taken = takeCsvFile(reader, header, fileName, encoding, fs, limits, content);
    content.csvLines = reader.linesRead() - 1;
    content.csvLeftOver = reader.leftOver();
    // Nothing to preview but a broken record: say what is wrong with it
    // rather than offer an empty import.
    if (taken && content.csvRecords == 0 && content.csvLeftOver)
        return TResult::Failure(
            QStringLiteral("The file %1 cannot be imported. %2").arg(fileName, LeftOverText(content.csvLeftOver)));
    return taken;
}

// The header only, for an import that reads the records as it writes them.
// Bytes that are not UTF-8 in the first chunk make it Latin-1 at once; later
// ones are met by the import, which then starts over.
TResult readCsvHeader(const QString &fileName, const TFormatSettings &fs, const TImportLimits &limits,
                      TImportContent &content)
{
    const QFileInfo info(fileName);
    content.csvSize = info.size();
    content.csvModified = info.lastModified();
    for (const TRecordReader::Encoding encoding : {TRecordReader::Encoding::Utf8, TRecordReader::Encoding::Latin1}) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return TResult::Failure(QStringLiteral("The file %1 cannot be read: %2").arg(fileName, file.errorString()));
        TRecordReader reader(file, encoding, fs, limits.maxCsvRecordChars, limits.csvChunkBytes);
        const bool header = reader.readHeader();
        if (encoding == TRecordReader::Encoding::Utf8 && reader.badEncoding())
            continue;
        const TResult taken = takeCsvFile(reader, header, fileName, encoding, fs, limits, content);
        content.csvStreamed = taken.ok();
        return taken;
    }
    return {}; // not reached: Latin-1 takes any byte
}

} // namespace

TResult Load(const QString &fileName, const TFormatSettings &fs, TImportContent &content, const QTimeZone &zone,
             const TImportLimits &limits)
{
    content = {};
    const TImportContent::Kind kind = KindOfFileName(fileName);
    if (kind == TImportContent::None)
        return TResult::Failure(
            QStringLiteral("%1 is neither an exchange file (.slv), a CSV file (.csv) nor an iCalendar file (.ics).")
                .arg(fileName));
    if (kind == TImportContent::Csv && !limits.csvReadAhead) {
        if (const TResult read = readCsvHeader(fileName, fs, limits, content); !read) {
            content = {};
            return read;
        }
        content.kind = kind;
        return {};
    }
    if (kind == TImportContent::Csv) {
        // Read as UTF-8 unless bytes of another encoding turn up: then the
        // whole file is Latin-1.
        bool badEncoding = false;
        TResult read = readCsv(fileName, TRecordReader::Encoding::Utf8, fs, limits, content, badEncoding);
        if (read && badEncoding)
            read = readCsv(fileName, TRecordReader::Encoding::Latin1, fs, limits, content, badEncoding);
        if (!read) {
            content = {};
            return read;
        }
        content.kind = kind;
        return {};
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return TResult::Failure(QStringLiteral("The file %1 cannot be read: %2").arg(fileName, file.errorString()));
    if (file.size() > limits.maxWholeFile)
        return TResult::Failure(QStringLiteral("The file %1 is too large to import.").arg(fileName));
    const QByteArray bytes = file.read(limits.maxWholeFile + 1);
    if (bytes.size() > limits.maxWholeFile)
        return TResult::Failure(QStringLiteral("The file %1 is too large to import.").arg(fileName));
    if (kind == TImportContent::Exchange) {
        const std::optional<QByteArray> xml = ExchangeContainer::ExtractXml(bytes);
        if (!xml)
            return TResult::Failure(
                QStringLiteral("The file %1 is not an exchange file or is damaged: its marks are missing.").arg(fileName));
        QString error;
        TExchangeDocument doc;
        if (!ExchangeXml::Read(*xml, doc, error))
            return TResult::Failure(QStringLiteral("The file %1 is damaged: %2").arg(fileName, error));
        content.doc = std::move(doc);
    } else if (kind == TImportContent::Ical) {
        IcalFormat::TIcalContent ical;
        QString error;
        if (!IcalFormat::Read(bytes, zone, ical, error))
            return TResult::Failure(QStringLiteral("The file %1 is not a readable iCalendar file: %2").arg(fileName, error));
        content.doc = std::move(ical.doc);
        content.series = std::move(ical.series);
    }
    content.kind = kind;
    return {};
}

void DefaultExpansionYears(int currentYear, int &firstYear, int &lastYear)
{
    firstYear = currentYear - 1;
    lastYear = currentYear + 5;
}

QString ExpansionSummary(const TImportOutcome &outcome)
{
    if (outcome.seriesExpanded == 0)
        return {};
    return QStringLiteral("%1 repeating events had no matching repeat rule and were imported as %2 single notes (%3 to %4).")
        .arg(outcome.seriesExpanded)
        .arg(outcome.occurrencesExpanded)
        .arg(outcome.firstYear)
        .arg(outcome.lastYear);
}

QString LeftOverText(const CsvFormat::LeftOver &leftOver)
{
    if (!leftOver)
        return {};
    const QString why = leftOver.openQuote ? QStringLiteral("has a quote that is never closed")
                                           : QStringLiteral("has fewer fields than the header");
    if (leftOver.firstLine == leftOver.lastLine)
        return QStringLiteral("Line %1 was not imported: it %2.").arg(leftOver.firstLine).arg(why);
    return QStringLiteral("Lines %1 to %2 were not imported: the record that starts on line %1 %3.")
        .arg(leftOver.firstLine)
        .arg(leftOver.lastLine)
        .arg(why);
}

QString LeftOutReport(const TImportOutcome &outcome)
{
    QStringList parts;
    if (outcome.notesUnreadable == 1) {
        parts.append(QStringLiteral("1 record was not imported because its dates cannot be read (on line %1).")
                         .arg(outcome.firstUnreadableLine));
    } else if (outcome.notesUnreadable > 1) {
        QStringList lines;
        for (const int line : outcome.unreadableLines)
            lines.append(QString::number(line));
        const int more = outcome.notesUnreadable - static_cast<int>(lines.size());
        const QString last = more > 0 ? QStringLiteral("%1 more").arg(more) : lines.takeLast();
        parts.append(
            QStringLiteral("%1 records were not imported because their dates cannot be read (on lines %2 and %3).")
                .arg(outcome.notesUnreadable)
                .arg(lines.join(QStringLiteral(", ")), last));
    }
    if (outcome.leftOver)
        parts.append(LeftOverText(outcome.leftOver));
    return parts.join(QLatin1Char('\n'));
}

QString Remarks(const TImportOutcome &outcome)
{
    QStringList parts;
    if (const QString leftOut = LeftOutReport(outcome); !leftOut.isEmpty())
        parts.append(leftOut);
    const QString expansion = ExpansionSummary(outcome);
    if (!expansion.isEmpty())
        parts.append(expansion);
    return parts.join(QStringLiteral("\n\n"));
}

QString NewLayerName(const QString &fileName, const QStringList &existingNames)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    auto taken = [&](const QString &candidate) {
        return existingNames.contains(candidate, Qt::CaseInsensitive);
    };
    // The name is cut to what the column keeps before it is compared, and
    // the number takes its room from the base: a long name stored cut would
    // otherwise meet the same cut name of an earlier import.
    const int room = ZodiacColumn::LayerNameLength;
    QString candidate = StoredRow::CutToColumnLength(base, room);
    for (int n = 1; taken(candidate); ++n) {
        const QString number = QStringLiteral("(%1)").arg(n);
        candidate = StoredRow::CutToColumnLength(base, room - static_cast<int>(number.size())) + number;
    }
    return candidate;
}

namespace {

// The prepared statements of one import, over one connection.
class Writer
{
public:
    explicit Writer(SqliteDatabase &db) : m_db(db) {}

    // `guidLookups`: the notes are looked up by GUID (exchange and
    // iCalendar files; CSV records carry none). `replacing`: found notes are
    // written over, their alarm and rule rows removed first.
    bool prepare(bool guidLookups, bool replacing)
    {
        // Duplicate lookups by GUID run once per note; an index keeps them
        // from scanning the table. It changes no stored form. Without it the
        // import is only slower, so a failure (already reported) stops nothing.
        // An import that never looks up a GUID does not make it: every note
        // inserted would pay for one more index.
        if (guidLookups) {
            (void)m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS Nguid_index ON NOTES ( GUID )"));
            (void)m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS Aguid_index ON ALARMS ( GUID )"));
        }
        // The rows of a replaced note are found by its ID and its alarms'
        // IDs: without these, each replaced note scans both tables.
        if (replacing) {
            (void)m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS Anote_index ON ALARMS ( Note_ID )"));
            (void)m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS Rnote_index ON REPEAT ( Note_ID )"));
            (void)m_db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS Ralarm_index ON REPEAT ( Alarm_ID )"));
        }
        insertNote = m_db.prepare(QStringLiteral(
            "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, "
            "GUID) VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?) RETURNING ID"));
        // CSV notes carry no rule or alarm to link, so their id is not
        // needed: RETURNING costs a temporary table per row.
        insertPlainNote = m_db.prepare(QStringLiteral(
            "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, "
            "GUID) VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?)"));
        // Plain notes go in several rows to a statement: each statement also
        // reads and writes the table's AUTOINCREMENT counter.
        QString rows;
        for (int i = 0; i < PlainNotesPerInsert; ++i)
            rows += i == 0 ? QStringLiteral(" (?, ?, ?, 0, 0, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, 0, 0, ?, ?, ?, ?)");
        insertPlainNotes = m_db.prepare(QStringLiteral(
            "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, "
            "GUID) VALUES") + rows);
        updateNote = m_db.prepare(QStringLiteral(
            "UPDATE NOTES SET Subject = ?, Text = ?, Layer_ID = ?, Alarm_ID = 0, Repeat_ID = 0, AllDay = ?, "
            "StartDateTime = ?, EndDateTime = ? WHERE ID = ?"));
        linkNote = m_db.prepare(QStringLiteral("UPDATE NOTES SET Repeat_ID = ?, Alarm_ID = ? WHERE ID = ?"));
        insertRule = m_db.prepare(QStringLiteral(
            "INSERT INTO REPEAT (Note_ID, Alarm_ID, RecType, RecSubtype, RecParam_1, RecParam_2, RecParam_3, "
            "RecParam_4, EndOccurences, StartDateTime, EndDateTime) VALUES (?, 0, ?, ?, ?, ?, ?, 0, ?, ?, ?) RETURNING ID"));
        insertAlarm = m_db.prepare(QStringLiteral(
            "INSERT INTO ALARMS (Subject, Text, Layer_ID, Note_ID, Repeat_ID, SnoozeValue, SnoozeType, WAVFile, "
            "PlayWAV, StartDateTime, LastActivated, GUID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"));
        insertTask = m_db.prepare(QStringLiteral(
            "INSERT INTO TASKS (Subject, Layer_ID, No, Done, StartDateTime, GUID) VALUES (?, ?, ?, ?, ?, ?)"));
        byGuid = m_db.prepare(QStringLiteral("SELECT ID, GUID FROM NOTES WHERE GUID = ? ORDER BY ID LIMIT 1"));
        dropSnoozes = m_db.prepare(QStringLiteral(
            "DELETE FROM SNOOZE WHERE Alarm_ID IN (SELECT ID FROM ALARMS WHERE Note_ID = ?1 OR ID = "
            "(SELECT Alarm_ID FROM NOTES WHERE ID = ?1))"));
        dropRules = m_db.prepare(QStringLiteral(
            "DELETE FROM REPEAT WHERE Note_ID = ?1 OR ID = (SELECT Repeat_ID FROM NOTES WHERE ID = ?1) OR Alarm_ID IN "
            "(SELECT ID FROM ALARMS WHERE Note_ID = ?1 OR ID = (SELECT Alarm_ID FROM NOTES WHERE ID = ?1))"));
        dropAlarms = m_db.prepare(QStringLiteral(
            "DELETE FROM ALARMS WHERE Note_ID = ?1 OR ID = (SELECT Alarm_ID FROM NOTES WHERE ID = ?1)"));
        for (const SqliteStatement *s : {&insertNote, &insertPlainNote, &insertPlainNotes, &updateNote, &linkNote, &insertRule, &insertAlarm, &insertTask,
                                         &byGuid, &dropSnoozes, &dropRules, &dropAlarms}) {
            if (!s->isValid())
                return false;
        }
        return true;
    }

    // ID and GUID of the first note found by a lookup reset and bound by
    // the caller; 0 when none.
    int find(SqliteStatement &q, QString &guid)
    {
        const SqliteStatement::Step step = q.step();
        if (step == SqliteStatement::Step::Error)
            m_failed = true;
        if (step != SqliteStatement::Step::Row)
            return 0;
        guid = q.columnText(1);
        return q.columnInt(0);
    }

    // A note's fields: inserted with `guid` when `noteId` is 0, else written
    // over that row, whose old alarm and rule rows go first. The new row's
    // id is not asked for (0 comes back) when `needId` is false.
    int writeNote(int noteId, const QString &guid, const QString &subject, const QString &text, int layerId,
                  bool allDay, TDateTime start, TDateTime end, bool needId = true)
    {
        SqliteStatement &q = noteId != 0 ? updateNote : needId ? insertNote : insertPlainNote;
        if (noteId != 0) {
            for (SqliteStatement *drop : {&dropSnoozes, &dropRules, &dropAlarms}) {
                drop->reset();
                drop->bind(1, noteId);
                run(*drop);
            }
        }
        q.reset();
        q.bind(1, StoredRow::StoredSubject(subject));
        q.bind(2, StoredRow::CutToColumnLength(text, ZodiacColumn::TextLength));
        q.bind(3, layerId);
        q.bind(4, BoolToStoredText(allDay));
        q.bind(5, DateTimeToStoredText(start));
        q.bind(6, DateTimeToStoredText(end));
        q.bind(7, noteId == 0 ? QVariant(guid) : QVariant(noteId));
        if (noteId != 0 || !needId) {
            run(q);
            return noteId;
        }
        return runReturningId(q);
    }

    // A new note whose id nobody needs, inserted with the next ones (all of
    // them by `flushPlainNotes` at the latest). Only for imports that look
    // nothing up in between: the queued notes are not in the table yet.
    void queuePlainNote(const QString &guid, const QString &subject, const QString &text, int layerId, bool allDay,
                        TDateTime start, TDateTime end)
    {
        const int first = m_queued * PlainNoteColumns;
        SqliteStatement &q = insertPlainNotes;
        if (m_queued == 0)
            q.reset();
        q.bind(first + 1, StoredRow::StoredSubject(subject));
        q.bind(first + 2, StoredRow::CutToColumnLength(text, ZodiacColumn::TextLength));
        q.bind(first + 3, layerId);
        q.bind(first + 4, BoolToStoredText(allDay));
        q.bind(first + 5, DateTimeToStoredText(start));
        q.bind(first + 6, DateTimeToStoredText(end));
        q.bind(first + 7, guid);
        m_queuedRows[static_cast<size_t>(m_queued)] = {subject, text, layerId, allDay, start, end, guid};
        if (++m_queued == PlainNotesPerInsert) {
            run(q);
            m_queued = 0;
        }
    }

    void flushPlainNotes()
    {
        // Fewer than a full statement's rows: one statement each.
        for (int i = 0; i < m_queued; ++i) {
            const QueuedNote &n = m_queuedRows[static_cast<size_t>(i)];
            writeNote(0, n.guid, n.subject, n.text, n.layerId, n.allDay, n.start, n.end, false);
        }
        m_queued = 0;
    }

    // Queued notes are forgotten (a reading that starts over).
    void dropQueuedNotes() { m_queued = 0; }

    int writeRule(int noteId, const TRepeatRule &r)
    {
        SqliteStatement &q = insertRule;
        q.reset();
        q.bind(1, noteId);
        q.bind(2, r.recType);
        q.bind(3, r.recSubtype);
        q.bind(4, r.recParam1);
        q.bind(5, r.recParam2);
        q.bind(6, r.recParam3);
        q.bind(7, r.endOccurences);
        q.bind(8, DateTimeToStoredText(r.startDateTime));
        q.bind(9, DateTimeToStoredText(r.endDateTime));
        return runReturningId(q);
    }

    int writeAlarm(const TExchangeNote &note, const QString &guid, int layerId, int noteId, int ruleId)
    {
        const TExchangeAlarm &a = *note.alarm;
        SqliteStatement &q = insertAlarm;
        q.reset();
        q.bind(1, StoredRow::StoredSubject(note.subject));
        q.bind(2, StoredRow::CutToColumnLength(note.body, ZodiacColumn::TextLength));
        q.bind(3, layerId);
        q.bind(4, noteId);
        q.bind(5, ruleId);
        q.bind(6, a.snoozeValue);
        q.bind(7, a.snoozeType);
        q.bind(8, StoredRow::CutToColumnLength(a.soundFile, ZodiacColumn::FileNameLength));
        q.bind(9, BoolToStoredText(a.playSound));
        q.bind(10, DateTimeToStoredText(a.alarmTime));
        q.bind(11, DateTimeToStoredText(a.lastActivated));
        q.bind(12, guid);
        return runReturningId(q);
    }

    void link(int noteId, int ruleId, int alarmId)
    {
        linkNote.reset();
        linkNote.bind(1, ruleId).bind(2, alarmId).bind(3, noteId);
        run(linkNote);
    }

    void writeTask(const TExchangeTask &t, int layerId, int number)
    {
        SqliteStatement &q = insertTask;
        q.reset();
        q.bind(1, StoredRow::StoredSubject(t.subject));
        q.bind(2, layerId);
        q.bind(3, number);
        q.bind(4, BoolToStoredText(t.done));
        q.bind(5, DateTimeToStoredText(t.created));
        q.bind(6, NewGuidText());
        run(q);
    }

    void run(SqliteStatement &q)
    {
        if (!q.exec()) {
            m_failed = true;
            if (m_error.isEmpty())
                m_error = q.lastError();
        }
    }

    // The id the INSERT ... RETURNING ID gave its own row: the connection
    // is shared with the window's thread, whose inserts would otherwise
    // answer "the last inserted row".
    int runReturningId(SqliteStatement &q)
    {
        const int id = static_cast<int>(q.execReturningId());
        if (id == 0) {
            m_failed = true;
            if (m_error.isEmpty())
                m_error = q.lastError();
        }
        return id;
    }

    bool failed() const { return m_failed; }
    QString error() const { return m_error.isEmpty() ? m_db.lastError() : m_error; }

    SqliteStatement insertNote, insertPlainNote, insertPlainNotes, updateNote, linkNote, insertRule, insertAlarm, insertTask,
        byGuid, dropSnoozes, dropRules, dropAlarms;

private:
    static constexpr int PlainNotesPerInsert = 64;
    static constexpr int PlainNoteColumns = 7;
    struct QueuedNote
    {
        QString subject, text;
        int layerId = 0;
        bool allDay = false;
        TDateTime start = 0, end = 0;
        QString guid;
    };
    std::array<QueuedNote, PlainNotesPerInsert> m_queuedRows;
    int m_queued = 0;
    SqliteDatabase &m_db;
    bool m_failed = false;
    QString m_error;
};

// Finds a layer's note by its stored subject or text as a query for the
// lowest ID with that column would, without scanning the table for every
// record (no index covers these columns): the layer's notes are read once
// into hashes of both columns, and a hit is checked against its row, so a
// note changed since (or a hash shared by another text) is passed over.
// Each note is the partner of one record at most: a file with several
// records of one subject meets as many notes of it (replaced or skipped one
// each), and the notes the import writes are nobody's partner.
class LayerKeys
{
public:
    enum Column { Subject, Text };

    LayerKeys(SqliteDatabase &db, int layerId) : m_db(db), m_layerId(layerId) {}

    // The ID of the first note of the layer without a partner whose column
    // holds `key` (with its GUID), 0 when none, -1 on a failure.
    int find(Column column, const QString &key, QString &guid)
    {
        Ids &ids = m_ids[column];
        if (!m_loaded[column] && !load(column))
            return -1;
        const auto found = ids.find(qHash(key));
        if (found == ids.end())
            return 0;
        SqliteStatement &check = m_check[column];
        for (const int id : found->second) {
            if (m_paired.count(id))
                continue;
            check.reset();
            check.bind(1, id).bind(2, m_layerId).bind(3, key);
            const SqliteStatement::Step step = check.step();
            if (step == SqliteStatement::Step::Error)
                return -1;
            if (step == SqliteStatement::Step::Row) {
                guid = check.columnText(0);
                return id;
            }
        }
        return 0;
    }

    // The note met its record (or was written by the import).
    void pair(int id) { m_paired.insert(id); }

    // Read again at the next lookup (after a rollback).
    void forget()
    {
        for (Ids &ids : m_ids)
            ids.clear();
        m_loaded = {false, false};
        m_paired.clear();
    }

private:
    using Ids = std::unordered_map<size_t, std::vector<int>>;

    bool load(Column column)
    {
        const QString name = column == Subject ? QStringLiteral("Subject") : QStringLiteral("Text");
        m_check[column] = m_db.prepare(
            QStringLiteral("SELECT GUID FROM NOTES WHERE ID = ? AND Layer_ID = ? AND %1 = ?").arg(name));
        SqliteStatement q = m_db.prepare(QStringLiteral("SELECT ID, %1 FROM NOTES WHERE Layer_ID = ? ORDER BY ID").arg(name));
        q.bind(1, m_layerId);
        SqliteStatement::Step step;
        while ((step = q.step()) == SqliteStatement::Step::Row)
            m_ids[column][qHash(q.columnText(1))].push_back(q.columnInt(0));
        m_loaded[column] = step == SqliteStatement::Step::Done && m_check[column].isValid();
        return m_loaded[column];
    }

    SqliteDatabase &m_db;
    int m_layerId;
    std::array<Ids, 2> m_ids;
    std::array<SqliteStatement, 2> m_check;
    std::array<bool, 2> m_loaded = {false, false};
    std::unordered_set<int> m_paired;
};

// GUIDs for the notes of one import: as random as any new one, but handed
// out in ascending order, so the GUID index grows at its end. Inserted at
// random places, the index of tens of thousands of notes outgrows SQLite's
// page cache and the import writes and reads its pages over and over.
// When the count is not known (0), they come in sorted blocks.
class GuidSupply
{
public:
    explicit GuidSupply(qsizetype count) : m_known(count > 0) { fill(count); }

    // The next one; past a known count, a new one as anywhere else.
    QString next()
    {
        if (m_next >= m_raw.size()) {
            if (m_known)
                return NewGuidText();
            fill(UnknownCountBlock);
        }
        static constexpr char16_t Hex[] = u"0123456789ABCDEF";
        const Raw &g = m_raw[m_next++];
        QString text(38, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        *out++ = u'{';
        for (int i = 0; i < 16; ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10)
                *out++ = u'-';
            *out++ = Hex[g[i] >> 4];
            *out++ = Hex[g[i] & 0x0F];
        }
        *out = u'}';
        return text;
    }

private:
    static constexpr qsizetype UnknownCountBlock = 8192;

    void fill(qsizetype count)
    {
        m_raw.resize(static_cast<size_t>(std::max<qsizetype>(count, 0)));
        m_next = 0;
        if (m_raw.empty())
            return;
        QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(m_raw[0].data()),
                                             reinterpret_cast<quint32 *>(m_raw[0].data()) + 4 * m_raw.size());
        for (Raw &g : m_raw) {
            g[6] = static_cast<uchar>((g[6] & 0x0F) | 0x40); // version 4: random
            g[8] = static_cast<uchar>((g[8] & 0x3F) | 0x80); // the RFC 4122 variant
        }
        // The bytes in text order: sorted bytes are sorted texts.
        std::sort(m_raw.begin(), m_raw.end());
    }

    using Raw = std::array<uchar, 16>;
    bool m_known;
    std::vector<Raw> m_raw;
    size_t m_next = 0;
};

// The CSV file still has the size and time it had when it was previewed.
bool unchanged(const TImportContent &content)
{
    const QFileInfo info(content.csvFile);
    return info.exists() && info.size() == content.csvSize && info.lastModified() == content.csvModified;
}

TResult failure(const QString &reason)
{
    return TResult::Failure(QStringLiteral("The import failed and nothing was imported: %1").arg(reason));
}

} // namespace

TResult Run(SqliteDatabase &db, const TImportContent &content, const TImportOptions &options,
            TImportOutcome &outcome, const std::function<void(int, int)> &progress)
{
    outcome = {};
    SqliteTransaction tx(db, SqliteTransaction::Kind::Immediate);
    if (!tx.began() && !db.inTransaction())
        return failure(db.lastError());
    Writer w(db);
    if (!w.prepare(content.kind != TImportContent::Csv,
                   options.newLayerName.isEmpty() && options.duplicates == TImportOptions::Replace))
        return failure(db.lastError());

    const bool newLayer = !options.newLayerName.isEmpty();
    int layerId = options.targetLayerId;
    if (newLayer) {
        SqliteStatement q = db.prepare(QStringLiteral(
            "INSERT INTO LAYERS (Name, Visible, SpecialLayer, GUID) VALUES (?, 'True', 0, ?) RETURNING ID"));
        q.bind(1, StoredRow::CutToColumnLength(options.newLayerName, ZodiacColumn::LayerNameLength));
        q.bind(2, NewGuidText());
        layerId = static_cast<int>(q.execReturningId());
        if (layerId == 0)
            return failure(q.lastError());
    } else {
        SqliteStatement q = db.prepare(QStringLiteral("SELECT COUNT(*) FROM LAYERS WHERE ID = ?"));
        q.bind(1, layerId);
        if (q.step() != SqliteStatement::Step::Row || q.columnInt(0) == 0)
            return failure(QStringLiteral("the target layer does not exist."));
    }
    outcome.layerId = layerId;

    const bool csv = content.kind == TImportContent::Csv;
    const bool ical = content.kind == TImportContent::Ical;
    // iCalendar series become their occurrences within the chosen years.
    std::vector<TExchangeNote> expanded;
    if (ical && options.notes && !content.series.empty()) {
        outcome.firstYear = options.firstYear;
        outcome.lastYear = options.lastYear;
        if (outcome.firstYear == 0 && outcome.lastYear == 0)
            DefaultExpansionYears(QDate::currentDate().year(), outcome.firstYear, outcome.lastYear);
        for (const IcalFormat::TExpandableSeries &series : content.series) {
            std::vector<TExchangeNote> notes = IcalFormat::Expand(series, outcome.firstYear, outcome.lastYear);
            ++outcome.seriesExpanded;
            outcome.occurrencesExpanded += static_cast<int>(notes.size());
            std::move(notes.begin(), notes.end(), std::back_inserter(expanded));
        }
    }
    const int maximum = csv ? content.csvLines
                            : (options.notes ? static_cast<int>(content.doc.notes.size() + expanded.size()) : 0) +
                                  (options.tasks ? content.taskCount() : 0);
    int position = 0;
    auto advance = [&](int by) {
        position += by;
        if (progress)
            progress(position, maximum);
    };
    if (progress)
        progress(0, maximum);

    if (csv && options.notes) {
        // With nothing to look up, notes are inserted several to a statement.
        const bool lookups = !newLayer && options.duplicates != TImportOptions::Allow;
        GuidSupply guids(content.csvStreamed ? 0 : content.csvRecords);
        LayerKeys keys(db, layerId);
        QString lookupError;
        auto importRecord = [&](const CsvFormat::Record &r) {
            if (!r.datesRead) {
                if (outcome.notesUnreadable++ == 0)
                    outcome.firstUnreadableLine = r.line;
                if (outcome.unreadableLines.size() < MaxReportedLines)
                    outcome.unreadableLines.push_back(r.line);
                advance(r.lineCount);
                return true;
            }
            if (!lookups) {
                w.queuePlainNote(guids.next(), r.subject, r.description, layerId, r.allDay, r.start, r.end);
                ++outcome.notesAdded;
                advance(r.lineCount);
                return !w.failed();
            }
            // The texts as stored, which the lookup compares.
            const QString subject = StoredRow::StoredSubject(r.subject);
            const QString text = StoredRow::CutToColumnLength(r.description, ZodiacColumn::TextLength);
            QString guid = guids.next();
            const int existing = keys.find(r.subject.isEmpty() ? LayerKeys::Text : LayerKeys::Subject,
                                           r.subject.isEmpty() ? text : subject, guid);
            if (existing < 0) {
                lookupError = db.lastError();
                return false;
            }
            if (existing > 0 && options.duplicates != TImportOptions::Replace) {
                ++outcome.notesSkipped;
                keys.pair(existing);
            } else {
                const int id = w.writeNote(existing, guid, r.subject, r.description, layerId, r.allDay, r.start, r.end);
                keys.pair(id);
                ++(existing == 0 ? outcome.notesAdded : outcome.notesReplaced);
            }
            if (w.failed())
                return false;
            advance(r.lineCount);
            return true;
        };
        // Reads the file record by record. A file read only up to its header
        // learns its encoding here: bytes that are not UTF-8 undo what it
        // wrote and it is read again as Latin-1.
        auto importFile = [&](TRecordReader::Encoding encoding, bool &startOver) -> TResult {
            startOver = false;
            QFile file(content.csvFile);
            if (!file.open(QIODevice::ReadOnly))
                return failure(QStringLiteral("the file %1 cannot be read: %2").arg(content.csvFile, file.errorString()));
            TRecordReader reader(file, encoding, content.csvFormats, content.csvMaxRecordChars);
            if (!reader.readHeader())
                return failure(reader.failed() ? reader.error()
                                               : QStringLiteral("the file %1 has no \"Subject\" column.").arg(content.csvFile));
            const bool mayStartOver = content.csvStreamed && encoding == TRecordReader::Encoding::Utf8;
            CsvFormat::Record r;
            while (reader.next(r)) {
                if (mayStartOver && reader.badEncoding()) {
                    startOver = true;
                    return {};
                }
                if (!importRecord(r))
                    return failure(lookupError.isEmpty() ? w.error() : lookupError);
            }
            if (reader.failed())
                return failure(reader.error());
            if (mayStartOver && reader.badEncoding())
                startOver = true;
            outcome.leftOver = reader.leftOver();
            return {};
        };
        if (content.csvKeptAll && unchanged(content)) {
            for (const CsvFormat::Record &r : content.csvKept) {
                if (!importRecord(r))
                    return failure(lookupError.isEmpty() ? w.error() : lookupError);
            }
            outcome.leftOver = content.csvLeftOver;
        } else if (!content.csvStreamed) {
            bool startOver = false;
            if (const TResult read = importFile(content.csvEncoding, startOver); !read)
                return read;
        } else {
            if (const TResult done = db.exec(QStringLiteral("SAVEPOINT csv_records")); !done)
                return failure(done.error());
            bool startOver = false;
            if (const TResult read = importFile(content.csvEncoding, startOver); !read)
                return read;
            if (startOver) {
                w.dropQueuedNotes();
                keys.forget();
                if (const TResult done = db.exec(QStringLiteral("ROLLBACK TO csv_records")); !done)
                    return failure(done.error());
                outcome.notesAdded = outcome.notesReplaced = outcome.notesSkipped = 0;
                outcome.notesUnreadable = outcome.firstUnreadableLine = 0;
                outcome.unreadableLines.clear();
                outcome.leftOver = {};
                position = 0;
                if (const TResult read = importFile(TRecordReader::Encoding::Latin1, startOver); !read)
                    return read;
            }
            if (const TResult done = db.exec(QStringLiteral("RELEASE csv_records")); !done)
                return failure(done.error());
        }
        w.flushPlainNotes();
        if (w.failed())
            return failure(w.error());
    } else if (!csv) {
        auto importNotes = [&](const std::vector<TExchangeNote> &notes) {
            for (const TExchangeNote &n : notes) {
                // The note keeps the file's GUID unless that GUID is taken
                // already, so importing the same file again finds its notes.
                const bool validGuid = n.guid.size() == ZodiacColumn::GuidLength && !QUuid::fromString(n.guid).isNull();
                QString found;
                int existing = 0;
                if (validGuid) {
                    w.byGuid.reset();
                    w.byGuid.bind(1, n.guid);
                    existing = w.find(w.byGuid, found);
                }
                QString guid = existing == 0 && validGuid ? n.guid : NewGuidText();
                if (existing != 0 && !newLayer && options.duplicates != TImportOptions::Allow) {
                    if (options.duplicates == TImportOptions::Replace)
                        guid = found;
                    else
                        existing = -1;
                } else {
                    existing = 0;
                }
                if (existing < 0) {
                    ++outcome.notesSkipped;
                } else {
                    // iCalendar times are taken as they are; exchange files' as they were written.
                    const TImportedTimes t =
                        ical ? TImportedTimes{n.start, LinearDays(n.end) < LinearDays(n.start) ? n.start : n.end,
                                              n.allDay}
                             : ImportNoteTimes(n.start, n.end, n.allDay);
                    const int noteId = w.writeNote(existing, guid, n.subject, n.body, layerId, t.allDay, t.start, t.end);
                    int ruleId = 0, alarmId = 0;
                    if (n.rule)
                        ruleId = w.writeRule(noteId, *n.rule);
                    // A note and its alarm share one GUID text.
                    if (n.alarm)
                        alarmId = w.writeAlarm(n, guid, layerId, noteId, ruleId);
                    if (ruleId || alarmId)
                        w.link(noteId, ruleId, alarmId);
                    ++(existing == 0 ? outcome.notesAdded : outcome.notesReplaced);
                }
                if (w.failed())
                    return false;
                advance(1);
            }
            return true;
        };
        if (options.notes && (!importNotes(content.doc.notes) || !importNotes(expanded)))
            return failure(w.error());
        if (options.tasks && !content.doc.tasks.empty()) {
            const std::optional<int> next = TaskList::NextTaskNumber(db);
            if (!next)
                return failure(db.lastError());
            int number = *next - 1;
            for (const TExchangeTask &t : content.doc.tasks) {
                w.writeTask(t, layerId, ++number);
                if (w.failed())
                    return failure(w.error());
                ++outcome.tasksAdded;
                advance(1);
            }
        }
    }
    if (outcome.notesAdded + outcome.notesReplaced + outcome.tasksAdded == 0
        && (newLayer || outcome.notesUnreadable > 0 || outcome.leftOver)) {
        tx.rollback();
        const QString remarks = Remarks(outcome);
        outcome.layerId = newLayer ? 0 : layerId;
        return TResult::Failure(remarks.isEmpty() ? QStringLiteral("Nothing was imported: the file holds nothing to import.")
                                                  : QStringLiteral("Nothing was imported.\n\n") + remarks);
    }
    if (!tx.commit())
        return failure(db.lastError());
    return {};
}

} // namespace ImportJob
