#include "core/exchange/agenda.h"

#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Bytes of an average line, to size the text once, and the most sized
// ahead (a long agenda grows as it goes).
constexpr qsizetype LineBytesGuess = 64;
constexpr qsizetype MostReserved = qsizetype(16) << 20;

// The text of the lines, grown by hand: appending a few bytes at a time
// through QByteArray's checks costs more than making them.
class TextOut
{
public:
    void reserve(qsizetype bytes) { m_text.resize(std::max(m_text.size(), bytes)); }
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
    bool isEmpty() const { return m_used == 0; }
    QByteArray take()
    {
        m_text.truncate(m_used);
        m_used = 0;
        return std::move(m_text);
    }

private:
    char *room(qsizetype n)
    {
        if (m_used + n > m_text.size())
            m_text.resize(std::max(m_used + n, 2 * m_text.size()));
        return m_text.data() + m_used;
    }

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

QStringList splitLines(const QByteArray &text)
{
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    lines.removeLast(); // after the last line's end
    return lines;
}

} // namespace

QByteArray AgendaText(SqliteDatabase &db, const Clock &clock, TDateTime from, int days)
{
    TLayerList layers(db);
    layers.LoadLayerList();
    TCalendarDataList data(db, layers, clock);
    // Only what can start on the asked days: the lines leave out the days
    // that merely continue an occurrence.
    data.LoadVisibleLayersStartingIn(DateOf(from), DateOf(from) + days - 1);
    return AgendaTextOf(data, layers, from, days);
}

QStringList AgendaLines(SqliteDatabase &db, const Clock &clock, TDateTime from, int days)
{
    return splitLines(AgendaText(db, clock, from, days));
}

QByteArray AgendaTextOf(const TCalendarDataList &data, const TLayerList &layers, TDateTime from, int days)
{
    std::unordered_map<int, QByteArray> layerNames;
    for (const TLayerItem &item : layers.items())
        layerNames.emplace(item.id, item.name.toUtf8());
    // A recurring entry stands in many lines; its subject is made once.
    std::unordered_map<const TLBoxNoteData *, QByteArray> subjects;

    TextOut out;
    const TDateTime first = DateOf(from);
    for (int i = 0; i < days; ++i) {
        const TDateTime day = first + i;
        const TCalendarDataItem *bucket = data.DayBucket(day);
        if (!bucket)
            continue;
        if (out.isEmpty())
            out.reserve(std::min(MostReserved, LineBytesGuess * bucket->count() * (days - i)));
        const QByteArray date = DateToStoredDayText(day).toLatin1();
        for (int k = 0; k < bucket->count(); ++k) {
            const TLBoxNoteData *e = bucket->entry(k);
            // A day that only continues an occurrence begun earlier is not a new one.
            if (e->recurs() ? !e->hasDay(day) : DateOf(e->start) != day)
                continue;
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
        }
    }
    return out.take();
}

QStringList AgendaLinesOf(const TCalendarDataList &data, const TLayerList &layers, TDateTime from, int days)
{
    return splitLines(AgendaTextOf(data, layers, from, days));
}
