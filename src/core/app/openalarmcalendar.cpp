/*
 * Presents TOpenCalendar to the alarm scheduler through a QPointer, so each accessor returns
 * nullptr once the calendar is destroyed or closed. Calendar changes that touch notes, alarms or
 * layers are passed on as entriesChanged. Changes the scheduler reports itself are not.
 */
#include "core/app/openalarmcalendar.h"

#include "core/app/opencalendar.h"

TOpenAlarmCalendar::TOpenAlarmCalendar(TOpenCalendar &calendar, QObject *parent)
    : TAlarmCalendar(parent), m_calendar(&calendar)
{
    // Every change of the loaded entries is announced; a change of tasks
    // alone leaves them as they are.
    connect(&calendar, &TOpenCalendar::changed, this, [this](const TCalendarChange &change) {
        // Set only while AnnounceRung runs, so the scheduler is not told about the change it
        // reported itself.
        if (m_announcing)
            return;
        if (!change.notes.isEmpty() || !change.alarms.isEmpty() || !change.layers.isEmpty()
            || !change.layersRewritten.isEmpty())
            emit entriesChanged();
    });
}

TCalendarDataList *TOpenAlarmCalendar::calendarData() const
{
    return m_calendar ? m_calendar->calendarData() : nullptr;
}

SqliteDatabase *TOpenAlarmCalendar::connection() const
{
    return m_calendar && m_calendar->IsOpen() ? &m_calendar->database().connection() : nullptr;
}

void TOpenAlarmCalendar::AnnounceRung(const QList<int> &noteIds, const QList<int> &alarmIds)
{
    if (!m_calendar)
        return;
    TCalendarChange change;
    change.notes.changed = noteIds;
    change.alarms.changed = alarmIds;
    // The flag covers only handlers run during AnnounceInStep's emit; AnnounceInStep sends nothing
    // when the calendar is closed or the change is empty.
    m_announcing = true;
    m_calendar->AnnounceInStep(change);
    m_announcing = false;
}
