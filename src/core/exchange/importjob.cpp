#include "core/exchange/importjob.h"

#include "core/datetime/guid.h"
#include "core/db/storedrow.h"
#include "core/exchange/exchangecontainer.h"
#include "core/exchange/exchangexml.h"
#include "core/store/importbatch.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>
#include <array>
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

QString CancelledText()
{
    return QStringLiteral("The import was cancelled and nothing was imported.");
}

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
        content.unreadableRules = std::move(ical.unreadableRules);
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

QString UnreadableRulesReport(const TImportOutcome &outcome)
{
    QStringList lines;
    for (const IcalFormat::TUnreadableRule &r : outcome.unreadableRules)
        lines.append(QStringLiteral("The repeat rule of \"%1\" cannot be read, so it was imported once: %2").arg(r.subject, r.rule));
    return lines.join(QLatin1Char('\n'));
}

QString Remarks(const TImportOutcome &outcome)
{
    QStringList parts;
    if (const QString leftOut = LeftOutReport(outcome); !leftOut.isEmpty())
        parts.append(leftOut);
    if (const QString rules = UnreadableRulesReport(outcome); !rules.isEmpty())
        parts.append(rules);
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

// The ALARMS row of an exchange note's alarm; it shares the note's GUID text.
TImportedAlarm importedAlarm(const TExchangeNote &note, const QString &guid, int layerId, int noteId, int ruleId)
{
    const TExchangeAlarm &a = *note.alarm;
    TImportedAlarm row;
    row.subject = note.subject;
    row.text = note.body;
    row.layerId = layerId;
    row.noteId = noteId;
    row.ruleId = ruleId;
    row.snoozeValue = a.snoozeValue;
    row.snoozeType = a.snoozeType;
    row.soundFile = a.soundFile;
    row.playSound = a.playSound;
    row.alarmTime = a.alarmTime;
    row.lastActivated = a.lastActivated;
    row.guid = guid;
    return row;
}

} // namespace

