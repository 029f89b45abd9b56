/*
 * Turns parsed iCalendar texts into appointments and tasks expressed as local day values. addText
 * parses a text and keeps its root in Data::roots, because every Event and to-do holds raw
 * pointers into that tree. Data::index turns each VEVENT into an Event carrying its start,
 * duration, rules, extra dates and exclusions, and makes each master skip the occurrences that a
 * RECURRENCE-ID event takes over. appointments then walks DTSTART, the RDATEs and the RRULE
 * iterations of every event, and passes each one through addOccurrence, which converts it, filters
 * it by exclusions and range, and drops duplicates. tasks reads the stored to-dos each time it is
 * called.
 */
#include "otlimp/icalcalendar.h"

#include <libical/ical.h>

#include <QHash>
#include <QSet>
#include <cmath>

namespace otl {

namespace {

// Day zero of day values, so day value 1.0 is 31 December 1899 at 00:00.
const QDate Epoch(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;

// Deleter that lets unique_ptr release a parsed root with icalcomponent_free.
struct IcalFree
{
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using IcalPtr = std::unique_ptr<icalcomponent, IcalFree>;

// A null C string from libical becomes a null QString instead of being handed to fromUtf8.
QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The zone a TZID names when libical does not know it (no VTIMEZONE in the
// file): an IANA name, possibly behind a vendor prefix, or a Windows name.
QTimeZone zoneOfProperty(icalproperty *p)
{
    // Returns an invalid zone when there is no TZID or it is empty; callers then use another zone.
    icalparameter *param = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
    const char *id = param ? icalparameter_get_tzid(param) : nullptr;
    if (!id || !*id)
        return {};
    QByteArray name(id);
    QTimeZone zone(name);
    if (zone.isValid())
        return zone;
    // "/vendor/version/Europe/Berlin"
    const QList<QByteArray> parts = name.split('/');
    // Drops leading segments one at a time. "/vendor/version/Europe/Berlin" splits into "",
    // "vendor", "version", "Europe" and "Berlin", and the loop tries each tail until
    // "Europe/Berlin" is valid. It stops before the last segment, so "Berlin" alone is never
    // tried.
    for (qsizetype i = 0; i + 1 < parts.size() && !zone.isValid(); ++i)
        zone = QTimeZone(parts.mid(i).join('/'));
    // As a last resort the name is read as a Windows zone ID; the result may still be invalid and
    // is returned that way.
    if (!zone.isValid())
        zone = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(name));
    return zone;
}

QTime timeOf(const icaltimetype &t)
{
    // The seconds are clamped because iCalendar allows second 60, which QTime rejects.
    return QTime(t.hour, t.minute, std::min(t.second, 59));
}

// A date-time of the file as a point in time. Floating times are local.
QDateTime absolute(const icaltimetype &t, const QTimeZone &fallback, const QTimeZone &local)
{
    const QDate date(t.year, t.month, t.day);
    // The order matters. A UTC time is taken as is. A zone that libical resolved is converted to
    // UTC by libical itself. Otherwise the TZID guess is used, and floating times, which have no
    // guess, fall to the local zone.
    if (icaltime_is_utc(t))
        return QDateTime(date, timeOf(t), QTimeZone::utc());
    if (t.zone) {
        const icaltimetype u = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        return QDateTime(QDate(u.year, u.month, u.day), timeOf(u), QTimeZone::utc());
    }
    return QDateTime(date, timeOf(t), fallback.isValid() ? fallback : local);
}

QDate dateOf(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

bool isCancelled(icalcomponent *c)
{
    return icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
}

} // namespace

double ToDayValue(const QDate &date)
{
    // For example, 1 January 1900 gives 2.
    return double(Epoch.daysTo(date));
}

double ToDayValue(const QDateTime &value, const QTimeZone &local)
{
    const QDateTime l = value.toTimeZone(local);
    // For example, 29 December 1899 06:00 gives days -1 and fraction 0.25, so the result is -1.25.
    const double days = double(Epoch.daysTo(l.date()));
    const double fraction = l.time().msecsSinceStartOfDay() / MsPerDay;
    // Before the epoch the whole part counts back, the fraction forward.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime FromDayValue(double value, const QTimeZone &local)
{
    // This mirrors ToDayValue. trunc keeps the sign of the whole part and fabs reads the fraction
    // forward, so -1.25 gives 29 December 1899 plus six hours. Rounding to whole milliseconds
    // absorbs floating-point noise in the fraction.
    const double whole = std::trunc(value);
    const qint64 ms = std::llround(std::fabs(value - whole) * MsPerDay);
    // The fraction is added as elapsed milliseconds from local midnight of the whole day.
    return QDateTime(Epoch.addDays(qint64(whole)), QTime(0, 0), local).addMSecs(ms);
}

// One VEVENT, with what its occurrences need.
struct IcalCalendar::Event
{
    // Points into a tree owned by Data::roots, which must outlive the event.
    icalcomponent *comp = nullptr;
    QString source;
    QString uid;
    QString overrideId; // the RECURRENCE-ID of an overriding event (iCalendar form)
    QString subject;
    QString body;
    bool allDay = false;
    icaltimetype dtstart{};
    QTimeZone zone;          // of DTSTART, when libical does not know it
    QDateTime start;         // timed events
    qint64 durationMs = 0;
    QDate startDate;         // all-day events
    // Stays 1 when there is no DTEND or DURATION. An end on the start day gives 0, and an end
    // before the start is clamped to 0.
    qint64 durationDays = 1;
    std::vector<icalrecurrencetype> rules;
    // rdates and rdateZones run in parallel: the same index belongs to the same RDATE.
    std::vector<icaltimetype> rdates;
    std::vector<QTimeZone> rdateZones;
    QSet<qint64> excluded;    // occurrence keys (see key())
    QSet<qint64> excludedDays; // date-valued exclusions of timed events (Julian days)
};

struct IcalCalendar::Data
{
    QTimeZone local;
    std::vector<IcalPtr> roots;
    std::vector<Event> events;
    // Each raw VTODO paired with the source name it was added under.
    std::vector<std::pair<icalcomponent *, QString>> todos;

    void index(icalcomponent *calendar, const QString &source);
    void addOccurrence(const Event &e, const icaltimetype &t, double from, double to,
                       QSet<qint64> &seen, std::vector<Appointment> &out) const;
};

namespace {

// An occurrence's identity: the Julian day of an all-day one, the UTC
// milliseconds of a timed one.
qint64 occurrenceKey(bool allDay, const QDate &date, const QDateTime &start)
{
    return allDay ? date.toJulianDay() : start.toMSecsSinceEpoch();
}

// A RECURRENCE-ID as iCalendar writes it: a date, or a time in UTC.
QString recurrenceIdText(bool isDate, const QDate &date, const QDateTime &at)
{
    // Timed IDs are always rendered in UTC, so the same instant gives the same text whatever zone
    // it was written in.
    return isDate ? date.toString(QStringLiteral("yyyyMMdd"))
                  : at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

} // namespace

// Works in two passes. The first builds an Event for each usable VEVENT while collecting override
// keys by UID. The second adds those keys to the masters' exclusions. Only then are the events
// appended. Because `overridden` is local to this call, overrides only affect masters in the same
// VCALENDAR.
void IcalCalendar::Data::index(icalcomponent *calendar, const QString &source)
{
    // Overridden occurrences by UID.
    QHash<QString, QSet<qint64>> overridden;
    std::vector<Event> found;
    for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        icalproperty *startProp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        // A VEVENT without DTSTART is skipped entirely, and so is one whose DTSTART is null or an
        // invalid date.
        if (!startProp)
            continue;
        Event e;
        e.comp = c;
        e.source = source;
        e.subject = text(icalcomponent_get_summary(c));
        e.body = text(icalcomponent_get_description(c));
        e.dtstart = icalcomponent_get_dtstart(c);
        if (icaltime_is_null_time(e.dtstart) || !dateOf(e.dtstart).isValid())
            continue;
        e.zone = zoneOfProperty(startProp);
        e.allDay = e.dtstart.is_date;
        // icalcomponent_get_dtend is only consulted when a DTEND or DURATION is present.
        const bool hasEnd = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)
            || icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY);
        const icaltimetype dtend = hasEnd ? icalcomponent_get_dtend(c) : icaltime_null_time();
        if (e.allDay) {
            e.startDate = dateOf(e.dtstart);
            e.durationDays = 1;
            // For example, an end date two days after the start gives durationDays 2.
            if (hasEnd && !icaltime_is_null_time(dtend) && dateOf(dtend).isValid())
                e.durationDays = std::max<qint64>(0, e.startDate.daysTo(dateOf(dtend)));
        } else {
            e.start = absolute(e.dtstart, e.zone, local);
            if (hasEnd && !icaltime_is_null_time(dtend)) {
                icalproperty *endProp = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY);
                // The end is read in DTEND's own TZID if it has one, otherwise in DTSTART's zone,
                // which also covers a DURATION with no DTEND.
                const QDateTime end = absolute(dtend, endProp ? zoneOfProperty(endProp) : e.zone, local);
                e.durationMs = std::max<qint64>(0, e.start.msecsTo(end));
            }
        }

        const QString uid = text(icalcomponent_get_uid(c));
        e.uid = uid;
        // An override registers its key even when cancelled, so the master loses that occurrence
        // with nothing taking its place. A date-valued RECURRENCE-ID of a timed event also
        // registers its Julian day. Overrides collect no rules, RDATEs or EXDATEs and yield only
        // their own DTSTART.
        if (icalproperty *rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
            const icaltimetype r = icalproperty_get_datetime_with_component(rid, c);
            const QDateTime at = absolute(r, zoneOfProperty(rid), local);
            const qint64 ridKey = occurrenceKey(r.is_date, dateOf(r), at);
            overridden[uid].insert(ridKey);
            e.overrideId = recurrenceIdText(r.is_date, dateOf(r), at);
            if (r.is_date && !e.allDay)
                overridden[uid].insert(dateOf(r).toJulianDay());
            if (isCancelled(c))
                continue;
            found.push_back(std::move(e));
            continue;
        }
        // A cancelled master is dropped together with all of its rules and extra dates.
        if (isCancelled(c))
            continue;

        for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY))
            e.rules.push_back(icalproperty_get_rrule(p));
        for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype rd = icalproperty_get_rdate(p);
            // A period-valued RDATE contributes its start.
            icaltimetype t = icaltime_is_null_time(rd.time) ? rd.period.start : rd.time;
            if (icaltime_is_null_time(t))
                continue;
            // A non-UTC RDATE takes DTSTART's libical zone so absolute converts it the same way;
            // rdateZones keeps its own TZID for the case where libical knows no zone.
            if (!icaltime_is_utc(t))
                t.zone = e.dtstart.zone;
            e.rdates.push_back(t);
            e.rdateZones.push_back(zoneOfProperty(p));
        }
        for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype x = icalproperty_get_datetime_with_component(p, c);
            if (icaltime_is_null_time(x))
                continue;
            // A date-valued EXDATE on a timed event removes every occurrence written on that date.
            // Any other EXDATE removes only the exact key.
            if (x.is_date && !e.allDay)
                e.excludedDays.insert(dateOf(x).toJulianDay());
            else
                e.excluded.insert(occurrenceKey(e.allDay, dateOf(x), absolute(x, zoneOfProperty(p), local)));
        }
        e.comp = c;
        found.push_back(std::move(e));
        (void)uid;
    }
    // The master of an overridden occurrence leaves it to the override.
    for (Event &e : found) {
        if (icalcomponent_get_first_property(e.comp, ICAL_RECURRENCEID_PROPERTY))
            continue;
        const auto it = overridden.constFind(text(icalcomponent_get_uid(e.comp)));
        if (it == overridden.constEnd())
            continue;
        // Each key goes into both sets. For a timed master, the Julian days inserted above land in
        // excludedDays, where addOccurrence matches them against the occurrence's date.
        for (qint64 k : *it) {
            e.excluded.insert(k);
            e.excludedDays.insert(k); // a date-valued RECURRENCE-ID of a timed event
        }
    }
    for (Event &e : found)
        events.push_back(std::move(e));

    // To-dos are collected unfiltered; cancelled ones are left out later, in tasks().
    for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT))
        todos.emplace_back(c, source);
}

