#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"
#include "core/datetime/texthelpers.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <optional>
#include <vector>

// The comma-separated text of CSV files, both ways, and the note records
// they carry.
namespace CsvFormat {

// The header the writer puts first.
QStringList HeaderNames();

// Joins fields with ","; a field holding a blank, a control character, a
// comma or a double quote is quoted, its double quotes doubled.
QString JoinFields(const QStringList &fields);
// Splits one record: blanks and control characters before a field are
// skipped; a quoted field runs to its closing quote ("" stands for one);
// a bare field ends at a comma, blank or control character; a comma at the
// very end adds an empty field.
QStringList SplitFields(QStringView text);

// Lines of a file, split at CR LF, CR or LF. UTF-8; a file that is not
// valid UTF-8 is read as Latin-1.
QStringList SplitLines(const QByteArray &file);

// One note as a CSV record carries it.
struct Record
{
    QString subject;
    TDateTime start = 0;
    TDateTime end = 0;
    bool allDay = false;
    QString description;
    // Raw fields, for the preview line.
    QStringList fields;
    int line = 0;      // the file line the record starts on, from 1
    int lineCount = 1; // file lines the record used
    // False when "Start Date" or "End Date" holds no readable date: such a
    // record is reported, never stored with a made-up date.
    bool datesRead = true;
    // No subject, no description and no date: nothing to store. Such a
    // record is counted, never stored.
    bool blank = false;
};

// The date and time texts of a record. The writer uses the user's short date
// and long time formats whenever the reader below gives the same day and
// minute back; otherwise (month names, two-digit years outside their
// century, marks the time reader cannot place) it writes yyyy-mm-dd or a
// 24-hour hh:nn, which the reader takes first.
QString DateText(TDateTime day, const TFormatSettings &fs);
QString TimeText(TDateTime time, const TFormatSettings &fs);
// Nothing when the text holds no date.
std::optional<TDateTime> ReadDate(const QString &text, const TFormatSettings &fs);
// Hour and minute; 00:00 when the text holds no time.
TDateTime ReadTime(const QString &text, const TFormatSettings &fs);

// The record a file ends inside: it never got the header's number of
// fields, most often because a quote in it is never closed, which makes
// the rest of the file one field. Such a record is not taken; this says
// which lines it held (`firstLine` 0 when there is none).
struct LeftOver
{
    int firstLine = 0;
    int lastLine = 0;
    bool openQuote = false; // the file ends inside a quoted field
    explicit operator bool() const { return firstLine > 0; }
};

// The records of a file: the header's columns are found by name (a
// missing column other than "Subject" reads as empty), records spanning
// several lines are joined with CR LF as long as they have fewer fields
// than the header, and an incomplete record at the end is left out (and
// described in `leftOver`). An empty "End Date" is the start's day; a start
// or end date that cannot be read clears `datesRead`. False when the file
// has fewer than two lines or no "Subject" column.
bool ReadRecords(const QStringList &lines, const TFormatSettings &fs, std::vector<Record> &records,
                 LeftOver *leftOver = nullptr);

// Longest record (its lines joined) a reader takes, in characters: a
// description runs to a few hundred, so this bounds only hostile or broken
// files, such as a quote that is never closed.
inline constexpr qsizetype MaxRecordChars = 1 << 20;

// Counts the fields SplitFields would find, fed piece by piece, so joining
// the lines of a record costs the length of the record, not its square.
class FieldCounter
{
public:
    void feed(QStringView text);
    qsizetype count() const { return m_count + (m_state == AfterComma ? 1 : 0); }
    // Inside a quoted field that no quote has closed yet.
    bool inQuotes() const { return m_state == Quoted; }

private:
    enum State { FieldStart, AfterComma, Bare, Quoted, QuoteInQuoted, AfterField };
    void startField(QChar c);
    void step(QChar c);
    qsizetype m_count = 0;
    State m_state = FieldStart;
};

// Builds records from the lines of a file, one line at a time: the header
// finds the columns by name, then each line either completes a record or
// waits for the next one (a quoted line break).
class TRecordBuilder
{
public:
    enum class Feed { Pending, Complete, TooLong };

    TRecordBuilder(const TFormatSettings &fs, qsizetype maxRecordChars = MaxRecordChars);
    // False when the header has no "Subject" column.
    bool setHeader(QStringView line);
    // `lineNumber` counts file lines from 1 (the header).
    Feed feed(QStringView line, int lineNumber);
    // The record completed by the last feed.
    const Record &record() const { return m_record; }
    // The line the record at hand starts on.
    int firstLine() const { return m_firstLine; }
    // After TooLong: a quote opened in the record was still open.
    bool tooLongInQuotes() const { return m_tooLongInQuotes; }
    // The record still waiting for lines, when the file ends now. Blank
    // lines alone are none.
    LeftOver pending() const;

private:
    // Reads the record's fields, split into m_record.fields already.
    void build();

    qsizetype m_maxChars;
    TLocaleDateReader m_dates;
    TLocaleTimeReader m_times;
    qsizetype m_wanted = 0;
    int m_subject = -1, m_startDate = -1, m_startTime = -1, m_description = -1, m_endDate = -1, m_endTime = -1,
        m_allDay = -1;
    QString m_text; // the lines of the pending record, joined with CR LF
    int m_lines = 0;
    int m_firstLine = 0;
    bool m_tooLongInQuotes = false;
    FieldCounter m_counter;
    Record m_record;
};

// Reads the records of a CSV file from a device one by one, holding only the
// record at hand, so a file of any size is read in bounded memory.
class TRecordReader
{
public:
    enum class Encoding { Utf8, Latin1 };
    TRecordReader(QIODevice &device, Encoding encoding, const TFormatSettings &fs,
                  qsizetype maxRecordChars = MaxRecordChars, qsizetype chunkBytes = 256 * 1024);
    ~TRecordReader();
    // Reads the header: false when the file is empty or has no "Subject" column.
    bool readHeader();
    // The next complete record; false at the end (an incomplete last record
    // is left out: `leftOver`) or on a failure (`failed()`).
    bool next(Record &record);
    // At the end: the incomplete record the file ended inside, if any.
    LeftOver leftOver() const { return m_end && !failed() ? m_builder.pending() : LeftOver(); }
    // A record or line longer than the limit, or a read error; the message says where.
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    // UTF-8 only: bytes that are not UTF-8 were met (the file is Latin-1).
    bool badEncoding() const { return m_badEncoding; }
    // File lines read so far, the header included.
    int linesRead() const { return m_lineNumber; }

private:
    bool nextLine(QStringView &line);
    bool fill();

    QIODevice &m_device;
    Encoding m_encoding;
    QStringDecoder m_decoder;
    TRecordBuilder m_builder;
    qsizetype m_maxChars;
    qsizetype m_chunk;
    QByteArray m_bytes;
    QString m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_scanned = 0;
    bool m_end = false;
    bool m_badEncoding = false;
    int m_lineNumber = 0;
    QString m_error;
};

// The fields of one note: all-day notes get the times 9:00 and 9:30.
QStringList NoteFields(const QString &subject, const QString &text, TDateTime start, TDateTime end,
                       bool allDay, const TFormatSettings &fs);

} // namespace CsvFormat
