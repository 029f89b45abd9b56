#include "core/exchange/agenda.h"

#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Bytes of an average line, to size the text once, and the most sized
// ahead (a long agenda grows as it goes).
constexpr qsizetype LineBytesGuess = 64;
constexpr qsizetype MostReserved = qsizetype(16) << 20;

void appendTwoDigits(QByteArray &out, int value)
{
    out.append(static_cast<char>('0' + value / 10 % 10));
    out.append(static_cast<char>('0' + value % 10));
}

void appendHhMm(QByteArray &out, TDateTime value)
{
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(value, h, m, s, ms);
    appendTwoDigits(out, h);
    out.append(':');
    appendTwoDigits(out, m);
}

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

    QByteArray out;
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
                out.append("all-day\t");
            } else {
                appendHhMm(out, e->start);
                out.append('\t');
                if (e->isNote())
                    appendHhMm(out, e->end);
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
    return out;
}

QStringList AgendaLinesOf(const TCalendarDataList &data, const TLayerList &layers, TDateTime from, int days)
{
    return splitLines(AgendaTextOf(data, layers, from, days));
}
