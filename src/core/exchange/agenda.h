#pragma once

#include "core/datetime/datetime.h"

#include <QByteArray>
#include <QStringList>

class Clock;
class TCalendarDataList;
class TLayerList;
class SqliteDatabase;

// The occurrences of the shown layers' notes and alarms without a note from
// `from` for `days` days, one line each in day order and in each day's list
// order: date "yyyy-mm-dd", start "hh:nn" or "all-day", end "hh:nn" or
// empty, layer name and subject, separated by tabs.
//
// AgendaText gives the lines as UTF-8, each ended by '\n', ready to write
// out; AgendaLines gives the same lines one by one.
// Both read only the entries that can start on those days.
QByteArray AgendaText(SqliteDatabase &db, const Clock &clock, TDateTime from, int days);
QStringList AgendaLines(SqliteDatabase &db, const Clock &clock, TDateTime from, int days);
// The same from a list already loaded (with every entry of those days).
QByteArray AgendaTextOf(const TCalendarDataList &data, const TLayerList &layers, TDateTime from, int days);
QStringList AgendaLinesOf(const TCalendarDataList &data, const TLayerList &layers, TDateTime from, int days);
