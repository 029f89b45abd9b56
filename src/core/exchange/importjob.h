#pragma once

#include "core/datetime/formatsettings.h"
#include "core/db/result.h"
#include "core/exchange/csvformat.h"
#include "core/exchange/exchangedata.h"
#include "core/exchange/icalformat.h"
#include "core/exchange/icalimport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <atomic>
#include <functional>
#include <vector>

class SqliteDatabase;
class TImportBatch;

// A file chosen for import, read and checked before anything is written.
struct TImportContent
{
    enum Kind { None, Exchange, Csv, Ical };
    Kind kind = None;
    // Exchange: the file is read again, record by record, when it is
    // imported, and only while it keeps the size and time it had when Load
    // read it. Load counts the records and keeps the first few for the
    // preview (TImportLimits::maxCsvPreviewLines).
    struct ExchangeFile
    {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        qint64 xmlStart = 0; // where the document begins, after the index
        int notes = 0;       // notes to import (empty records not counted)
        int tasks = 0;
        int empty = 0; // records with no subject, no text and no date
        struct Line
        {
            TDateTime start = 0;
            QString text;
        };
        std::vector<Line> notePreview;
        QStringList taskPreview;
    } exchange;
    // Ical: what the first reading found; the import reads the file again.
    IcalImport::TScan ical;
    // Csv: the file is read again, record by record, when it is imported,
    // with the encoding and formats it was previewed with.
    QString csvFile;
    CsvFormat::TRecordReader::Encoding csvEncoding = CsvFormat::TRecordReader::Encoding::Utf8;
    TFormatSettings csvFormats;
    qsizetype csvMaxRecordChars = CsvFormat::MaxRecordChars;
    int csvRecords = 0;
    int csvLines = 0;                        // file lines after the header
    CsvFormat::LeftOver csvLeftOver;         // the record the file ends inside
    QStringList csvPreview;
    // Csv: the records as the preview read them (without their raw fields),
    // when all of them fitted TImportLimits::maxCsvKeptChars. The import
    // takes them while the file keeps the size and time it had then, and
    // reads the file again otherwise.
    std::vector<CsvFormat::Record> csvKept;
    bool csvKeptAll = false;
    // Csv: only the header was read (TImportLimits::csvReadAhead off), so
    // the records are neither counted nor previewed, and their encoding is
    // settled while they are imported.
    bool csvStreamed = false;
    qint64 csvSize = -1;
    QDateTime csvModified;

    int noteCount() const;
    int taskCount() const;
    // The preview lines: "  " date " -  " subject (the body when the subject
    // is blank), and the task subjects.
    QStringList NotePreview(const TFormatSettings &fs) const;
    QStringList TaskPreview() const;
};

// Bounds on what an import holds in memory at once.
struct TImportLimits
{
    // iCalendar files are read component by component and exchange files
    // record by record, of any size.
    // CSV files are read record by record, of any size; one record may not
    // be longer than this.
    qsizetype maxCsvRecordChars = CsvFormat::MaxRecordChars;
    qsizetype csvChunkBytes = 256 * 1024;
    // Preview lines kept for a CSV or exchange file (each of notes and
    // tasks); the rest are counted.
    int maxCsvPreviewLines = 100000;
    // Characters of subjects and descriptions (and a few dozen for each
    // record) of a CSV file kept from the preview for the import, which
    // spares it a second reading; a larger file is read again.
    qsizetype maxCsvKeptChars = 16 * 1024 * 1024;
    // The dialog reads a CSV file whole before the import (its preview, the
    // count, the encoding). A caller that shows none of it (the command
    // line) turns this off: Load then reads only the header, and the import
    // reads the file once as it writes, holding one record at a time.
    bool csvReadAhead = true;
};

struct TImportOptions
{
    enum Duplicates { DoNotImport = 0, Allow = 1, Replace = 2 };
    int targetLayerId = 0;  // an existing layer
    QString newLayerName;   // when not empty: a new layer made by the import itself
    Duplicates duplicates = DoNotImport;
    bool notes = true;
    bool tasks = true;
    // Ical: the years whose occurrences a repeating event without a rule
    // of ours brings (DefaultExpansionYears when 0), and how many of them
    // at most, each.
    int firstYear = 0;
    int lastYear = 0;
    int maxOccurrences = IcalFormat::DefaultMaxOccurrences;
    // Ical: events repeating hourly, by the minute or by the second are
    // imported too (else they are left out and named in the report).
    bool subDaily = false;
};

