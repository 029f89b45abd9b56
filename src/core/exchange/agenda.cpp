#include "core/exchange/agenda.h"

#include "core/datetime/texthelpers.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"

#include <QHash>

QStringList AgendaLines(SqliteDatabase &db, const Clock &clock, TDateTime from, int days)
{
    TLayerList layers(db);
    layers.LoadLayerList();
    TCalendarDataList data(db, layers, clock);
    // Only what can start on the asked days: the lines leave out the days
    // that merely continue an occurrence.
    data.LoadVisibleLayersStartingIn(DateOf(from), DateOf(from) + days - 1);
    return AgendaLinesOf(data, layers, from, days);
}

QStringList AgendaLinesOf(const TCalendarDataList &data, const TLayerList &layers, TDateTime from, int days)
{
    QHash<int, QString> layerNames;
    for (const TLayerItem &item : layers.items())
        layerNames.insert(item.id, item.name);

    auto hhmm = [](TDateTime value) {
        int h = 0, m = 0, s = 0, ms = 0;
        DecodeTime(value, h, m, s, ms);
        return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
    };
    QStringList lines;
    const TDateTime first = DateOf(from);
    for (int i = 0; i < days; ++i) {
        const TDateTime day = first + i;
        const TCalendarDataItem *bucket = data.DayBucket(day);
        if (!bucket)
            continue;
        const QString date = DateToStoredDayText(day);
        for (int k = 0; k < bucket->count(); ++k) {
            const TLBoxNoteData *e = bucket->entry(k);
            // A day that only continues an occurrence begun earlier is not a new one.
            if (e->recurs() ? !e->hasDay(day) : DateOf(e->start) != day)
                continue;
            QString start, end;
            if (e->isNote() && e->isAllDay()) {
                start = QStringLiteral("all-day");
            } else {
                start = hhmm(e->start);
                if (e->isNote())
                    end = hhmm(e->end);
            }
            QString subject = e->subject;
            subject.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '))
                .replace(QLatin1Char('\r'), QLatin1Char(' '));
            lines.append(QStringList{date, start, end, layerNames.value(e->layerId), subject}.join(QLatin1Char('\t')));
        }
    }
    return lines;
}
