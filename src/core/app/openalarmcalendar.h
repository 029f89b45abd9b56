#pragma once

#include "core/alarms/alarmcalendar.h"

#include <QPointer>

class TOpenCalendar;

// The open calendar as the alarm scheduler sees it. Safe to outlive the
// calendar (a window may, at exit): it then reads as closed.
class TOpenAlarmCalendar : public TAlarmCalendar
{
    Q_OBJECT
public:
    explicit TOpenAlarmCalendar(TOpenCalendar &calendar, QObject *parent = nullptr);

    TCalendarDataList *calendarData() const override;
    SqliteDatabase *connection() const override;

private:
    QPointer<TOpenCalendar> m_calendar;
};