// Rejects an occurrence when its date is invalid, its date is in excludedDays, its key is excluded
// or already seen, or it does not overlap the range. A key goes into `seen` only when emitted, so
// an RDATE or rule hit that repeats DTSTART is reported once.
void IcalCalendar::Data::addOccurrence(const Event &e, const icaltimetype &t, double from, double to,
                                       QSet<qint64> &seen, std::vector<Appointment> &out) const
{
    Appointment a;
    a.subject = e.subject;
    a.body = e.body;
    a.allDay = e.allDay;
    qint64 key = 0;
    QDateTime startAt;
    if (e.allDay) {
        const QDate date = dateOf(t);
        if (!date.isValid())
            return;
        key = date.toJulianDay();
        a.start = ToDayValue(date);
        a.end = a.start + double(e.durationDays);
    } else {
        startAt = absolute(t, e.zone, local);
        if (!startAt.isValid())
            return;
        key = startAt.toMSecsSinceEpoch();
        // Checked against the date as written in t, not its local date.
        if (e.excludedDays.contains(dateOf(t).toJulianDay()))
            return;
        a.start = ToDayValue(startAt, local);
        a.end = ToDayValue(startAt.addMSecs(e.durationMs), local);
    }
    if (e.excluded.contains(key) || seen.contains(key))
        return;
    // Half-open overlap of [start, end) with [from, to). An occurrence with no length counts only
    // if it starts in [from, to). With from 10 and to 11, one spanning 9.5 to 10 is left out,
    // while a zero-length one at 10 is kept.
    const bool overlaps = a.start < to && (a.end > from || (a.end <= a.start && a.start >= from));
    if (!overlaps)
        return;
    seen.insert(key);
    a.source = e.source;
    a.uid = e.uid;
    // An override reports its own RECURRENCE-ID; anything else reports its start, as a date or a
    // UTC instant.
    a.recurrenceId = e.overrideId.isEmpty() ? recurrenceIdText(e.allDay, dateOf(t), startAt) : e.overrideId;
    out.push_back(std::move(a));
}