struct TImportOutcome
{
    int layerId = 0;
    int notesAdded = 0;
    int notesReplaced = 0;
    int notesSkipped = 0;
    int tasksAdded = 0;
    std::vector<int> taskIds;    // the tasks added
    int seriesExpanded = 0;      // Ical: repeating events written as single occurrences
    int occurrencesExpanded = 0; // the notes they became (also counted above)
    // The years they were expanded within: the last one is the last year a
    // cut series reached when every one of them was cut.
    int firstYear = 0, lastYear = 0;
    // Ical: series that had more occurrences within the years than
    // `maxOccurrences` (or more RDATE values): the first few by subject,
    // with their last start written and how many were written.
    struct TCutSeries
    {
        QString subject;
        TDateTime lastStart = 0; // 0: none was written
        int written = 0;
    };
    int maxOccurrences = 0;
    int seriesCut = 0;
    std::vector<TCutSeries> cutSeries;
    // Ical: events repeating hourly or more often that were not asked for:
    // left out, the first few named.
    int seriesRefused = 0;
    QStringList refusedSubjects;
    // Records with no subject, no text and no date: left out.
    int notesEmpty = 0;
    // CSV: records left out because a date could not be read, the file
    // line of the first of them and the lines of the first few.
    int notesUnreadable = 0;
    int firstUnreadableLine = 0;
    std::vector<int> unreadableLines;
    // CSV: the record the file ended inside, left out.
    CsvFormat::LeftOver leftOver;
    // Ical: events imported without their repeat rule, which could not be read.
    std::vector<IcalFormat::TUnreadableRule> unreadableRules;
};

namespace ImportJob {

// The kind by the name: ".csv" anywhere in it is CSV, else ".slv" is an
// exchange file, else ".ics" an iCalendar file, else none.
TImportContent::Kind KindOfFileName(const QString &fileName);

// Reads and checks the file. Fails with a message for the user when the
// file cannot be read, lacks the container marks, holds no well-formed XML,
// is an iCalendar file too large to read whole, is a CSV file without a
// "Subject" column or with an
// overlong record, or an iCalendar file libical cannot read. iCalendar
// times are turned into wall-clock times of `zone`.
TResult Load(const QString &fileName, const TFormatSettings &fs, TImportContent &content,
             const QTimeZone &zone = QTimeZone::systemTimeZone(), const TImportLimits &limits = TImportLimits());

// The years offered for expanding repeating events: last year to five years ahead.
void DefaultExpansionYears(int currentYear, int &firstYear, int &lastYear);

// The closing words on expanded events, with the ones cut short and where
// they stopped ("" when none was expanded).
QString ExpansionSummary(const TImportOutcome &outcome);
// The events imported without their unreadable repeat rules, one line
// each ("" when none).
QString UnreadableRulesReport(const TImportOutcome &outcome);
// What the user is told after an import beyond its success: expanded
// events, unreadable repeat rules and records left out ("" when none).
QString Remarks(const TImportOutcome &outcome);
// The records left out, with their file lines: those with unreadable dates
// and the one the file ended inside; empty records and events repeating
// too often that were not asked for ("" when none).
QString LeftOutReport(const TImportOutcome &outcome);
// Which lines an incomplete last record held, and why it is incomplete.
QString LeftOverText(const CsvFormat::LeftOver &leftOver);

// The layer name for importing `fileName` as a new layer, as it will be
// stored: the file's base name cut to the layer name's length, or with
// "(1)", "(2)", ... appended (the base cut further to make room) until no
// layer (in any case) has it.
QString NewLayerName(const QString &fileName, const QStringList &existingNames);

// Writes the content in one transaction: on any failure everything is
// rolled back (also a layer made for the import) and the error returned.
// An import that writes nothing fails the same way when it was to make a
// new layer (no empty layer is left behind) or when records were left out
// (unreadable dates, a record the file ends inside, empty records);
// duplicates skipped on purpose are no failure. An exchange file that
// changed since Load read it is refused.
// Runs on whatever thread owns `db`; `progress` gets the position and the
// maximum (notes plus tasks, or the CSV lines). Once `cancel` is set the
// import stops at the next record and rolls back, with CancelledText.
TResult Run(SqliteDatabase &db, const TImportContent &content, const TImportOptions &options, TImportOutcome &outcome,
            const std::function<void(int position, int maximum)> &progress = {},
            const std::atomic_bool *cancel = nullptr);

// "The import was cancelled and nothing was imported."
QString CancelledText();

// Writes one note of an exchange or iCalendar file at `times` into the
// layer, with its rule, alarm and the occurrences taken out of its series
// (linked at the end of the batch); a note whose GUID the layer has already
// is skipped, replaced or added anew as `duplicates` says (always added into
// a new layer). Counted in `outcome`; false when the batch failed.
bool WriteFileNote(TImportBatch &w, const TExchangeNote &n, const TImportedTimes &times, int layerId, bool newLayer,
                   TImportOptions::Duplicates duplicates, TImportOutcome &outcome);

} // namespace ImportJob
