/*
 * Reads and writes notes as comma-separated text. On the writing side, NoteFields builds a note's
 * date and time texts with DateText and TimeText, which keep the user's formats only when the
 * readers here give the same day and minute back, and JoinFields quotes the fields. On the reading
 * side, TRecordReader decodes the device chunk by chunk into one buffer and cuts it into lines,
 * and ReadRecords works the same way over lines already split by SplitLines. Both hand each line
 * to TRecordBuilder, which joins lines until FieldCounter reaches the header's field count, splits
 * them with splitFieldsInto and turns the fields into a Record. setHeader has to come first,
 * because the header's field count is what feed waits for.
 */
#include "core/exchange/csvformat.h"

#include "core/datetime/texthelpers.h"

#include <QStringDecoder>
#include <cstring>
#include <limits>

namespace CsvFormat {

namespace {
// SplitFields into a list that keeps its room from record to record.
void splitFieldsInto(QStringView text, QStringList &out);
} // namespace

// The state carries over from call to call, so a record can be fed in pieces, such as its lines
// and the CR LF between them.
void FieldCounter::feed(QStringView text)
{
    for (const QChar c : text)
        step(c);
}

// `c` is the first non-blank character of a field. A comma here closes an empty field; for "a,,b"
// the second comma counts the empty middle field, and the total comes to 3.
void FieldCounter::startField(QChar c)
{
    if (c == QLatin1Char(',')) {
        ++m_count; // an empty bare field
        m_state = AfterComma;
    } else {
        ++m_count;
        m_state = c == QLatin1Char('"') ? Quoted : Bare;
    }
}

void FieldCounter::step(QChar c)
{
    // NUL is left out of the blanks, as isBlank leaves it out.
    const bool blank = c.unicode() >= 1 && c.unicode() <= ' ';
    switch (m_state) {
    case FieldStart:
    case AfterComma:
        // A blank after a comma takes back the empty field that the comma would add. This matches
        // splitFieldsInto, which adds that field only when the comma is the last character: "a, "
        // has one field.
        if (blank)
            m_state = FieldStart;
        else
            startField(c);
        break;
    case Bare:
        if (c == QLatin1Char(','))
            m_state = AfterComma;
        else if (c.unicode() == 0)
            ++m_count; // ends the field and, being no blank, starts the next
        else if (c.unicode() <= ' ')
            m_state = AfterField;
        break;
    // A quote can only close a quoted field, or begin a doubled quote.
    case Quoted:
        if (c == QLatin1Char('"'))
            m_state = QuoteInQuoted;
        break;
    case QuoteInQuoted:
        // A doubled quote stands for itself, so the field stays open.
        if (c == QLatin1Char('"')) {
            m_state = Quoted;
            break;
        }
        // Any other character after the closing quote is taken as coming after a finished field.
        m_state = AfterField;
        [[fallthrough]];
    case AfterField:
        if (blank)
            break;
        // A character that is neither blank nor comma starts a new field without a comma, as
        // splitFieldsInto does: `"a"b` counts as two fields.
        if (c == QLatin1Char(','))
            m_state = AfterComma;
        else
            startField(c);
        break;
    }
}

namespace {
// Blanks and control characters force quotes because a bare field ends at them when it is read
// back.
bool needsQuotes(const QString &field)
{
    for (const QChar c : field) {
        if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"'))
            return true;
    }
    return false;
}

bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; }

// A run of exactly `count` digits at `from`.
bool readDigits(QStringView text, qsizetype from, qsizetype count, int &value)
{
    // Callers check the length of the text before this runs, so `from + count` stays inside it.
    value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// yyyy-mm-dd, the form the writer falls back to.
std::optional<TDateTime> readIsoDate(QStringView text)
{
    int y = 0, m = 0, d = 0;
    TDateTime day = 0;
    // The length and dash checks come first, so readDigits only reads indexes that exist; a false
    // answer from TryEncodeDate makes it no date.
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-' && readDigits(text, 0, 4, y)
        && readDigits(text, 5, 2, m) && readDigits(text, 8, 2, d) && TryEncodeDate(y, m, d, day))
        return day;
    return std::nullopt;
}

// hh:nn on a 24-hour clock, the time form the writer falls back to.
std::optional<TDateTime> readClockTime(QStringView text)
{
    int h = 0, m = 0;
    TDateTime time = 0;
    if (text.size() == 5 && text[2] == u':' && readDigits(text, 0, 2, h) && readDigits(text, 3, 2, m)
        && TryEncodeTime(h, m, 0, 0, time))
        return time;
    return std::nullopt;
}

QString twoDigits(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }
} // namespace