TResult Run(SqliteDatabase &db, const TImportContent &content, const TImportOptions &options, TImportOutcome &outcome,
            const std::function<void(int, int)> &progress, const std::atomic_bool *cancel)
{
    outcome = {};
    TImportBatch w(db);
    if (const TResult begun = w.Begin(content.kind != TImportContent::Csv,
                                      options.newLayerName.isEmpty() && options.duplicates == TImportOptions::Replace);
        !begun)
        return failure(begun.error());

    const bool newLayer = !options.newLayerName.isEmpty();
    int layerId = options.targetLayerId;
    if (newLayer) {
        layerId = w.AddLayer(options.newLayerName);
        if (layerId == 0)
            return failure(w.error());
    } else {
        const std::optional<bool> exists = w.LayerExists(layerId);
        if (!exists || !*exists)
            return failure(QStringLiteral("the target layer does not exist."));
    }
    outcome.layerId = layerId;
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    // Why the import stopped: the user's cancel, or the failure `reason`.
    auto stopped = [&](const QString &reason) {
        return cancelled() ? TResult::Failure(CancelledText()) : failure(reason);
    };

    const bool csv = content.kind == TImportContent::Csv;
    const bool ical = content.kind == TImportContent::Ical;
    if (ical && options.notes)
        outcome.unreadableRules = content.unreadableRules;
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
        TLayerNoteKeys keys(db, layerId);
        QString lookupError;
        auto importRecord = [&](const CsvFormat::Record &r) {
            if (cancelled())
                return false;
            if (!r.datesRead) {
                if (outcome.notesUnreadable++ == 0)
                    outcome.firstUnreadableLine = r.line;
                if (outcome.unreadableLines.size() < MaxReportedLines)
                    outcome.unreadableLines.push_back(r.line);
                advance(r.lineCount);
                return true;
            }
            if (!lookups) {
                w.QueuePlainNote(guids.next(), r.subject, r.description, layerId, r.allDay, r.start, r.end);
                ++outcome.notesAdded;
                advance(r.lineCount);
                return !w.failed();
            }
            // The texts as stored, which the lookup compares.
            const QString subject = StoredRow::StoredSubject(r.subject);
            const QString text = StoredRow::CutToColumnLength(r.description, ZodiacColumn::TextLength);
            QString guid = guids.next();
            const int existing = keys.Find(r.subject.isEmpty() ? TLayerNoteKeys::Text : TLayerNoteKeys::Subject,
                                           r.subject.isEmpty() ? text : subject, guid);
            if (existing < 0) {
                lookupError = db.lastError();
                return false;
            }
            if (existing > 0 && options.duplicates != TImportOptions::Replace) {
                ++outcome.notesSkipped;
                keys.Pair(existing);
            } else {
                const int id = w.WriteNote(existing, guid, r.subject, r.description, layerId, r.allDay, r.start, r.end);
                keys.Pair(id);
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
                    return stopped(lookupError.isEmpty() ? w.error() : lookupError);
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
                    return stopped(lookupError.isEmpty() ? w.error() : lookupError);
            }
            outcome.leftOver = content.csvLeftOver;
        } else if (!content.csvStreamed) {
            bool startOver = false;
            if (const TResult read = importFile(content.csvEncoding, startOver); !read)
                return read;
        } else {
            if (const TResult done = w.Mark(); !done)
                return failure(done.error());
            bool startOver = false;
            if (const TResult read = importFile(content.csvEncoding, startOver); !read)
                return read;
            if (startOver) {
                keys.Forget();
                if (const TResult done = w.UndoToMark(); !done)
                    return failure(done.error());
                outcome.notesAdded = outcome.notesReplaced = outcome.notesSkipped = 0;
                outcome.notesUnreadable = outcome.firstUnreadableLine = 0;
                outcome.unreadableLines.clear();
                outcome.leftOver = {};
                position = 0;
                if (const TResult read = importFile(TRecordReader::Encoding::Latin1, startOver); !read)
                    return read;
            }
            if (const TResult done = w.KeepSinceMark(); !done)
                return failure(done.error());
        }
        w.FlushPlainNotes();
        if (w.failed())
            return failure(w.error());
    } else if (!csv) {
        auto importNotes = [&](const std::vector<TExchangeNote> &notes) {
            for (const TExchangeNote &n : notes) {
                if (cancelled())
                    return false;
                // The note keeps the file's GUID unless that GUID is taken
                // already, so importing the same file again finds its notes.
                const bool validGuid = n.guid.size() == ZodiacColumn::GuidLength && !QUuid::fromString(n.guid).isNull();
                QString found;
                int existing = 0;
                if (validGuid)
                    existing = w.FindNoteByGuid(n.guid, found);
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
                    const int noteId =
                        w.WriteNote(existing, guid, n.subject, n.body, layerId, t.allDay, t.start, t.end);
                    int ruleId = 0, alarmId = 0;
                    if (n.rule)
                        ruleId = w.WriteRule(noteId, *n.rule);
                    // A note and its alarm share one GUID text.
                    if (n.alarm)
                        alarmId = w.WriteAlarm(importedAlarm(n, guid, layerId, noteId, ruleId));
                    if (ruleId || alarmId)
                        w.Link(noteId, ruleId, alarmId);
                    ++(existing == 0 ? outcome.notesAdded : outcome.notesReplaced);
                }
                if (w.failed())
                    return false;
                advance(1);
            }
            return true;
        };
        if (options.notes && (!importNotes(content.doc.notes) || !importNotes(expanded)))
            return stopped(w.error());
        if (options.tasks && !content.doc.tasks.empty()) {
            const std::optional<int> next = w.NextTaskNumber();
            if (!next)
                return failure(db.lastError());
            int number = *next - 1;
            for (const TExchangeTask &t : content.doc.tasks) {
                if (cancelled())
                    return stopped(QString());
                const int id = w.WriteTask(t.subject, layerId, ++number, t.done, t.created);
                if (w.failed())
                    return failure(w.error());
                outcome.taskIds.push_back(id);
                ++outcome.tasksAdded;
                advance(1);
            }
        }
    }
    if (outcome.notesAdded + outcome.notesReplaced + outcome.tasksAdded == 0
        && (newLayer || outcome.notesUnreadable > 0 || outcome.leftOver)) {
        w.Rollback();
        const QString remarks = Remarks(outcome);
        outcome.layerId = newLayer ? 0 : layerId;
        return TResult::Failure(remarks.isEmpty() ? QStringLiteral("Nothing was imported: the file holds nothing to import.")
                                                  : QStringLiteral("Nothing was imported.\n\n") + remarks);
    }
    if (const TResult committed = w.Commit(); !committed)
        return failure(committed.error());
    return {};
}

} // namespace ImportJob
