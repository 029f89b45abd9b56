#include "core/app/openalarmcalendar.h"

#include "core/app/opencalendar.h"

TOpenAlarmCalendar::TOpenAlarmCalendar(TOpenCalendar &calendar, QObject *parent)
    : TAlarmCalendar(parent), m_calendar(&calendar)
{
    // Every change of the loaded entries comes with one of these.
    connect(&calendar, &TOpenCalendar::notesChanged, this, &TAlarmCalendar::entriesChanged);
    connect(&calendar, &TOpenCalendar::layersChanged, this, &TAlarmCalendar::entriesChanged);
}

TCalendarDataList *TOpenAlarmCalendar::calendarData() const
{
    return m_calendar ? m_calendar->calendarData() : nullptr;
}

SqliteDatabase *TOpenAlarmCalendar::connection() const
{
    return m_calendar && m_calendar->IsOpen() ? &m_calendar->database().connection() : nullptr;
}
