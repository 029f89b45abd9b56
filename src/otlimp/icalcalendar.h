#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <memory>
#include <vector>

// Day values here mean what they mean in Selvane: days since 30 December
// 1899 00:00 local time, the fraction being the time of day.
namespace otl {

struct Appointment
{
    QString subject;
    QString body;
    bool allDay = false;
    double start = 0; // local time
    double end = 0;
    // Where the occurrence comes from, the same on every read: the source,
    // the event's UID (empty when it has none) and its RECURRENCE-ID in
    // iCalendar form, "yyyyMMdd" for a date, "yyyyMMddThhmmssZ" (UTC) for a
    // time; for an occurrence of a rule, and a single event, its start.
    QString source;
    QString uid;
    QString recurrenceId;
};

struct Task
{
    QString subject;
    QString source;
    QString uid;
    double start = 0; // local time: start, due date or creation; 0 when it has none
    bool done = false;
};

// Local wall time of `value` as a day value, and back.
double ToDayValue(const QDateTime &value, const QTimeZone &local);
double ToDayValue(const QDate &date);
QDateTime FromDayValue(double value, const QTimeZone &local);

// The events and to-dos of iCalendar texts. Times with a TZID or in UTC are
// converted to the local zone given at construction; floating times and
// dates are taken as local already.
class IcalCalendar
{
public:
    explicit IcalCalendar(const QTimeZone &local = QTimeZone::systemTimeZone());
    ~IcalCalendar();
    IcalCalendar(const IcalCalendar &) = delete;
    IcalCalendar &operator=(const IcalCalendar &) = delete;

    // Adds the calendars (VCALENDAR objects) of one text. False, with the
    // reason in `error`, when it holds none.
    // `source` names where the text comes from in the occurrences' identity.
    bool addText(const QByteArray &text, QString *error = nullptr, const QString &source = QString());
    int calendarCount() const;

    // Every occurrence overlapping [from, to): recurrence rules, extra dates,
    // excluded dates and overridden occurrences (RECURRENCE-ID) applied;
    // cancelled events and occurrences left out. An occurrence without
    // duration counts when it starts inside the range.
    std::vector<Appointment> appointments(double from, double to) const;
    std::vector<Task> tasks() const;

    // Occurrences looked at per event and request before giving up, so no
    // rule can hang the caller.
    static constexpr int MaxIterations = 100000;

private:
    struct Event;
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace otl
