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
    void AnnounceRung(const QList<int> &noteIds, const QList<int> &alarmIds) override;

private:
    QPointer<TOpenCalendar> m_calendar;
    bool m_announcing = false; // the scheduler's own change: its entries stay where they are
};