IcalCalendar::IcalCalendar(const QTimeZone &local) : d(std::make_unique<Data>())
{
    // libical's default is to abort on a malformed property.
    icalerror_set_errors_are_fatal(0);
    // An invalid zone falls back to the system zone.
    d->local = local.isValid() ? local : QTimeZone::systemTimeZone();
}

IcalCalendar::~IcalCalendar() = default;

bool IcalCalendar::addText(const QByteArray &bytes, QString *error, const QString &source)
{
    // Works on a copy so the UTF-8 byte-order mark can be stripped without touching the caller's
    // bytes.
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // Only text containing BEGIN:VCALENDAR reaches the parser; anything else fails here.
    icalcomponent *root = data.contains("BEGIN:VCALENDAR") ? icalparser_parse_string(data.constData()) : nullptr;
    if (!root) {
        if (error)
            *error = QStringLiteral("not an iCalendar text");
        return false;
    }
    // Owned from here on, so the early return below frees the tree; index was never called in that
    // case, so nothing points into it.
    IcalPtr owned(root);
    int calendars = 0;
    // The parser's root is either one VCALENDAR or a component that contains several of them.
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        d->index(root, source);
        calendars = 1;
    } else {
        for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT)) {
            d->index(c, source);
            ++calendars;
        }
    }
    if (calendars == 0) {
        if (error)
            *error = QStringLiteral("no calendar in the text");
        return false;
    }
    d->roots.push_back(std::move(owned));
    return true;
}

