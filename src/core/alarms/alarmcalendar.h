#pragma once

#include <QObject>

class SqliteDatabase;
class TCalendarDataList;

// What the alarm scheduler reads of the open calendar: its loaded entries and
// its connection (for ALARMS and SNOOZE rows). The owner of the calendar
// implements it and emits entriesChanged after every change of the loaded
// entries, so the scheduler reads them again.
class TAlarmCalendar : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Null while no calendar is open.
    virtual TCalendarDataList *calendarData() const = 0;
    virtual SqliteDatabase *connection() const = 0;

signals:
    void entriesChanged();
};