namespace {
std::optional<TDateTime> readDate(QStringView text, const TLocaleDateReader &reader)
{
    const QStringView trimmed = text.trimmed();
    // The ISO form is tried first, so the writer's fallback text never reaches the locale reader.
    if (const auto iso = readIsoDate(trimmed))
        return iso;
    // The locale reader answers 0 for "no date"; 30 December 1899 itself is
    // written as yyyy-mm-dd, so nothing is lost.
    const TDateTime day = reader.read(trimmed);
    if (day == 0)
        return std::nullopt;
    return day;
}

TDateTime readTime(QStringView text, const TLocaleTimeReader &reader)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0; // no time given, not noon by an absent PM mark
    if (const auto clock = readClockTime(trimmed))
        return *clock;
    const TDateTime t = reader.read(trimmed);
    // A value outside one day, [0, 1), counts as no time.
    if (t < 0 || t >= 1.0)
        return 0;
    int h = 0, m = 0, s = 0, ms = 0;
    // Seconds and milliseconds are dropped, so 10:15:42 reads as 10:15.
    DecodeTime(t, h, m, s, ms);
    return EncodeTime(h, m);
}
} // namespace

std::optional<TDateTime> ReadDate(const QString &text, const TFormatSettings &fs)
{
    return readDate(text, TLocaleDateReader(fs));
}

TDateTime ReadTime(const QString &text, const TFormatSettings &fs)
{
    return readTime(text, TLocaleTimeReader(fs));
}

QString DateText(TDateTime day, const TFormatSettings &fs)
{
    // DateOf drops the time of day, so a note's start compares equal to the day that is read back.
    const TDateTime date = DateOf(day);
    const QString text = FormatDateTime(fs.shortDateFormat, date, fs);
    if (ReadDate(text, fs) == date)
        return text;
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    // The year is padded to four digits so that readIsoDate's ten-character check holds for years
    // below 1000.
    return QString::number(y).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + twoDigits(m)
        + QLatin1Char('-') + twoDigits(d);
}

QString TimeText(TDateTime time, const TFormatSettings &fs)
{
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(time, h, m, s, ms);
    const QString text = FormatDateTime(fs.longTimeFormat, TimeOf(time), fs);
    // Only hour and minute are compared, because ReadTime drops the rest.
    if (ReadTime(text, fs) == EncodeTime(h, m))
        return text;
    return twoDigits(h) + QLatin1Char(':') + twoDigits(m);
}

QStringList HeaderNames()
{
    // The order must match the fields NoteFields returns.
    return {QStringLiteral("Subject"),  QStringLiteral("Start Date"), QStringLiteral("Start Time"),
            QStringLiteral("Description"), QStringLiteral("End Date"), QStringLiteral("End Time"),
            QStringLiteral("All day event")};
}

QString JoinFields(const QStringList &fields)
{
    QString out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        const QString &f = fields[i];
        if (needsQuotes(f)) {
            out += QLatin1Char('"');
            out += QString(f).replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out += QLatin1Char('"');
        } else {
            out += f;
        }
    }
    return out;
}

QStringList SplitFields(QStringView text)
{
    QStringList out;
    splitFieldsInto(text, out);
    return out;
}