int IcalCalendar::calendarCount() const
{
    // Counts texts accepted, not VCALENDAR objects; one text may hold several.
    return int(d->roots.size());
}

std::vector<Appointment> IcalCalendar::appointments(double from, double to) const
{
    std::vector<Appointment> out;
    for (const Event &e : d->events) {
        // `seen` is per event, so two different events at the same instant both appear.
        QSet<qint64> seen;
        // DTSTART is always an occurrence.
        d->addOccurrence(e, e.dtstart, from, to, seen, out);
        for (size_t i = 0; i < e.rdates.size(); ++i) {
            icaltimetype t = e.rdates[i];
            // An RDATE takes DTSTART's value type, and a date-valued one loses its time.
            t.is_date = e.dtstart.is_date;
            if (t.is_date)
                t.hour = t.minute = t.second = 0;
            // A copy of the event lets this RDATE use its own TZID without changing the event.
            Event one = e;
            if (e.rdateZones[i].isValid())
                one.zone = e.rdateZones[i];
            d->addOccurrence(one, t, from, to, seen, out);
        }
        // Rule occurrences are looked at from a little before the range on
        // (time zones and the event's own length), not from DTSTART, where
        // the rule allows it.
        const double lead = e.allDay ? double(e.durationDays) : e.durationMs / MsPerDay;
        const QDateTime startWall = FromDayValue(from - lead - 2.0, d->local);
        for (const icalrecurrencetype &rule : e.rules) {
            icalrecur_iterator *it = icalrecur_iterator_new(rule, e.dtstart);
            if (!it)
                continue;
            // Only rules without COUNT are moved forward, because a COUNT has to be counted from
            // DTSTART. If setting the start fails, the iterator is rebuilt from DTSTART.
            if (rule.count == 0 && startWall.date() > dateOf(e.dtstart)) {
                icaltimetype s = e.dtstart;
                s.year = startWall.date().year();
                s.month = startWall.date().month();
                s.day = startWall.date().day();
                if (!icalrecur_iterator_set_start(it, s)) {
                    icalrecur_iterator_free(it);
                    it = icalrecur_iterator_new(rule, e.dtstart);
                    if (!it)
                        continue;
                }
            }
            // MaxIterations applies to each rule separately.
            for (int n = 0; n < MaxIterations; ++n) {
                icaltimetype t = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(t))
                    break;
                t.zone = e.dtstart.zone;
                t.is_date = e.dtstart.is_date;
                const double start = t.is_date ? ToDayValue(dateOf(t))
                                               : ToDayValue(absolute(t, e.zone, d->local), d->local);
                // Stops at the first rule occurrence starting at or after `to`, relying on the
                // iterator yielding them in ascending order.
                if (start >= to)
                    break;
                d->addOccurrence(e, t, from, to, seen, out);
            }
            icalrecur_iterator_free(it);
        }
    }
    return out;
}

