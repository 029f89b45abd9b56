#pragma once

#include <QList>
#include <QObject>

class SqliteDatabase;
class TCalendarDataList;

// What the alarm scheduler reads of the open calendar: its loaded entries and
// its connection (for ALARMS and SNOOZE rows). The owner of the calendar
// implements it and emits entriesChanged after every change of the loaded
// entries (not of tasks alone), so the scheduler reads them again.
class TAlarmCalendar : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Null while no calendar is open.
    virtual TCalendarDataList *calendarData() const = 0;
    virtual SqliteDatabase *connection() const = 0;
    // The scheduler marked these entries as rung: their rows and loaded
    // copies are up to date already, the owner tells the views. Not a change
    // of the entries: entriesChanged does not follow.
    virtual void AnnounceRung(const QList<int> &noteIds, const QList<int> &alarmIds)
    {
        Q_UNUSED(noteIds);
        Q_UNUSED(alarmIds);
    }

signals:
    void entriesChanged();
};
