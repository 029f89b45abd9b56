/*
 * Converts between local note and task rows and single iCalendar resources. Writing goes through
 * the shared iCalendar writer, then rewrites the UID of every VEVENT and VTODO to the one the
 * resource has on the server. Reading takes the UID straight from libical and the content from the
 * shared reader, keeping the series or first event, or else the first to-do. The comparison
 * helpers write both rows with one fixed GUID and stamp, so only content differences count.
 */
#include "core/sync/syncical.h"

#include "core/exchange/icalformat.h"

#include <libical/ical.h>

#include <QUuid>
#include <memory>

namespace SyncIcal {

namespace {

// A fixed stamp: two writings of one note compare equal.
const QDateTime Stamp(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());

// Copies a note row into the exchange form the iCalendar writer takes. The rule marks the note as
// a pattern only when it is set, and the alarm fields are copied one for one when there is an
// alarm.
TExchangeNote exchangeNote(const SyncLinks::NoteRow &n)
{
    TExchangeNote e;
    e.guid = n.guid;
    e.subject = n.subject;
    e.body = n.text;
    e.start = n.start;
    e.end = n.end;
    e.allDay = n.allDay;
    if (n.rule) {
        e.hasPattern = true;
        e.rule = n.rule;
    }
    if (n.alarm) {
        TExchangeAlarm &a = e.alarm.emplace();
        a.alarmTime = n.alarm->alarmTime;
        a.lastActivated = n.alarm->lastActivated;
        a.snoozeValue = n.alarm->snoozeValue;
        a.snoozeType = n.alarm->snoozeType;
        a.soundFile = n.alarm->soundFile;
        a.playSound = n.alarm->playSound;
    }
    return e;
}

struct ComponentDeleter
{
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// Sets the UID of every event and to-do of the calendar.
QByteArray withUid(const QByteArray &ical, const QString &uid)
{
    // Text libical cannot parse comes back unchanged, with the writer's own UID in it.
    Component cal(icalparser_parse_string(ical.constData()));
    if (!cal)
        return ical;
    const QByteArray u = uid.toUtf8();
    // Both kinds and every match: one written note may yield several components, and each one
    // needs the server's UID.
    for (icalcomponent_kind kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT})
        for (icalcomponent *c = icalcomponent_get_first_component(cal.get(), kind); c;
             c = icalcomponent_get_next_component(cal.get(), kind))
            icalcomponent_set_uid(c, u.constData());
    char *text = icalcomponent_as_ical_string(cal.get());
    return QByteArray(text);
}

QString firstUid(icalcomponent *cal)
{
    for (icalcomponent_kind kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT})
        for (icalcomponent *c = icalcomponent_get_first_component(cal, kind); c;
             c = icalcomponent_get_next_component(cal, kind)) {
            // The series itself, not an overridden occurrence.
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                continue;
            if (const char *uid = icalcomponent_get_uid(c))
                return QString::fromUtf8(uid);
        }
    // Empty when no event or to-do without a RECURRENCE-ID has a UID.
    return {};
}

} // namespace

QString UidForGuid(const QString &guid)
{
    // A GUID that does not parse gets a fresh random UUID, so the UID is never empty; a valid one
    // comes back without braces, in upper case.
    const QUuid id = QUuid::fromString(guid);
    return (id.isNull() ? QUuid::createUuid() : id).toString(QUuid::WithoutBraces).toUpper();
}

QByteArray NoteResource(const SyncLinks::NoteRow &note, const QString &uid, const QTimeZone &zone)
{
    TExchangeDocument doc;
    doc.notes.push_back(exchangeNote(note));
    // The current time becomes the resource's stamp; only the UID is rewritten afterwards.
    return withUid(IcalFormat::Write(doc, zone, QDateTime::currentDateTimeUtc()), uid);
}

QByteArray TaskResource(const SyncLinks::TaskRow &task, const QString &uid, const QTimeZone &zone)
{
    TExchangeDocument doc;
    // Only the subject, the creation time and the done state travel; the braces fill the exchange
    // task's members in their declared order.
    doc.tasks.push_back({task.subject, task.created, task.done});
    return withUid(IcalFormat::Write(doc, zone, QDateTime::currentDateTimeUtc()), uid);
}

bool ReadResource(const QByteArray &data, const QTimeZone &zone, Resource &out, QString &error)
{
    // Reset first, so a failed read leaves no half-filled resource behind.
    out = {};
    {
        // Parsed by libical here only for the UID; the content comes from the shared reader below.
        Component cal(icalparser_parse_string(data.constData()));
        if (!cal) {
            error = QStringLiteral("the server's resource is no iCalendar data");
            return false;
        }
        out.uid = firstUid(cal.get());
    }
    IcalFormat::TIcalContent content;
    if (!IcalFormat::Read(data, zone, content, error))
        return false;
    if (!content.doc.notes.empty() || !content.series.empty()) {
        // The series (or single event); overridden occurrences stay on the
        // server and in its resource.
        const TExchangeNote *n = nullptr;
        // Picks the first event that replaces no occurrence. Failing that, it takes the first
        // series' model, and failing that, the first event, even an override.
        for (const TExchangeNote &candidate : content.doc.notes)
            if (!candidate.replaces) {
                n = &candidate;
                break;
            }
        if (!n && !content.series.empty())
            n = &content.series.front().model;
        if (!n)
            n = &content.doc.notes.front();
        out.kind = SyncLinks::EntryKind::Note;
        SyncLinks::NoteRow &r = out.note;
        r.subject = n->subject;
        r.text = n->body;
        r.allDay = n->allDay;
        r.start = n->start;
        // An end before the start is clamped to the start: an event starting on linear day 12 and
        // ending on day 10 gets day 12 as its end.
        r.end = LinearDays(n->end) < LinearDays(n->start) ? n->start : n->end;
        if (n->rule)
            r.rule = n->rule;
        if (n->alarm) {
            TExportAlarmRow &a = r.alarm.emplace();
            a.alarmTime = n->alarm->alarmTime;
            a.lastActivated = n->alarm->lastActivated;
            a.snoozeValue = n->alarm->snoozeValue;
            a.snoozeType = n->alarm->snoozeType;
            a.soundFile = n->alarm->soundFile;
            a.playSound = n->alarm->playSound;
        }
        return true;
    }
    // Reached only when there is no event at all; a calendar with several to-dos yields only the
    // first.
    if (!content.doc.tasks.empty()) {
        out.kind = SyncLinks::EntryKind::Task;
        const TExchangeTask &t = content.doc.tasks.front();
        out.task.subject = t.subject;
        out.task.created = t.created;
        out.task.done = t.done;
        return true;
    }
    error = QStringLiteral("the server's resource holds no event and no to-do");
    return false;
}

bool SameNote(const SyncLinks::NoteRow &a, const SyncLinks::NoteRow &b, const QTimeZone &zone)
{
    SyncLinks::NoteRow x = a, y = b;
    // One GUID for both: the UID is not what is compared.
    x.guid = y.guid = QStringLiteral("{00000000-0000-4000-8000-000000000001}");
    TExchangeDocument da, db;
    da.notes.push_back(exchangeNote(x));
    db.notes.push_back(exchangeNote(y));
    // Equal written text means equal content as the server would see it; fields the writer leaves
    // out never count.
    return IcalFormat::Write(da, zone, Stamp) == IcalFormat::Write(db, zone, Stamp);
}

bool SameTask(const SyncLinks::TaskRow &a, const SyncLinks::TaskRow &b)
{
    // The creation time is not compared, so tasks that differ only there count as the same.
    return a.subject == b.subject && a.done == b.done;
}

} // namespace SyncIcal