namespace {
void splitFieldsInto(QStringView text, QStringList &out)
{
    // Clearing rather than replacing the list keeps its room for the next record.
    out.clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Blanks before the first field are skipped.
    while (i < n && isBlank(text[i]))
        ++i;
    while (i < n) {
        QString field;
        if (text[i] == QLatin1Char('"')) {
            // Copied a run at a time: up to the closing quote, or to each
            // doubled one, which stands for itself.
            // A field without doubled quotes is made at its exact size.
            auto take = [&field](QStringView part) {
                if (field.isEmpty())
                    field = part.toString();
                else
                    field += part;
            };
            // The field starts after the opening quote.
            qsizetype from = ++i;
            for (;;) {
                const qsizetype quote = text.indexOf(u'"', from);
                // With no closing quote, the rest of the text is the field.
                if (quote < 0) {
                    take(text.sliced(from));
                    i = n;
                    break;
                }
                // A doubled quote keeps its first quote, because the slice ends after it, and
                // skips the second: `"a""b"` gives a"b.
                if (quote + 1 < n && text[quote + 1] == QLatin1Char('"')) {
                    take(text.sliced(from, quote + 1 - from));
                    from = quote + 2;
                    continue;
                }
                take(text.sliced(from, quote - from));
                i = quote + 1;
                break;
            }
        } else {
            // The first character belongs to the field even when it is a
            // NUL, which is not skipped as a blank (as FieldCounter counts
            // it); otherwise nothing would move past it.
            const qsizetype from = i;
            // A comma right here leaves the field empty: ",x" gives an empty first field, then x.
            if (text[i] != QLatin1Char(','))
                ++i;
            // A bare field ends at a blank, a control character or a comma.
            while (i < n && text[i].unicode() > ' ' && text[i] != QLatin1Char(','))
                ++i;
            field = text.sliced(from, i - from).toString();
        }
        out.append(std::move(field));
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == QLatin1Char(',')) {
            // Only a comma that is the text's last character adds an empty field; blanks after a
            // comma add none.
            if (i + 1 == n)
                out.append(QString());
            do
                ++i;
            while (i < n && isBlank(text[i]));
        }
    }
}
} // namespace

QStringList SplitLines(const QByteArray &file)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // One decoding error makes the whole file be read again as Latin-1.
    QString text = utf8(file);
    if (utf8.hasError())
        text = QString::fromLatin1(file);
    QStringList lines;
    qsizetype from = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(from, i - from));
        // CR LF counts as one break, so Windows files give no empty lines between records.
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    // A break at the very end of the file adds no empty last line; empty lines in the middle are
    // kept.
    if (from < n)
        lines.append(text.mid(from));
    return lines;
}

TRecordBuilder::TRecordBuilder(const TFormatSettings &fs, qsizetype maxRecordChars)
    : m_maxChars(maxRecordChars), m_dates(fs), m_times(fs)
{
}