std::vector<Task> IcalCalendar::tasks() const
{
    std::vector<Task> out;
    for (const auto &[c, source] : d->todos) {
        if (isCancelled(c))
            continue;
        Task t;
        t.source = source;
        t.uid = text(icalcomponent_get_uid(c));
        t.subject = text(icalcomponent_get_summary(c));
        // Its start, else its due date, else when it was written down.
        icalproperty *p = nullptr;
        // The first of these properties that is present wins.
        for (icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_DUE_PROPERTY, ICAL_CREATED_PROPERTY,
                                       ICAL_DTSTAMP_PROPERTY})
            if (!p)
                p = icalcomponent_get_first_property(c, kind);
        if (p) {
            const icaltimetype at = icalproperty_get_datetime_with_component(p, c);
            // start stays 0 when no property is found or its date is invalid.
            if (!icaltime_is_null_time(at) && dateOf(at).isValid())
                t.start = at.is_date ? ToDayValue(dateOf(at))
                                     : ToDayValue(absolute(at, zoneOfProperty(p), d->local), d->local);
        }
        icalproperty *percent = icalcomponent_get_first_property(c, ICAL_PERCENTCOMPLETE_PROPERTY);
        // A task counts as done on any one of: status COMPLETED, a COMPLETED property, or at least
        // 100 percent complete.
        t.done = icalcomponent_get_status(c) == ICAL_STATUS_COMPLETED
            || icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY) != nullptr
            || (percent && icalproperty_get_percentcomplete(percent) >= 100);
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace otl
