#include "core/exchange/csvformat.h"

#include "core/datetime/texthelpers.h"

#include <QStringDecoder>

namespace CsvFormat {

namespace {
// Counts the fields SplitFields would find, fed piece by piece, so joining
// the lines of a record costs the length of the record, not its square.
class FieldCounter
{
public:
    void feed(QStringView text)
    {
        for (const QChar c : text)
            step(c);
    }
    qsizetype count() const { return m_count + (m_state == AfterComma ? 1 : 0); }

private:
    enum State { FieldStart, AfterComma, Bare, Quoted, QuoteInQuoted, AfterField };
    void startField(QChar c)
    {
        if (c == QLatin1Char(',')) {
            ++m_count; // an empty bare field
            m_state = AfterComma;
        } else {
            ++m_count;
            m_state = c == QLatin1Char('"') ? Quoted : Bare;
        }
    }
    void step(QChar c)
    {
        const bool blank = c.unicode() >= 1 && c.unicode() <= ' ';
        switch (m_state) {
        case FieldStart:
        case AfterComma:
            if (blank)
                m_state = FieldStart;
            else
                startField(c);
            break;
        case Bare:
            if (c == QLatin1Char(','))
                m_state = AfterComma;
            else if (c.unicode() <= ' ')
                m_state = AfterField;
            break;
        case Quoted:
            if (c == QLatin1Char('"'))
                m_state = QuoteInQuoted;
            break;
        case QuoteInQuoted:
            if (c == QLatin1Char('"')) {
                m_state = Quoted;
                break;
            }
            m_state = AfterField;
            [[fallthrough]];
        case AfterField:
            if (blank)
                break;
            if (c == QLatin1Char(','))
                m_state = AfterComma;
            else
                startField(c);
            break;
        }
    }
    qsizetype m_count = 0;
    State m_state = FieldStart;
};

bool needsQuotes(const QString &field)
{
    for (const QChar c : field) {
        if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"'))
            return true;
    }
    return false;
}

bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; }

// Hour and minute of a time text; 00:00 when it cannot be read.
TDateTime readTime(const QString &text, const TFormatSettings &fs)
{
    const TDateTime t = LocaleTextToTime(text, fs);
    if (t < 0 || t >= 1.0)
        return 0;
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(t, h, m, s, ms);
    return EncodeTime(h, m);
}
} // namespace

QStringList HeaderNames()
{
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
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    while (i < n) {
        QString field;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            // The first character belongs to the field even when it is a
            // NUL, which is not skipped as a blank (as FieldCounter counts
            // it); otherwise nothing would move past it.
            const qsizetype from = i;
            if (text[i] != QLatin1Char(','))
                ++i;
            while (i < n && text[i].unicode() > ' ' && text[i] != QLatin1Char(','))
                ++i;
            field = text.sliced(from, i - from).toString();
        }
        out.append(field);
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == QLatin1Char(',')) {
            if (i + 1 == n)
                out.append(QString());
            do
                ++i;
            while (i < n && isBlank(text[i]));
        }
    }
    return out;
}

QStringList SplitLines(const QByteArray &file)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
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
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    if (from < n)
        lines.append(text.mid(from));
    return lines;
}

bool ReadRecords(const QStringList &lines, const TFormatSettings &fs, std::vector<Record> &records)
{
    records.clear();
    if (lines.size() < 2)
        return false;
    const QStringList header = SplitFields(lines.front());
    auto column = [&](const char *name) {
        for (qsizetype i = 0; i < header.size(); ++i) {
            if (header[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        return -1;
    };
    const int subject = column("Subject");
    if (subject < 0)
        return false;
    const int startDate = column("Start Date"), startTime = column("Start Time"),
              description = column("Description"), endDate = column("End Date"), endTime = column("End Time"),
              allDay = column("All day event");
    const qsizetype wanted = header.size();

    qsizetype i = 1;
    while (i < lines.size()) {
        FieldCounter counter;
        counter.feed(lines[i]);
        qsizetype used = 1;
        while (counter.count() < wanted && i + used < lines.size()) {
            counter.feed(u"\r\n");
            counter.feed(lines[i + used]);
            ++used;
        }
        if (counter.count() < wanted)
            break; // incomplete at the end of the file
        const QString text = lines.mid(i, used).join(QStringLiteral("\r\n"));
        const QStringList fields = SplitFields(text);
        auto field = [&](int col) { return col >= 0 && col < fields.size() ? fields[col] : QString(); };
        Record r;
        r.subject = field(subject);
        r.description = field(description);
        r.start = LocaleTextToDate(field(startDate), fs) + readTime(field(startTime), fs);
        r.end = LocaleTextToDate(field(endDate), fs) + readTime(field(endTime), fs);
        r.allDay = field(allDay).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        r.fields = fields;
        r.lineCount = static_cast<int>(used);
        records.push_back(std::move(r));
        i += used;
    }
    return true;
}

QStringList NoteFields(const QString &subject, const QString &text, TDateTime start, TDateTime end, bool allDay,
                       const TFormatSettings &fs)
{
    const TDateTime startTime = allDay ? EncodeTime(9, 0) : TimeOf(start);
    const TDateTime endTime = allDay ? EncodeTime(9, 30) : TimeOf(end);
    QString description = text;
    description.remove(QLatin1Char('\n'));
    return {subject,
            FormatDateTime(fs.shortDateFormat, DateOf(start), fs),
            FormatDateTime(fs.longTimeFormat, startTime, fs),
            description,
            FormatDateTime(fs.shortDateFormat, DateOf(end), fs),
            FormatDateTime(fs.longTimeFormat, endTime, fs),
            allDay ? QStringLiteral("true") : QStringLiteral("false")};
}

} // namespace CsvFormat