bool TRecordBuilder::setHeader(QStringView line)
{
    const QStringList header = SplitFields(line);
    auto column = [&](const char *name) {
        // Names match without regard to case, and the first of two equal names wins.
        for (qsizetype i = 0; i < header.size(); ++i) {
            if (header[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        return -1;
    };
    m_subject = column("Subject");
    m_startDate = column("Start Date");
    m_startTime = column("Start Time");
    m_description = column("Description");
    m_endDate = column("End Date");
    m_endTime = column("End Time");
    m_allDay = column("All day event");
    // Every record waits for this many fields, so a header of 7 columns makes a record of 6 fields
    // wait for the next line.
    m_wanted = header.size();
    return m_subject >= 0;
}

LeftOver TRecordBuilder::pending() const
{
    // A record of blank lines only counts no fields, so it is not reported.
    if (m_lines == 0 || m_counter.count() == 0)
        return {};
    return {m_firstLine, m_firstLine + m_lines - 1, m_counter.inQuotes()};
}

TRecordBuilder::Feed TRecordBuilder::feed(QStringView line, int lineNumber)
{
    if (m_lines == 0) {
        m_firstLine = lineNumber;
        m_tooLongInQuotes = false;
        // This limit covers the first line; later lines are checked in the joined text below.
        if (line.size() > m_maxChars)
            return Feed::TooLong;
        // Nearly every record is one line: split it where it lies, and only
        // a record that wants more fields is copied to be joined.
        m_record.fields.clear();
        m_record.fields.reserve(m_wanted);
        splitFieldsInto(line, m_record.fields);
        // Extra fields are allowed; only fewer make the record wait.
        if (m_record.fields.size() >= m_wanted) {
            m_lines = 1;
            build();
            return Feed::Complete;
        }
        // The counter is used only once a record spans lines, and then it counts the whole record.
        m_counter = {};
        m_counter.feed(line);
        m_text = line.toString();
        m_lines = 1;
        return Feed::Pending;
    }
    // The line break is fed to the counter as well, so the count matches a split of the joined
    // text.
    m_counter.feed(u"\r\n");
    m_text += QStringLiteral("\r\n");
    // Checked before appending, so m_text never grows past the limit; resetting m_lines makes the
    // next feed start a new record.
    if (m_text.size() + line.size() > m_maxChars) {
        m_lines = 0;
        m_tooLongInQuotes = m_counter.inQuotes();
        return Feed::TooLong;
    }
    m_counter.feed(line);
    m_text += line;
    ++m_lines;
    if (m_counter.count() < m_wanted)
        return Feed::Pending;
    // The joined text is split only once the count is reached, which keeps joining linear.
    splitFieldsInto(m_text, m_record.fields);
    build();
    return Feed::Complete;
}

void TRecordBuilder::build()
{
    Record &r = m_record;
    const qsizetype count = r.fields.size();
    // A column the header lacks, or that this record is too short for, reads as empty.
    auto field = [&](int col) { return col >= 0 && col < count ? QStringView(r.fields[col]) : QStringView(); };
    // The index is not checked against -1; this relies on setHeader having found "Subject".
    r.subject = m_subject < count ? r.fields[m_subject] : QString();
    r.description = m_description >= 0 && m_description < count ? r.fields[m_description] : QString();
    const QStringView endText = field(m_endDate);
    const std::optional<TDateTime> startDay = readDate(field(m_startDate), m_dates);
    // An empty end date takes the start's day.
    const std::optional<TDateTime> endDay = endText.trimmed().isEmpty() ? startDay : readDate(endText, m_dates);
    r.datesRead = startDay && endDay;
    r.blank = r.subject.trimmed().isEmpty() && r.description.trimmed().isEmpty()
              && field(m_startDate).trimmed().isEmpty() && endText.trimmed().isEmpty();
    // value_or(0) still builds a record whose dates failed; datesRead marks it.
    r.start = CombineDateTime(startDay.value_or(0), readTime(field(m_startTime), m_times));
    r.end = CombineDateTime(endDay.value_or(0), readTime(field(m_endTime), m_times));
    // A file without end times would otherwise end its notes at midnight,
    // before they start.
    if (field(m_endTime).trimmed().isEmpty() && LinearDays(r.end) < LinearDays(r.start))
        r.end = r.start;
    // Only "true", in any case, makes a note all-day.
    r.allDay = field(m_allDay).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    r.line = m_firstLine;
    r.lineCount = m_lines;
    // Zero lines marks no record as pending for the next feed.
    m_lines = 0;
}

bool ReadRecords(const QStringList &lines, const TFormatSettings &fs, std::vector<Record> &records, LeftOver *leftOver)
{
    records.clear();
    if (leftOver)
        *leftOver = {};
    if (lines.size() < 2)
        return false;
    // With no limit, feed never answers TooLong here.
    TRecordBuilder builder(fs, std::numeric_limits<qsizetype>::max());
    if (!builder.setHeader(lines.front()))
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Line numbers count from 1 at the header, so list index i is file line i + 1.
        if (builder.feed(lines[i], static_cast<int>(i + 1)) == TRecordBuilder::Feed::Complete)
            records.push_back(builder.record());
    }
    if (leftOver)
        *leftOver = builder.pending();
    return true;
}

TRecordReader::TRecordReader(QIODevice &device, Encoding encoding, const TFormatSettings &fs,
                             qsizetype maxRecordChars, qsizetype chunkBytes)
    : m_device(device), m_encoding(encoding), m_decoder(QStringDecoder::Utf8), m_builder(fs, maxRecordChars),
      m_maxChars(maxRecordChars), m_chunk(std::max<qsizetype>(chunkBytes, 1))
{
}

TRecordReader::~TRecordReader() = default;

bool TRecordReader::fill()
{
    // m_end is set both at the end of the file and on a read error, and stops further reads.
    if (m_end)
        return false;
    // Keep only the unread part before appending more, moved to the front
    // of the same memory.
    if (m_pos > 0) {
        const qsizetype rest = m_buffer.size() - m_pos;
        QChar *data = m_buffer.data();
        std::memmove(data, data + m_pos, static_cast<size_t>(rest) * sizeof(QChar));
        m_buffer.resize(rest);
        // m_scanned counts from the buffer's start, so it moves back with the data.
        m_scanned -= m_pos;
        m_pos = 0;
    }
    m_bytes.resize(m_chunk);
    const qint64 got = m_device.read(m_bytes.data(), m_chunk);
    if (got < 0) {
        m_error = QStringLiteral("the file cannot be read: %1").arg(m_device.errorString());
        m_end = true;
        return false;
    }
    if (got == 0) {
        m_end = true;
        return false;
    }
    const QByteArrayView bytes(m_bytes.constData(), got);
    if (m_encoding == Encoding::Latin1) {
        // In Latin-1 each byte is one character.
        m_buffer += QLatin1StringView(bytes);
    } else {
        // Decoded into the buffer itself: a new string per chunk would be
        // fresh memory from the system each time.
        const qsizetype old = m_buffer.size();
        // The same decoder keeps a multi-byte sequence split across chunks and finishes it with
        // the next chunk.
        m_buffer.resize(old + m_decoder.requiredSpace(bytes.size()));
        const QChar *end = m_decoder.appendToBuffer(m_buffer.data() + old, bytes);
        m_buffer.resize(end - m_buffer.constData());
        // The error is only noted; decoding goes on.
        if (m_decoder.hasError())
            m_badEncoding = true;
    }
    return true;
}

bool TRecordReader::nextLine(QStringView &line)
{
    // `line` points into m_buffer and holds only until the next fill moves or grows it; the
    // builder copies what it keeps.
    for (;;) {
        const qsizetype n = m_buffer.size();
        const QChar *data = m_buffer.constData();
        // Scanning resumes where the last search stopped, so each character is looked at once.
        qsizetype i = m_scanned;
        while (i < n && data[i] != u'\r' && data[i] != u'\n')
            ++i;
        m_scanned = i;
        // A CR at the very end may be the first half of CR LF.
        const bool found = i < n && !(data[i] == u'\r' && i + 1 == n && !m_end);
        // At the end of the file, a last line without a break is still returned.
        if (found || (m_end && m_pos < n)) {
            line = QStringView(data + m_pos, i - m_pos);
            qsizetype next = i;
            if (i < n) {
                ++next;
                if (data[i] == u'\r' && next < n && data[next] == u'\n')
                    ++next;
            }
            m_pos = m_scanned = next;
            ++m_lineNumber;
            return true;
        }
        if (m_end)
            return false;
        // A line with no break in sight within the limit stops the read.
        if (n - m_pos > m_maxChars) {
            m_error = QStringLiteral("line %1 is longer than %2 characters.").arg(m_lineNumber + 1).arg(m_maxChars);
            return false;
        }
        fill();
        if (failed())
            return false;
    }
}

bool TRecordReader::readHeader()
{
    QStringView line;
    return nextLine(line) && m_builder.setHeader(line);
}

bool TRecordReader::next(Record &record)
{
    QStringView line;
    while (nextLine(line)) {
        // The builder gets the file line number, so a record's firstLine is where its first line
        // was.
        switch (m_builder.feed(line, m_lineNumber)) {
        case TRecordBuilder::Feed::Pending:
            break;
        case TRecordBuilder::Feed::Complete:
            record = m_builder.record();
            return true;
        case TRecordBuilder::Feed::TooLong:
            // The message uses the record's first line, not the line that went past the limit.
            m_error = QStringLiteral("the record that starts on line %1 is longer than %2 characters%3")
                          .arg(m_builder.firstLine())
                          .arg(m_maxChars)
                          .arg(m_builder.tooLongInQuotes()
                                   ? QStringLiteral(": a quote opened in it is not closed within them.")
                                   : QStringLiteral("."));
            return false;
        }
    }
    return false;
}

QStringList NoteFields(const QString &subject, const QString &text, TDateTime start, TDateTime end, bool allDay,
                       const TFormatSettings &fs)
{
    // All-day notes leave their own times out.
    const TDateTime startTime = allDay ? EncodeTime(9, 0) : TimeOf(start);
    const TDateTime endTime = allDay ? EncodeTime(9, 30) : TimeOf(end);
    // Line breaks go out as CR LF inside the quoted field, which readers
    // (ours too) take as part of the text.
    QString description;
    description.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone LF becomes CR LF; an existing CR LF and a lone CR stay as they are.
        if (text[i] == QLatin1Char('\n') && (i == 0 || text[i - 1] != QLatin1Char('\r')))
            description += QLatin1Char('\r');
        description += text[i];
    }
    return {subject,
            DateText(start, fs),
            TimeText(startTime, fs),
            description,
            DateText(end, fs),
            TimeText(endTime, fs),
            allDay ? QStringLiteral("true") : QStringLiteral("false")};
}

} // namespace CsvFormat
