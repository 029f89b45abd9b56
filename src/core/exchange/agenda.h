#pragma once

#include "core/datetime/datetime.h"

#include <QStringList>

class Clock;
class SqliteDatabase;

// The occurrences of the shown layers' notes and alarms without a note from
// `from` for `days` days, one line each in day order and in each day's list
// order: date "yyyy-mm-dd", start "hh:nn" or "all-day", end "hh:nn" or
// empty, layer name and subject, separated by tabs.
QStringList AgendaLines(SqliteDatabase &db, const Clock &clock, TDateTime from, int days);
