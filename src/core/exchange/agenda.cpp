#include "core/exchange/agenda.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Bytes handed to the sink at a time: the same memory is filled again
// rather than new pages touched for every line.
constexpr qsizetype PieceBytes = qsizetype(256) << 10;

// The text of the lines in pieces, grown by hand: appending a few bytes at
// a time through QByteArray's checks costs more than making them.
class TextOut
{
public:
    explicit TextOut(const AgendaSink &sink) : m_sink(sink) { m_text.resize(PieceBytes + PieceBytes / 4); }
    void append(const char *bytes, qsizetype n)
    {
        std::memcpy(room(n), bytes, static_cast<size_t>(n));
        m_used += n;
    }
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    void append(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    // "hh:nn" of a time of day.
    void appendHhMm(TDateTime value)
    {
        int h = 0, m = 0, s = 0, ms = 0;
        DecodeTime(value, h, m, s, ms);
        char *p = room(5);
        p[0] = static_cast<char>('0' + h / 10 % 10);
        p[1] = static_cast<char>('0' + h % 10);
        p[2] = ':';
        p[3] = static_cast<char>('0' + m / 10 % 10);
        p[4] = static_cast<char>('0' + m % 10);
        m_used += 5;
    }
    // After a whole line: hands the piece on once it is full enough.
    bool lineEnded() { return m_used < PieceBytes || flush(); }
    bool flush()
    {
        const bool more = m_used == 0 || m_sink(QByteArrayView(m_text.constData(), m_used));
        m_used = 0;
        return more;
    }

private:
    char *room(qsizetype n)
    {
        if (m_used + n > m_text.size())
            m_text.resize(std::max(m_used + n, 2 * m_text.size()));
        return m_text.data() + m_used;
    }

    const AgendaSink &m_sink;
    QByteArray m_text; // its size is the room made; m_used bytes hold lines
    qsizetype m_used = 0;
};

// A subject as it stands in a line: UTF-8 with its tabs and line breaks
// made spaces, so that it stays one field of one line. These are ASCII, so
// no byte of a longer UTF-8 sequence is ever one of them.
QByteArray lineSubject(const QString &subject)
{
    QByteArray bytes = subject.toUtf8();
    for (char &c : bytes) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return bytes;
}

// One line of a day, with what the day is sorted by.
struct DayLine
{
    const TLBoxNoteData *entry;
    bool allDay;
    int time; // the start's time of day in minutes, as the line shows it
};

int timeKey(TDateTime start)
{
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(start, h, m, s, ms);
    return h * 60 + m;
}

QStringList splitLines(const QByteArray &text)
{
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    lines.removeLast(); // after the last line's end
    return lines;
}

} // namespace

TAgendaDays::TAgendaDays(SqliteDatabase &db, const Clock &clock, TDateTime from, int days)
    : m_layers(db), m_data(db, m_layers, clock), m_from(from), m_days(days)
{
    m_layers.LoadLayerList();
    // Only what can start on the asked days: the lines leave out the days
    // that merely continue an occurrence.
    m_data.LoadVisibleLayersStartingIn(DateOf(from), DateOf(from) + days - 1);
}

QByteArray AgendaText(SqliteDatabase &db, const Clock &clock, TDateTime from, int days)
{
    QByteArray text;
    TAgendaDays(db, clock, from, days).Write([&text](QByteArrayView piece) {
        text.append(piece);
        return true;
    });
    return text;
}

QStringList AgendaLines(SqliteDatabase &db, const Clock &clock, TDateTime from, int days)
{
    return splitLines(AgendaText(db, clock, from, days));
}

bool WriteAgendaOf(const TCalendarDataList &data, const TLayerList &layers, TDateTime from, int days,
                   const AgendaSink &sink)
{
    std::unordered_map<int, QByteArray> layerNames;
    for (const TLayerItem &item : layers.items())
        layerNames.emplace(item.id, item.name.toUtf8());
    // A recurring entry stands in many lines; its subject is made once.
    std::unordered_map<const TLBoxNoteData *, QByteArray> subjects;

    TextOut out(sink);
    const TDateTime first = DateOf(from);
    std::vector<DayLine> lines;
    for (int i = 0; i < days; ++i) {
        const TDateTime day = first + i;
        const TCalendarDataItem *bucket = data.DayBucket(day);
        if (!bucket)
            continue;
        const QByteArray date = DateToStoredDayText(day).toLatin1();
        lines.clear();
        for (int k = 0; k < bucket->count(); ++k) {
            const TLBoxNoteData *e = bucket->entry(k);
            // A day that only continues an occurrence begun earlier is not a new one.
            if (e->recurs() ? !e->hasDay(day) : DateOf(e->start) != day)
                continue;
            lines.push_back({e, e->isNote() && e->isAllDay(), timeKey(e->start)});
        }
        // A day reads by the clock, as command-line calendars list it; the
        // grid's day lists keep their own order. Equal lines keep the
        // list's order.
        std::stable_sort(lines.begin(), lines.end(), [](const DayLine &a, const DayLine &b) {
            if (a.allDay != b.allDay)
                return a.allDay;
            if (!a.allDay && a.time != b.time)
                return a.time < b.time;
            return a.entry->subject.compare(b.entry->subject, Qt::CaseInsensitive) < 0;
        });
        for (const DayLine &line : lines) {
            const TLBoxNoteData *e = line.entry;
            out.append(date);
            out.append('\t');
            if (e->isNote() && e->isAllDay()) {
                out.append("all-day\t", 8);
            } else {
                out.appendHhMm(e->start);
                out.append('\t');
                if (e->isNote())
                    out.appendHhMm(e->end);
            }
            out.append('\t');
            if (auto name = layerNames.find(e->layerId); name != layerNames.end())
                out.append(name->second);
            out.append('\t');
            auto subject = subjects.find(e);
            if (subject == subjects.end())
                subject = subjects.emplace(e, lineSubject(e->subject)).first;
            out.append(subject->second);
            out.append('\n');
            if (!out.lineEnded())
                return false;
        }
    }
    return out.flush();
}

QStringList AgendaLinesOf(const TCalendarDataList &data, const TLayerList &layers, TDateTime from, int days)
{
    QByteArray text;
    WriteAgendaOf(data, layers, from, days, [&text](QByteArrayView piece) {
        text.append(piece);
        return true;
    });
    return splitLines(text);
}
