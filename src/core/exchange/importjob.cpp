#include "core/exchange/importjob.h"

#include "core/datetime/guid.h"
#include "core/db/storedrow.h"
#include "core/exchange/exchangecontainer.h"
#include "core/exchange/exchangexml.h"
#include "core/exchange/icalimport.h"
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
    switch (kind) {
    case Csv: return csvRecords;
    case Exchange: return exchange.notes;
    case Ical: return ical.notes;
    case None: break;
    }
    return 0;
}

int TImportContent::taskCount() const
{
    switch (kind) {
    case Exchange: return exchange.tasks;
    case Ical: return ical.tasks;
    case Csv:
    case None: break;
    }
    return 0;
}

namespace {

QString previewLine(const TFormatSettings &fs, TDateTime start, const QString &subject, const QString &body)
{
    const QString &text = subject.trimmed().isEmpty() ? body : subject;
    return QStringLiteral("  ") + FormatDateTime(fs.shortDateFormat, start, fs) + QStringLiteral(" -  ") + text;
}

// The count of lines a preview left out, as its last line.
void appendMore(QStringList &lines, qsizetype shown, int all)
{
    if (all > shown)
        lines.append(QStringLiteral("  ... and %1 more").arg(all - shown));
}

} // namespace

QStringList TImportContent::NotePreview(const TFormatSettings &fs) const
{
    QStringList lines;
    if (kind == Ical)
        return IcalImport::NotePreview(ical, fs);
    if (kind == Exchange) {
        for (const ExchangeFile::Line &line : exchange.notePreview)
            lines.append(previewLine(fs, line.start, line.text, QString()));
        appendMore(lines, static_cast<qsizetype>(exchange.notePreview.size()), exchange.notes);
    } else if (kind == Csv) {
        lines = csvPreview;
        appendMore(lines, csvPreview.size(), csvRecords);
    }
    return lines;
}

QStringList TImportContent::TaskPreview() const
{
    QStringList lines;
    if (kind == Ical)
        return IcalImport::TaskPreview(ical);
    if (kind == Exchange) {
        lines = exchange.taskPreview;
        appendMore(lines, exchange.taskPreview.size(), exchange.tasks);
    }
    return lines;
}

namespace {

// The ALARMS row of a file note's alarm; it shares the note's GUID text.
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

std::vector<TImportedException> importedExceptions(const TExchangeNote &n)
{
    std::vector<TImportedException> out;
    out.reserve(n.exceptions.size());
    for (const TExchangeException &e : n.exceptions)
        out.push_back({e.day, e.replacementGuid});
    return out;
}

} // namespace

