#pragma once

#include "core/datetime/datetime.h"
#include "core/db/sqlitedb.h"

#include <QString>
#include <optional>
#include <vector>

// What an alarm window shows of an ALARMS row.
struct TAlarmRow
{
    int id = 0;
    int noteId = 0;
    int layerId = 0;
    QString subject;
    QString text;
    int snoozeValue = 5;
    int snoozeType = 0;
    QString soundFile;
    bool playSound = false;
};

// One SNOOZE row: an alarm that rings again at `alarmTime`.
struct TSnoozeRow
{
    int id = 0;
    int alarmId = 0;
    TDateTime alarmTime = 0;
    TDateTime originalTime = 0;
};

// What the alarm scheduler reads and writes: ALARMS (what rings, when it
// last rang) and SNOOZE (alarms waiting to ring again). Values are bound;
// a statement that fails counts as finding nothing. Each statement is
// prepared once per object, so a check that reads many rows keeps one.
class TAlarmReads
{
public:
    explicit TAlarmReads(SqliteDatabase &db) : m_db(db) {}

    // The Alarm_ID of a note, 0 when the note is missing or has no alarm.
    int AlarmOfNote(int noteId) const;
    std::optional<TAlarmRow> ReadAlarm(int alarmId) const;
    bool SetLastActivated(int alarmId, TDateTime when);

    // The SNOOZE rows due by `target`, in ID order.
    std::vector<TSnoozeRow> DueSnoozes(TDateTime target) const;
    bool DeleteSnooze(int id);
    bool AddSnooze(int alarmId, TDateTime alarmTime, TDateTime originalTime);

private:
    SqliteStatement &statement(SqliteStatement &q, const QString &sql) const;

    SqliteDatabase &m_db;
    mutable SqliteStatement m_alarmOfNote, m_alarm, m_lastActivated, m_deleteSnooze, m_addSnooze;
};
