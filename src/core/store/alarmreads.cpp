/*
 * Runs the alarm scheduler's reads and writes on NOTES, ALARMS and SNOOZE over one SQLite
 * connection. Most methods fetch a member statement through statement(), which prepares it on
 * first use and resets it on later calls, so the compiled SQL is reused. DueSnoozes prepares a
 * fresh statement on each call instead. Lookups reset their statement as soon as the row is read.
 */
#include "core/store/alarmreads.h"

// Returns the member statement ready for new bindings: reset if it is already prepared, otherwise
// prepared from `sql`, so `sql` only matters on the first call for that member.
SqliteStatement &TAlarmReads::statement(SqliteStatement &q, const QString &sql) const
{
    if (q.isValid())
        q.reset();
    else
        q = m_db.prepare(sql);
    return q;
}

int TAlarmReads::AlarmOfNote(int noteId) const
{
    SqliteStatement &q = statement(m_alarmOfNote, QStringLiteral("SELECT Alarm_ID FROM NOTES WHERE ID = ?"));
    q.bind(1, noteId);
    // No row, whether the note is missing or the step failed, gives 0, the same as a note without
    // an alarm.
    const int alarmId = q.step() == SqliteStatement::Step::Row ? q.columnInt(0) : 0;
    // Reset at once: a statement left on a row keeps the file's read lock.
    q.reset();
    return alarmId;
}

std::optional<TAlarmRow> TAlarmReads::ReadAlarm(int alarmId) const
{
    SqliteStatement &q =
        statement(m_alarm, QStringLiteral(
                               "SELECT ID, Note_ID, Layer_ID, Subject, Text, SnoozeValue, SnoozeType, WAVFile, PlayWAV "
                               "FROM ALARMS WHERE ID = ?"));
    q.bind(1, alarmId);
    if (q.step() != SqliteStatement::Step::Row) {
        q.reset();
        return std::nullopt;
    }
    TAlarmRow r;
    r.id = q.columnInt(0);
    r.noteId = q.columnInt(1);
    r.layerId = q.columnInt(2);
    r.subject = q.columnText(3);
    r.text = q.columnText(4);
    r.snoozeValue = q.columnInt(5);
    r.snoozeType = q.columnInt(6);
    r.soundFile = q.columnText(7);
    r.playSound = StoredBooleanToBool(q.columnText(8));
    q.reset();
    return r;
}

bool TAlarmReads::SetLastActivated(int alarmId, TDateTime when)
{
    SqliteStatement &q = statement(m_lastActivated, QStringLiteral("UPDATE ALARMS SET LastActivated = ? WHERE ID = ?"));
    q.bind(1, DateTimeToStoredText(when)).bind(2, alarmId);
    // Returns exec's result without resetting; statement() resets it on the next call.
    return q.exec();
}

std::vector<TSnoozeRow> TAlarmReads::DueSnoozes(TDateTime target) const
{
    std::vector<TSnoozeRow> due;
    SqliteStatement q =
        m_db.prepare(QStringLiteral("SELECT ID, Alarm_ID, AlarmDateTime, OriginalDateTime FROM SNOOZE ORDER BY ID"));
    while (q.step() == SqliteStatement::Step::Row) {
        // Compared as date values: the stored texts need not all have the
        // same form.
        const TDateTime at = StoredTextToDateTime(q.columnText(2));
        // A snooze due exactly at `target` is kept; only later ones are skipped.
        if (at > target)
            continue;
        due.push_back({q.columnInt(0), q.columnInt(1), at, StoredTextToDateTime(q.columnText(3))});
    }
    return due;
}

bool TAlarmReads::DeleteSnooze(int id)
{
    SqliteStatement &q = statement(m_deleteSnooze, QStringLiteral("DELETE FROM SNOOZE WHERE ID = ?"));
    q.bind(1, id);
    return q.exec();
}

bool TAlarmReads::AddSnooze(int alarmId, TDateTime alarmTime, TDateTime originalTime)
{
    SqliteStatement &q = statement(
        m_addSnooze, QStringLiteral("INSERT INTO SNOOZE (Alarm_ID, AlarmDateTime, OriginalDateTime) VALUES (?, ?, ?)"));
    q.bind(1, alarmId).bind(2, DateTimeToStoredText(alarmTime)).bind(3, DateTimeToStoredText(originalTime));
    return q.exec();
}