namespace ImportJob {

QString CancelledText()
{
    return QStringLiteral("The import was cancelled and nothing was imported.");
}

bool WriteFileNote(TImportBatch &w, const TExchangeNote &n, const TImportedTimes &t, int layerId, bool newLayer,
                   TImportOptions::Duplicates duplicates, TImportOutcome &outcome)
{
    // The note keeps the file's GUID unless that GUID is taken already, so
    // importing the same file again finds its notes.
    const bool validGuid = n.guid.size() == ZodiacColumn::GuidLength && !QUuid::fromString(n.guid).isNull();
    QString found;
    int existing = validGuid ? w.FindNoteByGuid(n.guid, found) : 0;
    QString guid = existing == 0 && validGuid ? n.guid : NewGuidText();
    if (existing != 0 && !newLayer && duplicates != TImportOptions::Allow) {
        if (duplicates == TImportOptions::Replace)
            guid = found;
        else
            existing = -1;
    } else {
        existing = 0;
    }
    if (existing < 0) {
        ++outcome.notesSkipped;
        return !w.failed();
    }
    const int noteId = w.WriteNote(existing, guid, n.subject, n.body, layerId, t.allDay, t.start, t.end);
    int ruleId = 0, alarmId = 0;
    if (n.rule)
        ruleId = w.WriteRule(noteId, *n.rule);
    // A note and its alarm share one GUID text.
    if (n.alarm)
        alarmId = w.WriteAlarm(importedAlarm(n, guid, layerId, noteId, ruleId));
    if (ruleId || alarmId)
        w.Link(noteId, ruleId, alarmId);
    // A series' occurrences taken out are written at the end, when every
    // note that replaces one is in.
    w.NoteOfFile(n.guid, noteId);
    if (ruleId && !n.exceptions.empty())
        w.QueueExceptions(ruleId, importedExceptions(n));
    ++(existing == 0 ? outcome.notesAdded : outcome.notesReplaced);
    return !w.failed();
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
        // An empty record is counted when it is imported; it is no line to preview.
        if (!r.blank)
            ++content.csvRecords;
        if (!r.blank && content.csvPreview.size() < limits.maxCsvPreviewLines) {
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

TResult loadCsv(const QString &fileName, const TFormatSettings &fs, const TImportLimits &limits,
                TImportContent &content)
{
    if (!limits.csvReadAhead)
        return readCsvHeader(fileName, fs, limits, content);
    // Read as UTF-8 unless bytes of another encoding turn up: then the
    // whole file is Latin-1.
    bool badEncoding = false;
    TResult read = readCsv(fileName, TRecordReader::Encoding::Utf8, fs, limits, content, badEncoding);
    if (read && badEncoding)
        read = readCsv(fileName, TRecordReader::Encoding::Latin1, fs, limits, content, badEncoding);
    return read;
}

// An exchange record that holds nothing: no subject, no text and no date.
bool isEmptyNote(const TExchangeNote &note)
{
    return note.subject.trimmed().isEmpty() && note.body.trimmed().isEmpty() && note.start == 0 && note.end == 0;
}

// The exchange file opened at its document, for reading record by record.
TResult openExchange(const QString &fileName, QFile &file, qint64 &xmlStart)
{
    if (!file.open(QIODevice::ReadOnly))
        return TResult::Failure(QStringLiteral("The file %1 cannot be read: %2").arg(fileName, file.errorString()));
    const std::optional<qint64> start = ExchangeContainer::FindXml(file);
    if (!start || !file.seek(*start))
        return TResult::Failure(
            QStringLiteral("The file %1 is not an exchange file or is damaged: its marks are missing.").arg(fileName));
    xmlStart = *start;
    return {};
}

// One pass over the whole document: checked, its records counted and the
// first few kept for the preview. Nothing else stays in memory.
TResult loadExchange(const QString &fileName, const TImportLimits &limits, TImportContent &content)
{
    TImportContent::ExchangeFile &x = content.exchange;
    // Taken before reading: a change while it reads shows at the import.
    const QFileInfo info(fileName);
    x.path = fileName;
    x.size = info.size();
    x.modified = info.lastModified();
    QFile file(fileName);
    if (const TResult opened = openExchange(fileName, file, x.xmlStart); !opened)
        return opened;
    ExchangeXml::TReader reader(&file);
    const size_t maxLines = static_cast<size_t>(std::max(limits.maxCsvPreviewLines, 0));
    for (;;) {
        switch (reader.next()) {
        case ExchangeXml::TReader::Item::Note: {
            const TExchangeNote &n = reader.note();
            if (isEmptyNote(n)) {
                ++x.empty;
                break;
            }
            ++x.notes;
            if (x.notePreview.size() < maxLines)
                x.notePreview.push_back({n.start, n.subject.trimmed().isEmpty() ? n.body : n.subject});
            break;
        }
        case ExchangeXml::TReader::Item::Task:
            ++x.tasks;
            if (static_cast<size_t>(x.taskPreview.size()) < maxLines)
                x.taskPreview.append(reader.task().subject);
            break;
        case ExchangeXml::TReader::Item::End: return {};
        case ExchangeXml::TReader::Item::Failed:
            return TResult::Failure(QStringLiteral("The file %1 is damaged: %2").arg(fileName, reader.error()));
        }
    }
}

TResult loadIcal(const QString &fileName, const QTimeZone &zone, TImportContent &content)
{
    return IcalImport::Load(fileName, zone, content.ical);
}

} // namespace

TResult Load(const QString &fileName, const TFormatSettings &fs, TImportContent &content, const QTimeZone &zone,
             const TImportLimits &limits)
{
    content = {};
    const TImportContent::Kind kind = KindOfFileName(fileName);
    TResult read;
    switch (kind) {
    case TImportContent::None:
        return TResult::Failure(
            QStringLiteral("%1 is neither an exchange file (.slv), a CSV file (.csv) nor an iCalendar file (.ics).")
                .arg(fileName));
    case TImportContent::Csv: read = loadCsv(fileName, fs, limits, content); break;
    case TImportContent::Exchange: read = loadExchange(fileName, limits, content); break;
    case TImportContent::Ical: read = loadIcal(fileName, zone, content); break;
    }
    if (!read) {
        content = {};
        return read;
    }
    content.kind = kind;
    return {};
}

void DefaultExpansionYears(int currentYear, int &firstYear, int &lastYear)
{
    firstYear = currentYear - 1;
    lastYear = currentYear + 5;
}

namespace {

// "a, b and c", with "N more" for the `count` beyond the items.
QString joinedList(QStringList items, int count)
{
    if (count > items.size())
        items.append(QStringLiteral("%1 more").arg(count - items.size()));
    if (items.size() < 2)
        return items.join(QString());
    const QString last = items.takeLast();
    return items.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString ExpansionSummary(const TImportOutcome &outcome)
{
    if (outcome.seriesExpanded == 0)
        return {};
    QString text =
        QStringLiteral(
            "%1 repeating events had no matching repeat rule and were imported as %2 single notes (%3 to %4).")
            .arg(outcome.seriesExpanded)
            .arg(outcome.occurrencesExpanded)
            .arg(outcome.firstYear)
            .arg(outcome.lastYear);
    if (outcome.seriesCut == 0)
        return text;
    QStringList cut;
    for (const TImportOutcome::TCutSeries &c : outcome.cutSeries) {
        const QString where = c.lastStart == 0
                                  ? QStringLiteral("none within the years")
                                  : QStringLiteral("%1 notes, the last on %2")
                                        .arg(QString::number(c.written),
                                             ToQDateTime(c.lastStart).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        cut.append(QStringLiteral("%1 (%2)").arg(quoted(c.subject), where));
    }
    const QString list = joinedList(cut, outcome.seriesCut);
    const QString limit = QString::number(outcome.maxOccurrences);
    text += outcome.seriesCut == 1 ? QStringLiteral("\nOne of them was cut at %1 occurrences: %2.").arg(limit, list)
                                   : QStringLiteral("\n%1 of them were cut at %2 occurrences: %3.")
                                         .arg(QString::number(outcome.seriesCut), limit, list);
    return text;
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
    if (outcome.notesEmpty == 1)
        parts.append(QStringLiteral("1 empty record (no subject, no text and no date) was skipped."));
    else if (outcome.notesEmpty > 1)
        parts.append(
            QStringLiteral("%1 empty records (no subject, no text and no date) were skipped.").arg(outcome.notesEmpty));
    if (outcome.seriesRefused > 0) {
        QStringList names;
        for (const QString &name : outcome.refusedSubjects)
            names.append(quoted(name));
        const QString list = joinedList(names, outcome.seriesRefused);
        parts.append(outcome.seriesRefused == 1
                         ? QStringLiteral("1 event repeating hourly or more often was not imported: %1.").arg(list)
                         : QStringLiteral("%1 events repeating hourly or more often were not imported: %2.")
                               .arg(QString::number(outcome.seriesRefused), list));
    }
    return parts.join(QLatin1Char('\n'));
}

QString UnreadableRulesReport(const TImportOutcome &outcome)
{
    QStringList lines;
    for (const IcalFormat::TUnreadableRule &r : outcome.unreadableRules)
        lines.append(QStringLiteral("The repeat rule of \"%1\" cannot be read, so it was imported once: %2")
                         .arg(r.subject, r.rule));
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


// What every kind's import shares: the batch, the layer written into, the
// progress and the cancel.
struct RunState
{
    RunState(SqliteDatabase &db, TImportBatch &w, const TImportContent &content, const TImportOptions &options,
             TImportOutcome &outcome, const std::function<void(int, int)> &progress, const std::atomic_bool *cancel)
        : db(db), w(w), content(content), options(options), outcome(outcome), progress(progress), cancel(cancel)
    {}

    SqliteDatabase &db;
    TImportBatch &w;
    const TImportContent &content;
    const TImportOptions &options;
    TImportOutcome &outcome;
    const std::function<void(int, int)> &progress;
    const std::atomic_bool *cancel;
    int layerId = 0;
    bool newLayer = false;
    int position = 0;
    int maximum = 0;
    std::optional<int> nextTaskNumber; // after the last task written; asked for at the first

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
    // Why the import stopped: the user's cancel, or the failure `reason`.
    TResult stopped(const QString &reason) const
    {
        return cancelled() ? TResult::Failure(CancelledText()) : failure(reason);
    }
    void start(int max)
    {
        maximum = max;
        if (progress)
            progress(0, maximum);
    }
    void advance(int by)
    {
        position += by;
        if (progress)
            progress(position, maximum);
    }
};

// One note of an exchange file, with the times as they were written.
bool writeNote(RunState &st, const TExchangeNote &n)
{
    return WriteFileNote(st.w, n, ImportNoteTimes(n.start, n.end, n.allDay), st.layerId, st.newLayer,
                         st.options.duplicates, st.outcome);
}

// One task after every existing one (and every one written before it).
TResult writeTask(RunState &st, const TExchangeTask &t)
{
    if (!st.nextTaskNumber) {
        st.nextTaskNumber = st.w.NextTaskNumber();
        if (!st.nextTaskNumber)
            return failure(st.db.lastError());
    }
    const int id = st.w.WriteTask(t.subject, st.layerId, (*st.nextTaskNumber)++, t.done, t.created);
    if (st.w.failed())
        return failure(st.w.error());
    st.outcome.taskIds.push_back(id);
    ++st.outcome.tasksAdded;
    return {};
}

TResult runCsv(RunState &st)
{
    const TImportContent &content = st.content;
    const TImportOptions &options = st.options;
    TImportOutcome &outcome = st.outcome;
    TImportBatch &w = st.w;
    st.start(content.csvLines);
    if (!options.notes)
        return {};
    // With nothing to look up, notes are inserted several to a statement.
    const bool lookups = !st.newLayer && options.duplicates != TImportOptions::Allow;
    GuidSupply guids(content.csvStreamed ? 0 : content.csvRecords);
    TLayerNoteKeys keys(st.db, st.layerId);
    QString lookupError;
    auto importRecord = [&](const CsvFormat::Record &r) {
        if (st.cancelled())
            return false;
        if (r.blank) {
            ++outcome.notesEmpty;
            st.advance(r.lineCount);
            return true;
        }
        if (!r.datesRead) {
            if (outcome.notesUnreadable++ == 0)
                outcome.firstUnreadableLine = r.line;
            if (outcome.unreadableLines.size() < MaxReportedLines)
                outcome.unreadableLines.push_back(r.line);
            st.advance(r.lineCount);
            return true;
        }
        if (!lookups) {
            w.QueuePlainNote(guids.next(), r.subject, r.description, st.layerId, r.allDay, r.start, r.end);
            ++outcome.notesAdded;
            st.advance(r.lineCount);
            return !w.failed();
        }
        // The texts as stored, which the lookup compares.
        const QString subject = StoredRow::StoredSubject(r.subject);
        const QString text = StoredRow::CutToColumnLength(r.description, ZodiacColumn::TextLength);
        QString guid = guids.next();
        const int existing = keys.Find(r.subject.isEmpty() ? TLayerNoteKeys::Text : TLayerNoteKeys::Subject,
                                       r.subject.isEmpty() ? text : subject, guid);
        if (existing < 0) {
            lookupError = st.db.lastError();
            return false;
        }
        if (existing > 0 && options.duplicates != TImportOptions::Replace) {
            ++outcome.notesSkipped;
            keys.Pair(existing);
        } else {
            const int id = w.WriteNote(existing, guid, r.subject, r.description, st.layerId, r.allDay, r.start, r.end);
            keys.Pair(id);
            ++(existing == 0 ? outcome.notesAdded : outcome.notesReplaced);
        }
        if (w.failed())
            return false;
        st.advance(r.lineCount);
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
            return failure(reader.failed()
                               ? reader.error()
                               : QStringLiteral("the file %1 has no \"Subject\" column.").arg(content.csvFile));
        const bool mayStartOver = content.csvStreamed && encoding == TRecordReader::Encoding::Utf8;
        CsvFormat::Record r;
        while (reader.next(r)) {
            if (mayStartOver && reader.badEncoding()) {
                startOver = true;
                return {};
            }
            if (!importRecord(r))
                return st.stopped(lookupError.isEmpty() ? w.error() : lookupError);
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
                return st.stopped(lookupError.isEmpty() ? w.error() : lookupError);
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
            outcome.notesUnreadable = outcome.firstUnreadableLine = outcome.notesEmpty = 0;
            outcome.unreadableLines.clear();
            outcome.leftOver = {};
            st.position = 0;
            if (const TResult read = importFile(TRecordReader::Encoding::Latin1, startOver); !read)
                return read;
        }
        if (const TResult done = w.KeepSinceMark(); !done)
            return failure(done.error());
    }
    w.FlushPlainNotes();
    if (w.failed())
        return failure(w.error());
    return {};
}

// The exchange file read a second time, record by record, each written as
// it is read: memory holds one record whatever the size of the file.
TResult runExchange(RunState &st)
{
    const TImportContent::ExchangeFile &x = st.content.exchange;
    const QFileInfo info(x.path);
    if (!info.exists() || info.size() != x.size || info.lastModified() != x.modified)
        return failure(
            QStringLiteral("the file %1 was changed after it was read. Open it again to import it.").arg(x.path));
    QFile file(x.path);
    qint64 xmlStart = 0;
    if (const TResult opened = openExchange(x.path, file, xmlStart); !opened)
        return failure(opened.error());
    st.start((st.options.notes ? x.notes : 0) + (st.options.tasks ? x.tasks : 0));
    ExchangeXml::TReader reader(&file);
    for (;;) {
        if (st.cancelled())
            return st.stopped(QString());
        switch (reader.next()) {
        case ExchangeXml::TReader::Item::Note:
            if (!st.options.notes)
                break;
            if (isEmptyNote(reader.note())) {
                ++st.outcome.notesEmpty;
                break;
            }
            if (!writeNote(st, reader.note()))
                return st.stopped(st.w.error());
            st.advance(1);
            break;
        case ExchangeXml::TReader::Item::Task:
            if (!st.options.tasks)
                break;
            if (const TResult written = writeTask(st, reader.task()); !written)
                return written;
            st.advance(1);
            break;
        case ExchangeXml::TReader::Item::End: return {};
        case ExchangeXml::TReader::Item::Failed:
            return failure(QStringLiteral("the file %1 is damaged: %2").arg(x.path, reader.error()));
        }
    }
}

TResult runIcal(RunState &st)
{
    return IcalImport::Run(st.w, st.db, st.layerId, st.newLayer, st.content.ical, st.options, st.outcome, st.progress,
                           st.cancel);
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

    RunState st(db, w, content, options, outcome, progress, cancel);
    st.newLayer = !options.newLayerName.isEmpty();
    st.layerId = options.targetLayerId;
    if (st.newLayer) {
        st.layerId = w.AddLayer(options.newLayerName);
        if (st.layerId == 0)
            return failure(w.error());
    } else {
        const std::optional<bool> exists = w.LayerExists(st.layerId);
        if (!exists || !*exists)
            return failure(QStringLiteral("the target layer does not exist."));
    }
    outcome.layerId = st.layerId;

    TResult written;
    switch (content.kind) {
    case TImportContent::Csv: written = runCsv(st); break;
    case TImportContent::Exchange: written = runExchange(st); break;
    case TImportContent::Ical: written = runIcal(st); break;
    case TImportContent::None: st.start(0); break;
    }
    if (!written)
        return written;
    if (outcome.notesAdded + outcome.notesReplaced + outcome.tasksAdded == 0
        && (st.newLayer || outcome.notesUnreadable > 0 || outcome.leftOver || outcome.seriesRefused > 0
            || outcome.notesEmpty > 0)) {
        w.Rollback();
        const QString remarks = Remarks(outcome);
        outcome.layerId = st.newLayer ? 0 : st.layerId;
        return TResult::Failure(remarks.isEmpty() ? QStringLiteral("Nothing was imported: the file holds nothing to import.")
                                                  : QStringLiteral("Nothing was imported.\n\n") + remarks);
    }
    if (const TResult committed = w.Commit(); !committed)
        return failure(committed.error());
    return {};
}

} // namespace ImportJob
