#pragma once

#include "core/datetime/datetime.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <functional>

class Clock;
class SqliteDatabase;

// The occurrences of the shown layers' notes and alarms without a note from
// `from` for `days` days, one line each in day order, each day by time (its
// all-day notes first, then by start time, then by subject): date
// "yyyy-mm-dd", start "hh:nn" or "all-day", end "hh:nn" or empty, layer name
// and subject, separated by tabs; UTF-8, each line ended by '\n'.

// Takes a piece of the text (whole lines); false stops the writing.
using AgendaSink = std::function<bool(QByteArrayView)>;

// Writes the lines of a list already loaded (with every entry of those days)
// to `sink` in pieces of whole lines, so a long agenda never stands whole in
// memory. False when the sink stopped it.
bool WriteAgendaOf(const TCalendarDataList &data, const TLayerList &layers, TDateTime from, int days,
                   const AgendaSink &sink);

// The entries of an agenda's days, read once on construction: only those
// that can start an occurrence on the days, so nothing else may be asked of
// the list.
class TAgendaDays
{
public:
    TAgendaDays(SqliteDatabase &db, const Clock &clock, TDateTime from, int days);
    bool Write(const AgendaSink &sink) const { return WriteAgendaOf(m_data, m_layers, m_from, m_days, sink); }

private:
    TLayerList m_layers;
    TCalendarDataList m_data;
    TDateTime m_from;
    int m_days;
};

// The whole text, and the same as lines.
QByteArray AgendaText(SqliteDatabase &db, const Clock &clock, TDateTime from, int days);
QStringList AgendaLines(SqliteDatabase &db, const Clock &clock, TDateTime from, int days);
QStringList AgendaLinesOf(const TCalendarDataList &data, const TLayerList &layers, TDateTime from, int days);
