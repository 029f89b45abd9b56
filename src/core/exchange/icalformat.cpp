#include "core/exchange/icalformat.h"

#include "core/datetime/guid.h"
#include "core/recurrence/ruleseries.h"

#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

#include <libical/ical.h>

namespace IcalFormat {

namespace {

constexpr double OneMs = 1.0 / MsPerDay;
// A mapped rule without end is checked against the file's rule over its
// first occurrences (a finite series: all of them, up to the longest count
// we keep): enough for every month length and leap years. A series from
// another zone is also checked over two whole years, so that zones changing
// to and from summer time on other days show. (libical walks rules through
// ICU calendars, which is what a check costs.)
constexpr size_t CheckedOccurrences = 100;
constexpr size_t MaxCheckedOccurrences = 1000;
constexpr double CheckedZoneDays = 2 * 366;
constexpr size_t MaxFiniteOccurrences = TRuleSeries::MaxCount;
// Steps of libical's walk for one series at most, so a rule that never
// reaches the wanted years ends.
constexpr long MaxWalkSteps = 5'000'000;

// Name-based GUIDs of events whose UID is no GUID.
const QUuid UidNamespace(QStringLiteral("{8f0c6b4e-2d7a-4c1e-9b35-5a1d7e62c0f4}"));

struct ComponentFree
{
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

QByteArray takeString(char *text)
{
    QByteArray bytes(text ? text : "");
    std::free(text);
    return bytes;
}

QString text(const char *value) { return value ? QString::fromUtf8(value) : QString(); }

// Minute and day keys compare occurrence times without rounding noise.
qint64 minuteKey(TDateTime v) { return std::llround(v * 1440.0); }
qint64 dayKey(TDateTime v) { return static_cast<qint64>(std::floor(DateOf(v) + 0.5)); }

TDateTime wallClock(int year, int month, int day, int hour, int minute, int second)
{
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return 0;
    return CombineDateTime(date, time);
}

TDateTime fromQDateTime(const QDateTime &dt)
{
    return CombineDateTime(FromQDate(dt.date()), FromQTime(dt.time()));
}

bool earlier(TDateTime a, TDateTime b)
{
    return LinearDays(a) < LinearDays(b);
}

// ------------------------------------------------------------------ writing

struct ZoneMode
{
    enum Kind { Tzid, Utc, Floating };
    Kind kind = Floating;
    QByteArray tzid;
    icaltimezone *ical = nullptr;
    QTimeZone zone;
};

ZoneMode zoneModeFor(const QTimeZone &zone)
{
    ZoneMode m;
    m.zone = zone;
    if (!zone.isValid())
        return m;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!zone.hasTransitions() && zone.offsetFromUtc(now) == 0) {
        m.kind = ZoneMode::Utc;
        return m;
    }
    m.tzid = zone.id();
    m.ical = icaltimezone_get_builtin_timezone(m.tzid.constData());
    m.kind = m.ical ? ZoneMode::Tzid : ZoneMode::Floating;
    return m;
}

icaltimetype icalWallTime(TDateTime v)
{
    const DateTimeParts p = DecodeDateTime(v);
    icaltimetype t = icaltime_null_time();
    t.year = p.year;
    t.month = p.month;
    t.day = p.day;
    t.hour = p.hour;
    t.minute = p.minute;
    t.second = p.second;
    return t;
}

icaltimetype icalDate(TDateTime v)
{
    icaltimetype t = icalWallTime(DateOf(v));
    t.hour = t.minute = t.second = 0;
    t.is_date = 1;
    return t;
}

icaltimetype icalUtc(const QDateTime &utc)
{
    icaltimetype t = icaltime_null_time();
    t.year = utc.date().year();
    t.month = utc.date().month();
    t.day = utc.date().day();
    t.hour = utc.time().hour();
    t.minute = utc.time().minute();
    t.second = utc.time().second();
    t.zone = icaltimezone_get_utc_timezone();
    return t;
}

QDateTime utcOfWallTime(TDateTime v, const ZoneMode &m)
{
    const QDateTime local = ToQDateTime(v);
    return QDateTime(local.date(), local.time(), m.zone).toUTC();
}

// A date-time property of a note time in the zone's form.
icalproperty *timeProperty(icalproperty *(*make)(icaltimetype), TDateTime v, bool date, const ZoneMode &m)
{
    if (date)
        return make(icalDate(v));
    switch (m.kind) {
    case ZoneMode::Utc: {
        icaltimetype t = icalWallTime(v);
        t.zone = icaltimezone_get_utc_timezone();
        return make(t);
    }
    case ZoneMode::Tzid: {
        icalproperty *p = make(icalWallTime(v));
        icalproperty_add_parameter(p, icalparameter_new_tzid(m.tzid.constData()));
        return p;
    }
    case ZoneMode::Floating: break;
    }
    return make(icalWallTime(v));
}

// UNTIL is UTC for zoned starts, and of the start's own kind otherwise.
QString untilText(TDateTime v, bool date, const ZoneMode &m)
{
    if (date)
        return ToQDate(v).toString(QStringLiteral("yyyyMMdd"));
    if (m.kind == ZoneMode::Floating)
        return ToQDateTime(v).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    const QDateTime utc = m.kind == ZoneMode::Utc ? QDateTime(ToQDateTime(v).date(), ToQDateTime(v).time(), QTimeZone::utc())
                                                  : utcOfWallTime(v, m);
    return utc.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

const char *const DayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

QString dayCodes(int mask)
{
    QStringList codes;
    for (int i = 0; i < 7; ++i) {
        if (mask & (1 << i))
            codes.append(QString::fromLatin1(DayCodes[i]));
    }
    return codes.join(QLatin1Char(','));
}

// BYDAY (and BYSETPOS) of an ordinal and day kind.
QString ordinalParts(int ordinal, int dayKind)
{
    const int position = ordinal == Recurrence::LastOrdinal ? -1 : ordinal + 1;
    switch (dayKind) {
    case Recurrence::AnyDay: return QStringLiteral("BYDAY=SU,MO,TU,WE,TH,FR,SA;BYSETPOS=%1").arg(position);
    case Recurrence::Weekday: return QStringLiteral("BYDAY=MO,TU,WE,TH,FR;BYSETPOS=%1").arg(position);
    case Recurrence::WeekendDay: return QStringLiteral("BYDAY=SU,SA;BYSETPOS=%1").arg(position);
    default:
        return QStringLiteral("BYDAY=%1%2").arg(position).arg(QString::fromLatin1(DayCodes[dayKind - Recurrence::FirstNamedDay]));
    }
}

// The days of the start's week (Sunday to Saturday) after the start that a
// weekly RRULE produces but our walk leaves out: it begins with the next
// N-th week.
std::vector<TDateTime> startWeekDaysLeftOut(const TRepeatRule &r, TDateTime start)
{
    std::vector<TDateTime> days;
    const TDateTime first = DateOf(start);
    const int fromSunday = DayOfWeek(first) % 7; // Sunday 0 ... Saturday 6
    for (int i = 1; i < 7 - fromSunday; ++i) {
        if (r.recParam2 & Recurrence::WeekdayBit(first + i))
            days.push_back(CombineDateTime(first + i, start));
    }
    return days;
}

// The RRULE text of a rule that repeats, and the occurrences it adds that
// ours lacks (written as EXDATE).
QString ruleText(const TRepeatRule &r, TDateTime start, bool allDay, const ZoneMode &m,
                 std::vector<TDateTime> &leftOut)
{
    QString rule;
    switch (r.recType) {
    case Recurrence::Daily:
        if (r.recSubtype == Recurrence::EveryNDays)
            rule = QStringLiteral("FREQ=DAILY;INTERVAL=%1").arg(r.recParam1);
        else if (r.recSubtype == Recurrence::EveryWeekday)
            rule = QStringLiteral("FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR");
        else
            rule = QStringLiteral("FREQ=DAILY;BYDAY=SU,SA");
        break;
    case Recurrence::Weekly:
        rule = QStringLiteral("FREQ=WEEKLY;INTERVAL=%1;BYDAY=%2;WKST=SU").arg(r.recParam1).arg(dayCodes(r.recParam2));
        leftOut = startWeekDaysLeftOut(r, start);
        break;
    case Recurrence::Monthly:
        if (r.recSubtype == Recurrence::ByDay)
            rule = QStringLiteral("FREQ=MONTHLY;INTERVAL=%1;BYMONTHDAY=%2").arg(r.recParam2).arg(r.recParam1);
        else
            rule = QStringLiteral("FREQ=MONTHLY;INTERVAL=%1;%2").arg(r.recParam3).arg(ordinalParts(r.recParam1, r.recParam2));
        break;
    case Recurrence::Yearly:
        if (r.recSubtype == Recurrence::ByDay)
            rule = QStringLiteral("FREQ=YEARLY;BYMONTH=%1;BYMONTHDAY=%2").arg(r.recParam1 + 1).arg(r.recParam2);
        else
            rule = QStringLiteral("FREQ=YEARLY;BYMONTH=%1;%2").arg(r.recParam3 + 1).arg(ordinalParts(r.recParam1, r.recParam2));
        break;
    default: return {};
    }
    if (r.endOccurences > 0) {
        // COUNT also counts the instances EXDATE takes out again.
        const int count = std::min(r.endOccurences, TRuleSeries::MaxCount);
        rule += QStringLiteral(";COUNT=%1").arg(count + static_cast<int>(leftOut.size()));
    } else if (r.endOccurences == Recurrence::EndByDate) {
        // Ours stops before the end-by day; a weekly walk from midnight
        // also takes the end-by day itself.
        const TDateTime endBy = DateOf(r.endDateTime);
        const bool weeklyFromMidnight = r.recType == Recurrence::Weekly && TimeOf(start) == 0;
        const TDateTime last = weeklyFromMidnight ? endBy : CombineDateTime(endBy - 1, start);
        std::erase_if(leftOut, [&](TDateTime d) { return earlier(last, d); });
        rule += QStringLiteral(";UNTIL=") + untilText(last, allDay, m);
    }
    return rule;
}

void addX(icalcomponent *c, const char *name, const QString &value)
{
    icalproperty *p = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(p, name);
    icalcomponent_add_property(c, p);
}

icaldurationtype durationOf(TDateTime difference)
{
    icaldurationtype d = icaldurationtype_null_duration();
    qint64 seconds = std::llround(difference * 86400.0);
    d.is_neg = seconds < 0 ? 1 : 0;
    seconds = std::llabs(seconds);
    // Whole days stay nominal days, so "a day before" keeps its wall-clock
    // time across a daylight-saving change.
    d.days = static_cast<unsigned int>(seconds / 86400);
    seconds %= 86400;
    d.hours = static_cast<unsigned int>(seconds / 3600);
    d.minutes = static_cast<unsigned int>(seconds % 3600 / 60);
    d.seconds = static_cast<unsigned int>(seconds % 60);
    return d;
}

icalcomponent *alarmComponent(const TExchangeNote &n, bool allDay)
{
    const TExchangeAlarm &a = *n.alarm;
    icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    const QString description = n.subject.isEmpty() ? QStringLiteral("Reminder") : n.subject;
    icalcomponent_add_property(alarm, icalproperty_new_description(description.toUtf8().constData()));
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = durationOf(DaysBetween(allDay ? DateOf(n.start) : n.start, a.alarmTime));
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    addX(alarm, "X-SELVANE-SNOOZE", QStringLiteral("%1,%2").arg(a.snoozeValue).arg(a.snoozeType));
    addX(alarm, "X-SELVANE-PLAY-SOUND", a.playSound ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    if (!a.soundFile.isEmpty())
        addX(alarm, "X-SELVANE-SOUND", a.soundFile);
    return alarm;
}

QByteArray uidOfGuid(const QString &guid)
{
    const QUuid id = QUuid::fromString(guid);
    const QString uid = id.isNull() ? NewGuidText() : guid;
    return QUuid::fromString(uid).toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

QString guidKey(const QString &guid)
{
    return QUuid::fromString(guid).toString(QUuid::WithBraces).toUpper();
}

// The document's notes by GUID: a note that replaces an occurrence is
// written with its series' UID and the occurrence's start, and a replaced
// occurrence whose note is not written leaves its series as an EXDATE.
using NotesByGuid = QHash<QString, const TExchangeNote *>;

NotesByGuid notesByGuid(const std::vector<TExchangeNote> &notes)
{
    NotesByGuid byGuid;
    for (const TExchangeNote &n : notes) {
        if (!n.guid.isEmpty())
            byGuid.insert(guidKey(n.guid), &n);
    }
    return byGuid;
}

// The original start of the occurrence a note replaces: the series' time of
// day on that day.
TDateTime replacedStart(const TExchangeNote &series, TDateTime day)
{
    return series.allDay ? DateOf(day) : CombineDateTime(DateOf(day), series.start);
}

// `series`: the series whose occurrence the note replaces, when it is
// written too; `replacementWritten`: whether a replacing note is.
icalcomponent *eventComponent(const TExchangeNote &n, const ZoneMode &m, icaltimetype stamp,
                              const TExchangeNote *series,
                              const std::function<bool(const QString &)> &replacementWritten)
{
    icalcomponent *ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(ev, icalproperty_new_uid(uidOfGuid(series ? series->guid : n.guid).constData()));
    if (series) {
        icalcomponent_add_property(ev, timeProperty(icalproperty_new_recurrenceid,
                                                    replacedStart(*series, n.replaces->day), series->allDay, m));
        // The note keeps its own GUID when the file comes back.
        addX(ev, "X-SELVANE-GUID", guidKey(n.guid));
    }
    icalcomponent_add_property(ev, icalproperty_new_dtstamp(stamp));
    if (!n.subject.isEmpty())
        icalcomponent_add_property(ev, icalproperty_new_summary(n.subject.toUtf8().constData()));
    if (!n.body.isEmpty())
        icalcomponent_add_property(ev, icalproperty_new_description(n.body.toUtf8().constData()));
    const TDateTime end = earlier(n.end, n.start) ? n.start : n.end;
    icalcomponent_add_property(ev, timeProperty(icalproperty_new_dtstart, n.start, n.allDay, m));
    // An all-day DTEND is the day after the last day.
    icalcomponent_add_property(ev, timeProperty(icalproperty_new_dtend, n.allDay ? DateOf(end) + 1 : end, n.allDay, m));
    if (n.allDay) {
        // DATE values drop the times an all-day note keeps for when it stops being one.
        addX(ev, "X-SELVANE-TIMES", ToQDateTime(n.start).time().toString(QStringLiteral("HH:mm:ss.zzz")) +
                                        QLatin1Char('/') + ToQDateTime(end).time().toString(QStringLiteral("HH:mm:ss.zzz")));
    }
    if (n.rule) {
        const int span = static_cast<int>(DateOf(end) - DateOf(n.start)) + 1;
        if (TRuleSeries(*n.rule, span).repeats()) {
            std::vector<TDateTime> leftOut;
            const QString rule = ruleText(*n.rule, n.start, n.allDay, m, leftOut);
            icalcomponent_add_property(ev, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.toLatin1().constData())));
            for (TDateTime day : leftOut)
                icalcomponent_add_property(ev, timeProperty(icalproperty_new_exdate, day, n.allDay, m));
            for (const TExchangeException &x : n.exceptions) {
                if (x.replacementGuid.isEmpty() || !replacementWritten(x.replacementGuid))
                    icalcomponent_add_property(
                        ev, timeProperty(icalproperty_new_exdate, replacedStart(n, x.day), n.allDay, m));
            }
        }
    }
    if (n.alarm)
        icalcomponent_add_component(ev, alarmComponent(n, n.allDay));
    return ev;
}

icalcomponent *todoComponent(const TExchangeTask &t, const ZoneMode &m, icaltimetype stamp)
{
    icalcomponent *todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(todo, icalproperty_new_uid(uidOfGuid(QString()).constData()));
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(todo, icalproperty_new_summary(t.subject.toUtf8().constData()));
    if (t.created != 0) {
        const QDateTime created = m.kind == ZoneMode::Tzid ? utcOfWallTime(t.created, m)
                                                           : QDateTime(ToQDate(t.created), ToQDateTime(t.created).time(), QTimeZone::utc());
        icalcomponent_add_property(todo, icalproperty_new_created(icalUtc(created)));
    }
    icalcomponent_add_property(todo, icalproperty_new_status(t.done ? ICAL_STATUS_COMPLETED : ICAL_STATUS_NEEDSACTION));
    if (t.done)
        icalcomponent_add_property(todo, icalproperty_new_percentcomplete(100));
    return todo;
}

// ------------------------------------------------------------------ reading

// Where the wall-clock times of one property come from.
struct SourceZone
{
    const icaltimezone *ical = nullptr; // from the file's VTIMEZONE or libical's own
    QTimeZone qt;                       // a TZID only Qt knows (Windows names too)
    bool utc = false;
};

// The zone's plain name: libical's own definitions carry a prefix before it.
QByteArray zoneName(const icaltimezone *zone)
{
    const char *location = icaltimezone_get_location(const_cast<icaltimezone *>(zone));
    if (location && *location)
        return location;
    const char *tzid = icaltimezone_get_tzid(const_cast<icaltimezone *>(zone));
    return tzid ? QByteArray(tzid) : QByteArray();
}

SourceZone sourceZoneOf(icalproperty *p, const icaltimetype &t, const QTimeZone &user)
{
    SourceZone z;
    if (t.zone && icaltime_is_utc(t)) {
        z.utc = true;
    } else if (t.zone) {
        // Times in the user's own zone are wall-clock times already (our
        // own files, most local ones): no conversion to do.
        if (zoneName(t.zone) != user.id())
            z.ical = t.zone;
    } else if (icalparameter *param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
        const QByteArray tzid = icalparameter_get_tzid(param);
        QTimeZone qz(tzid);
        if (!qz.isValid())
            qz = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(tzid));
        if (qz.isValid() && qz != user)
            z.qt = qz;
    }
    return z;
}

// The user's wall-clock time of a libical time read in `source`.
TDateTime toUserTime(icaltimetype t, const SourceZone &source, const QTimeZone &user)
{
    if (t.is_date)
        return wallClock(t.year, t.month, t.day, 0, 0, 0);
    QDateTime at;
    if (source.utc) {
        at = QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), QTimeZone::utc());
    } else if (source.ical) {
        t.zone = source.ical;
        const icaltimetype u = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        at = QDateTime(QDate(u.year, u.month, u.day), QTime(u.hour, u.minute, u.second), QTimeZone::utc());
    } else if (source.qt.isValid()) {
        at = QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), source.qt);
    } else {
        // Floating: the same wall-clock time wherever the user is.
        return wallClock(t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
    if (!at.isValid())
        return 0;
    return fromQDateTime(user.isValid() ? at.toTimeZone(user) : at.toLocalTime());
}

bool validTime(const icaltimetype &t)
{
    return !icaltime_is_null_time(t) && t.year >= MinYear && t.year <= MaxYear && IsValidDate(t.year, t.month, t.day);
}

// A date-time property of `owner` as the user's time; nothing when absent or invalid.
std::optional<TDateTime> propertyTime(icalcomponent *owner, icalproperty *p, const QTimeZone &user, bool *isDate = nullptr)
{
    if (!p)
        return std::nullopt;
    const icaltimetype t = icalproperty_get_datetime_with_component(p, owner);
    if (!validTime(t))
        return std::nullopt;
    if (isDate)
        *isDate = t.is_date != 0;
    return toUserTime(t, sourceZoneOf(p, t, user), user);
}

std::optional<TDateTime> componentTime(icalcomponent *c, icalproperty_kind kind, const QTimeZone &user,
                                       bool *isDate = nullptr)
{
    return propertyTime(c, icalcomponent_get_first_property(c, kind), user, isDate);
}

QString xValue(icalcomponent *c, const char *name)
{
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        if (qstricmp(icalproperty_get_x_name(p), name) == 0)
            return text(icalproperty_get_x(p));
    }
    return {};
}

TDateTime addDuration(TDateTime base, const icaldurationtype &d)
{
    const double days = d.weeks * 7.0 + d.days + (d.hours * 3600.0 + d.minutes * 60.0 + d.seconds) / 86400.0;
    return ShiftDateTime(base, d.is_neg ? -days : days);
}

std::optional<TExchangeAlarm> alarmOf(icalcomponent *ev, TDateTime start, TDateTime end, const QTimeZone &user)
{
    icalcomponent *alarm = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT);
    if (!alarm)
        return std::nullopt;
    icalproperty *p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!p)
        return std::nullopt;
    TExchangeAlarm a;
    const icaltriggertype trigger = icalproperty_get_trigger(p);
    if (!icaltime_is_null_time(trigger.time)) {
        if (!validTime(trigger.time))
            return std::nullopt;
        a.alarmTime = toUserTime(trigger.time, sourceZoneOf(p, trigger.time, user), user);
    } else {
        icalparameter *related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
        const bool fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
        a.alarmTime = addDuration(fromEnd ? end : start, trigger.duration);
    }
    a.snoozeValue = 5;
    a.snoozeType = 0;
    a.playSound = true;
    const QStringList snooze = xValue(alarm, "X-SELVANE-SNOOZE").split(QLatin1Char(','));
    if (snooze.size() == 2) {
        bool okValue = false, okType = false;
        const int value = snooze[0].toInt(&okValue), type = snooze[1].toInt(&okType);
        if (okValue && okType && value >= 1 && value <= 99 && type >= 0 && type <= 5) {
            a.snoozeValue = value;
            a.snoozeType = type;
        }
    }
    if (xValue(alarm, "X-SELVANE-PLAY-SOUND").compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        a.playSound = false;
    a.soundFile = xValue(alarm, "X-SELVANE-SOUND");
    return a;
}

// libical drops the blanks at either end of every value, but a SUMMARY is
// kept as written. Before parsing, the line reader turns those blanks of a
// SUMMARY value into noncharacters (which Unicode sets aside for a
// program's internal use) and summaryOf turns them back.
constexpr char16_t KeptSpace = u'\uFDD0';
constexpr char16_t KeptTab = u'\uFDD1';

// One unfolded content line without its line break.
QByteArray keepSummaryLineBlanks(const QByteArray &line)
{
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return line;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype first = colon + 1, last = line.size();
    while (first < last && blank(line[first]))
        ++first;
    while (last > first && blank(line[last - 1]))
        --last;
    if (first == colon + 1 && last == line.size())
        return line;
    auto kept = [](const QByteArray &blanks) {
        QString out;
        for (char c : blanks)
            out.append(c == '\t' ? QChar(KeptTab) : QChar(KeptSpace));
        return out.toUtf8();
    };
    return line.left(colon + 1) + kept(line.mid(colon + 1, first - colon - 1)) + line.mid(first, last - first)
           + kept(line.mid(last));
}

bool isSummaryLine(const QByteArray &bytes, qsizetype at)
{
    static const QByteArray Name("SUMMARY");
    if (bytes.size() - at <= Name.size())
        return false;
    if (qstrnicmp(bytes.constData() + at, Name.constData(), Name.size()) != 0)
        return false;
    const char next = bytes[at + Name.size()];
    return next == ':' || next == ';';
}

// A SUMMARY as the file has it, with its blanks.
QString summaryOf(icalcomponent *c)
{
    QString s = text(icalcomponent_get_summary(c));
    auto restore = [](QChar &ch) {
        if (ch == QChar(KeptSpace))
            ch = QLatin1Char(' ');
        else if (ch == QChar(KeptTab))
            ch = QLatin1Char('\t');
        else
            return false;
        return true;
    };
    for (qsizetype i = 0; i < s.size() && restore(s[i]); ++i) {}
    for (qsizetype i = s.size() - 1; i >= 0 && restore(s[i]); --i) {}
    return s;
}

// The RRULEs of an event that libical could not read: it reports each as
// an X-LIC-ERROR naming the property and drops it. Their texts as written.
QStringList unreadableRulesOf(icalcomponent *ev)
{
    static const QByteArray Marker("RRULE property. Removing entire property: ");
    QStringList rules;
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_XLICERROR_PROPERTY)) {
        const QByteArray message(icalproperty_get_xlicerror(p) ? icalproperty_get_xlicerror(p) : "");
        const qsizetype at = message.indexOf(Marker);
        if (at >= 0)
            rules.append(QString::fromUtf8(message.mid(at + Marker.size())));
    }
    // A rule of readable parts that names no frequency is no rule either.
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
        if (icalproperty_get_rrule(p).freq == ICAL_NO_RECURRENCE)
            rules.append(text(icalproperty_get_value_as_string(p)));
    }
    return rules;
}

// An EXDATE or RECURRENCE-ID value: the user's time of the occurrence it
// names, and its date as written in the value's own zone. An all-day series
// is named by that date: some servers write its exceptions as midnight UTC
// (or a bare date-time), which is another day in a user's zone west of UTC.
struct OccurrenceId
{
    TDateTime at = 0;
    TDateTime writtenDay = 0;
    bool isDate = false;
};

std::optional<OccurrenceId> occurrenceIdOf(icalcomponent *owner, icalproperty *p, const QTimeZone &user)
{
    if (!p)
        return std::nullopt;
    const icaltimetype t = icalproperty_get_datetime_with_component(p, owner);
    if (!validTime(t))
        return std::nullopt;
    OccurrenceId id;
    id.isDate = t.is_date != 0;
    id.at = toUserTime(t, sourceZoneOf(p, t, user), user);
    id.writtenDay = wallClock(t.year, t.month, t.day, 0, 0, 0);
    return id;
}

// The day of the series' occurrence an id names.
TDateTime occurrenceDay(const OccurrenceId &id, bool allDaySeries)
{
    return allDaySeries ? id.writtenDay : DateOf(id.at);
}

bool isThisAndFuture(icalproperty *recurrenceId)
{
    icalparameter *range =
        recurrenceId ? icalproperty_get_first_parameter(recurrenceId, ICAL_RANGE_PARAMETER) : nullptr;
    return range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
}

// An RDATE: its start, and its end when it is a period (start/end or
// start/duration), as the user's times; a zero start when unusable.
std::pair<TDateTime, std::optional<TDateTime>> rdateOf(icalproperty *p, const QTimeZone &user)
{
    const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
    if (!icaltime_is_null_time(rdate.time))
        return {validTime(rdate.time) ? toUserTime(rdate.time, sourceZoneOf(p, rdate.time, user), user) : 0,
                std::nullopt};
    const icalperiodtype &period = rdate.period;
    if (!validTime(period.start))
        return {0, std::nullopt};
    const TDateTime start = toUserTime(period.start, sourceZoneOf(p, period.start, user), user);
    std::optional<TDateTime> end;
    if (!icaltime_is_null_time(period.end)) {
        if (validTime(period.end))
            end = toUserTime(period.end, sourceZoneOf(p, period.end, user), user);
    } else {
        end = addDuration(start, period.duration);
    }
    if (end && earlier(*end, start))
        end = start;
    return {start, end};
}

// One VEVENT read as a note; false when it has no valid start.
bool readEvent(icalcomponent *ev, const QTimeZone &user, TExchangeNote &n)
{
    bool isDate = false;
    const std::optional<TDateTime> start = componentTime(ev, ICAL_DTSTART_PROPERTY, user, &isDate);
    if (!start)
        return false;
    n.subject = summaryOf(ev);
    n.body = text(icalcomponent_get_description(ev));
    n.allDay = isDate;
    n.start = *start;
    std::optional<TDateTime> end = componentTime(ev, ICAL_DTEND_PROPERTY, user);
    if (!end) {
        if (icalproperty *d = icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY))
            end = addDuration(n.start, icalproperty_get_duration(d));
    }
    if (isDate) {
        // DTEND is the day after the last day; the note ends just before it,
        // or at the time our own export kept.
        const TDateTime endDay = end && earlier(n.start, DateOf(*end)) ? DateOf(*end) : DateOf(n.start) + 1;
        n.end = ShiftDateTime(endDay, -OneMs);
        const QStringList times = xValue(ev, "X-SELVANE-TIMES").split(QLatin1Char('/'));
        if (times.size() == 2) {
            const QTime from = QTime::fromString(times[0], QStringLiteral("HH:mm:ss.zzz"));
            const QTime to = QTime::fromString(times[1], QStringLiteral("HH:mm:ss.zzz"));
            if (from.isValid() && to.isValid()) {
                const TDateTime start = CombineDateTime(n.start, FromQTime(from));
                const TDateTime last = CombineDateTime(endDay - 1, FromQTime(to));
                if (!earlier(last, start)) {
                    n.start = start;
                    n.end = last;
                }
            }
        }
    } else {
        n.end = end && !earlier(*end, n.start) ? *end : n.start;
    }
    n.alarm = alarmOf(ev, isDate ? DateOf(n.start) : n.start, n.end, user);
    return true;
}

QString userTimeKeyText(TDateTime v) { return ToQDateTime(v).toString(Qt::ISODate); }

// The occurrences of a repeating event, in the user's times, as the file
// means them: DTSTART first, then each RRULE's and RDATE's instances,
// without EXDATEs and the occurrences of overrides.
struct SeriesSource
{
    std::shared_ptr<icalcomponent> root; // keeps the zones and the event alive
    icalcomponent *event = nullptr;
    icaltimetype dtstart{};
    SourceZone zone;
    QTimeZone user;
    bool allDay = false;
    TDateTime start = 0;
    std::vector<icalrecurrencetype> rules;
    std::vector<TDateTime> rdates;
    QSet<qint64> excluded;     // occurrences taken out, by key()
    QSet<qint64> excludedDays; // whole days taken out of a timed series

    qint64 key(TDateTime v) const { return allDay ? dayKey(v) : minuteKey(v); }

    // Starts within [from, to), at most `cap`; `complete` when the series
    // has no further start at all; `capped` when the cap or the step limit
    // stopped the walk before `to`.
    std::vector<TDateTime> starts(TDateTime from, TDateTime to, size_t cap, bool *complete = nullptr,
                                  bool *capped = nullptr) const
    {
        std::vector<TDateTime> out;
        QSet<qint64> seen;
        bool endless = false;
        bool stoppedShort = false;
        auto take = [&](TDateTime v) {
            const qint64 k = key(v);
            if (earlier(v, from) || !earlier(v, to) || excluded.contains(k) || seen.contains(k)
                || excludedDays.contains(dayKey(v)))
                return;
            seen.insert(k);
            out.push_back(v);
        };
        take(start);
        for (const icalrecurrencetype &rule : rules) {
            icalrecur_iterator *it = icalrecur_iterator_new(rule, dtstart);
            if (!it)
                continue;
            long steps = 0;
            // DTSTART is the first of COUNT occurrences even off the
            // pattern, where libical's walk leaves it out.
            long allowed = rule.count > 0 ? rule.count : std::numeric_limits<long>::max();
            for (bool first = true;; first = false) {
                icaltimetype t = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(t))
                    break;
                if (++steps > MaxWalkSteps || out.size() > cap) {
                    endless = true;
                    stoppedShort = true;
                    break;
                }
                if (!validTime(t))
                    break;
                const TDateTime v = toUserTime(t, zone, user);
                if (first && rule.count > 0 && key(v) != key(start))
                    --allowed;
                if (allowed-- <= 0)
                    break;
                if (!earlier(v, to)) {
                    endless = true;
                    break;
                }
                take(v);
            }
            icalrecur_iterator_free(it);
        }
        for (TDateTime v : rdates) {
            if (v != 0)
                take(v);
        }
        std::sort(out.begin(), out.end(), earlier);
        if (out.size() > cap) {
            out.resize(cap);
            endless = true;
            stoppedShort = true;
        }
        if (complete)
            *complete = !endless;
        if (capped)
            *capped = stoppedShort;
        return out;
    }
};

bool arrayEmpty(const short *values) { return values[0] == ICAL_RECURRENCE_ARRAY_MAX; }

std::vector<short> arrayValues(const short *values, int size)
{
    std::vector<short> out;
    for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out.push_back(values[i]);
    return out;
}

int weekdayBitOf(icalrecurrencetype_weekday day) { return 1 << (static_cast<int>(day) - 1); } // SU = 1

// The BYDAY days without positions as a weekday mask; -1 when any has a position.
int plainDayMask(const std::vector<short> &days)
{
    int mask = 0;
    for (short d : days) {
        if (icalrecurrencetype_day_position(d) != 0)
            return -1;
        mask |= weekdayBitOf(icalrecurrencetype_day_day_of_week(d));
    }
    return mask;
}

constexpr int WorkdayMask = Recurrence::MondayBit | Recurrence::TuesdayBit | Recurrence::WednesdayBit |
                            Recurrence::ThursdayBit | Recurrence::FridayBit;
constexpr int WeekendMask = Recurrence::SaturdayBit | Recurrence::SundayBit;

// Ordinal and day kind of the BYDAY/BYSETPOS/BYMONTHDAY parts of a monthly
// or yearly rule; false when they name no single day of ours.
bool ordinalOf(const icalrecurrencetype &r, int &ordinal, int &dayKind)
{
    const std::vector<short> days = arrayValues(r.by_day, ICAL_BY_DAY_SIZE);
    const std::vector<short> setpos = arrayValues(r.by_set_pos, ICAL_BY_SETPOS_SIZE);
    const std::vector<short> monthdays = arrayValues(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    auto ordinalOfPosition = [&](int position) {
        if (position >= 1 && position <= 4) {
            ordinal = position - 1;
            return true;
        }
        if (position == -1) {
            ordinal = Recurrence::LastOrdinal;
            return true;
        }
        return false;
    };
    if (days.empty() && setpos.empty() && monthdays.size() == 1 && monthdays[0] == -1) {
        ordinal = Recurrence::LastOrdinal;
        dayKind = Recurrence::AnyDay;
        return true;
    }
    if (!monthdays.empty())
        return false;
    if (days.size() == 1 && setpos.empty()) {
        dayKind = Recurrence::FirstNamedDay + static_cast<int>(icalrecurrencetype_day_day_of_week(days[0])) - 1;
        return ordinalOfPosition(icalrecurrencetype_day_position(days[0]));
    }
    if (setpos.size() != 1)
        return false;
    const int mask = plainDayMask(days);
    if (mask == Recurrence::AllWeekdayBits)
        dayKind = Recurrence::AnyDay;
    else if (mask == WorkdayMask)
        dayKind = Recurrence::Weekday;
    else if (mask == WeekendMask)
        dayKind = Recurrence::WeekendDay;
    else if (mask > 0 && (mask & (mask - 1)) == 0)
        dayKind = Recurrence::FirstNamedDay + static_cast<int>(std::log2(mask));
    else
        return false;
    return ordinalOfPosition(setpos[0]);
}

// Our rule kind for an RRULE, without its end; nothing when ours has none.
std::optional<TRepeatRule> patternOf(const icalrecurrencetype &r, TDateTime start)
{
    if (!arrayEmpty(r.by_second) || !arrayEmpty(r.by_minute) || !arrayEmpty(r.by_hour) || !arrayEmpty(r.by_year_day)
        || !arrayEmpty(r.by_week_no) || (r.rscale && *r.rscale))
        return std::nullopt;
    const int interval = r.interval < 1 ? 1 : r.interval;
    if (interval > TRuleSeries::MaxInterval)
        return std::nullopt;
    const std::vector<short> days = arrayValues(r.by_day, ICAL_BY_DAY_SIZE);
    const std::vector<short> setpos = arrayValues(r.by_set_pos, ICAL_BY_SETPOS_SIZE);
    const std::vector<short> monthdays = arrayValues(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const std::vector<short> months = arrayValues(r.by_month, ICAL_BY_MONTH_SIZE);
    int year = 0, month = 0, day = 0;
    DecodeDate(start, year, month, day);
    TRepeatRule rule;
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE: {
        if (!setpos.empty() || !monthdays.empty() || !months.empty())
            return std::nullopt;
        rule.recType = Recurrence::Daily;
        const int mask = plainDayMask(days);
        if (days.empty()) {
            rule.recSubtype = Recurrence::EveryNDays;
            rule.recParam1 = interval;
        } else if (interval == 1 && mask == WorkdayMask) {
            rule.recSubtype = Recurrence::EveryWeekday;
        } else if (interval == 1 && mask == WeekendMask) {
            rule.recSubtype = Recurrence::EveryWeekendDay;
        } else {
            return std::nullopt;
        }
        return rule;
    }
    case ICAL_WEEKLY_RECURRENCE: {
        if (!setpos.empty() || !monthdays.empty() || !months.empty())
            return std::nullopt;
        const int mask = days.empty() ? Recurrence::WeekdayBit(start) : plainDayMask(days);
        if (mask <= 0)
            return std::nullopt;
        rule.recType = Recurrence::Weekly;
        rule.recParam1 = interval;
        rule.recParam2 = mask;
        return rule;
    }
    case ICAL_MONTHLY_RECURRENCE: {
        if (!months.empty())
            return std::nullopt;
        rule.recType = Recurrence::Monthly;
        if (days.empty() && setpos.empty() && (monthdays.empty() || (monthdays.size() == 1 && monthdays[0] > 0))) {
            rule.recSubtype = Recurrence::ByDay;
            rule.recParam1 = monthdays.empty() ? day : monthdays[0];
            rule.recParam2 = interval;
            return rule;
        }
        int ordinal = 0, kind = 0;
        if (!ordinalOf(r, ordinal, kind))
            return std::nullopt;
        rule.recSubtype = Recurrence::ByOrdinal;
        rule.recParam1 = ordinal;
        rule.recParam2 = kind;
        rule.recParam3 = interval;
        return rule;
    }
    case ICAL_YEARLY_RECURRENCE: {
        if (interval != 1 || months.size() > 1)
            return std::nullopt;
        // BYMONTHDAY or BYDAY without BYMONTH names days of every month.
        if (months.empty() && (!monthdays.empty() || !days.empty()))
            return std::nullopt;
        const int m = months.empty() ? month : months[0];
        if (m < 1 || m > 12)
            return std::nullopt;
        rule.recType = Recurrence::Yearly;
        if (days.empty() && setpos.empty() && (monthdays.empty() || (monthdays.size() == 1 && monthdays[0] > 0))) {
            rule.recSubtype = Recurrence::ByDay;
            rule.recParam1 = m - 1;
            rule.recParam2 = monthdays.empty() ? day : monthdays[0];
            return rule;
        }
        int ordinal = 0, kind = 0;
        if (!ordinalOf(r, ordinal, kind))
            return std::nullopt;
        rule.recSubtype = Recurrence::ByOrdinal;
        rule.recParam1 = ordinal;
        rule.recParam2 = kind;
        rule.recParam3 = m - 1;
        return rule;
    }
    default: return std::nullopt;
    }
}

// What one repeating event becomes.
struct Mapping
{
    std::optional<TRepeatRule> rule;     // ours, equal to the file's
    std::vector<TDateTime> separateStarts; // occurrences written as notes of their own
    bool expand = false;                 // no rule of ours fits
};

Mapping mapSeries(const SeriesSource &s, const TExchangeNote &note)
{
    Mapping m;
    m.expand = true;
    if (s.rules.size() != 1 || !s.rdates.empty())
        return m;
    const icalrecurrencetype &r = s.rules.front();
    std::optional<TRepeatRule> rule = patternOf(r, s.start);
    if (!rule)
        return m;
    const bool finite = r.count > 0 || !icaltime_is_null_time(r.until);
    bool complete = false;
    const TDateTime far = ShiftDateTime(s.start, 200 * 366.0);
    std::vector<TDateTime> file =
        s.starts(s.start, far, finite ? MaxFiniteOccurrences + 8 : CheckedOccurrences, &complete);
    const bool otherZone = s.zone.ical || s.zone.utc || s.zone.qt.isValid();
    const TDateTime zoneDaysEnd = ShiftDateTime(s.start, CheckedZoneDays);
    if (!complete && otherZone && !file.empty() && earlier(file.back(), zoneDaysEnd))
        file = s.starts(s.start, zoneDaysEnd, MaxCheckedOccurrences, &complete);
    if (finite && !complete)
        return m;
    if (file.empty() || file.front() != s.start)
        return m; // the start itself is taken out: ours always has it
    if (file.size() == 1) {
        m.expand = false; // nothing repeats
        return m;
    }
    // Ours begins a weekly series with the N-th week after the start's
    // week; those days of the start's week become notes of their own.
    std::vector<TDateTime> separate;
    if (rule->recType == Recurrence::Weekly) {
        const TDateTime nextSunday = DateOf(s.start) + (7 - DayOfWeek(s.start) % 7);
        for (size_t i = 1; i < file.size() && earlier(file[i], nextSunday); ++i)
            separate.push_back(file[i]);
    }
    const size_t ours = file.size() - separate.size();
    rule->startDateTime = s.start;
    if (ours == 1) {
        // Only the start is left for a rule: no rule at all.
        m.expand = false;
        m.separateStarts = separate;
        return m;
    }
    // Ours must give exactly the file's occurrences (less the separate ones).
    QSet<qint64> separateKeys;
    for (TDateTime v : separate)
        separateKeys.insert(s.key(v));
    std::vector<qint64> fileKeys;
    for (TDateTime v : file) {
        if (!separateKeys.contains(s.key(v)))
            fileKeys.push_back(s.key(v));
    }
    const int span = static_cast<int>(DateOf(note.end) - DateOf(note.start)) + 1;
    auto same = [&](const TRepeatRule &candidate) {
        const TRuleSeries series(candidate, span);
        const TRuleSeries::Day from = static_cast<TRuleSeries::Day>(DateOf(s.start));
        const TRuleSeries::Day to = complete ? static_cast<TRuleSeries::Day>(DateOf(far))
                                             : static_cast<TRuleSeries::Day>(DateOf(file.back())) + 1;
        const std::vector<TRuleSeries::Day> days = series.Starts(from, to);
        if (days.size() != fileKeys.size())
            return false;
        for (size_t i = 0; i < days.size(); ++i) {
            if (s.key(CombineDateTime(static_cast<TDateTime>(days[i]), s.start)) != fileKeys[i])
                return false;
        }
        return true;
    };
    std::vector<TRepeatRule> candidates;
    if (r.count > 0) {
        if (ours > static_cast<size_t>(TRuleSeries::MaxCount))
            return m;
        rule->endOccurences = static_cast<int>(ours);
        rule->endDateTime = note.end;
        candidates.push_back(*rule);
    } else if (!icaltime_is_null_time(r.until)) {
        // Ours ends before its end-by day (a weekly walk from midnight on
        // it): first the day UNTIL names, as our own export writes it, then
        // the day the last occurrence gives.
        const bool weeklyFromMidnight = rule->recType == Recurrence::Weekly && TimeOf(s.start) == 0;
        rule->endOccurences = Recurrence::EndByDate;
        SourceZone untilZone = s.zone;
        if (icaltime_is_utc(r.until)) {
            untilZone = SourceZone{};
            untilZone.utc = true;
        }
        if (validTime(r.until)) {
            const TDateTime until = toUserTime(r.until, untilZone, s.user);
            rule->endDateTime = weeklyFromMidnight ? DateOf(until) : DateOf(until) + 1;
            candidates.push_back(*rule);
        }
        rule->endDateTime = weeklyFromMidnight ? DateOf(file.back()) : DateOf(file.back()) + 1;
        candidates.push_back(*rule);
    } else {
        rule->endOccurences = Recurrence::NoEnd;
        rule->endDateTime = note.end;
        candidates.push_back(*rule);
    }
    for (const TRepeatRule &candidate : candidates) {
        if (same(candidate)) {
            m.rule = candidate;
            m.separateStarts = separate;
            m.expand = false;
            return m;
        }
    }
    return m;
}

TExchangeNote occurrenceNote(const TExchangeNote &model, const QString &uid, TDateTime at)
{
    TExchangeNote n = model;
    // All-day occurrences move by whole days and keep the model's times.
    const double shift = model.allDay ? DateOf(at) - DateOf(model.start) : DaysBetween(model.start, at);
    n.start = ShiftDateTime(model.start, shift);
    n.end = ShiftDateTime(model.end, shift);
    if (n.alarm)
        n.alarm->alarmTime = ShiftDateTime(n.alarm->alarmTime, shift);
    n.rule.reset();
    n.hasPattern = false;
    n.exceptions.clear();
    n.replaces.reset();
    n.guid = GuidForUid(uid, userTimeKeyText(at));
    return n;
}

// An occurrence the file takes out of a series: an EXDATE, or the
// RECURRENCE-ID of an override (`override` indexes the overriding notes;
// -1 when the occurrence is only removed, as a cancelled override does).
struct Exclusion
{
    OccurrenceId id;
    int override = -1;
    bool thisAndFuture = false;
};

// A series' part from a "this and all following" override on: the
// override's note with the series' rule, its occurrences those of the
// series from `fromDay` on, each moved by `offsetDays`. Days of its first
// week that a weekly rule of ours leaves out are notes of their own.
struct SeriesPart
{
    TExchangeNote *note = nullptr;
    TRuleSeries::Day fromDay = 0;
    TRuleSeries::Day offsetDays = 0;
    std::vector<TRuleSeries::Day> separateDays;
};

// The rule of ours for a part starting with `note`: the file's rule read
// from the part's start, whose occurrences (with the part's separate days)
// are the series' from `fromDay` on, moved by the same days, checked over
// years. False when no rule of ours is.
bool carryRule(const icalrecurrencetype &rrule, const TRuleSeries &series, int span, SeriesPart &part)
{
    const TExchangeNote &note = *part.note;
    std::optional<TRepeatRule> rule = patternOf(rrule, note.start);
    if (!rule)
        return false;
    rule->startDateTime = note.start;
    rule->endDateTime = note.end;
    rule->endOccurences = Recurrence::NoEnd;
    const TRuleSeries::Day offset = static_cast<TRuleSeries::Day>(DateOf(note.start)) - part.fromDay;
    const std::vector<TRuleSeries::Day> original = series.Starts(part.fromDay, part.fromDay + 8 * 366);
    if (original.empty() || original.front() != part.fromDay)
        return false;
    const TRuleSeries::Day first = part.fromDay + offset;
    const TRuleSeries::Day nextSunday = first + (7 - DayOfWeek(static_cast<TDateTime>(first)) % 7);
    std::vector<TRuleSeries::Day> expected, separate;
    for (TRuleSeries::Day d : original) {
        const TRuleSeries::Day moved = d + offset;
        if (rule->recType == Recurrence::Weekly && moved > first && moved < nextSunday)
            separate.push_back(moved);
        else
            expected.push_back(moved);
    }
    if (TRuleSeries(*rule, span).Starts(first, expected.back() + 1) != expected)
        return false;
    part.note->rule = rule;
    part.note->hasPattern = true;
    part.offsetDays = offset;
    part.separateDays = std::move(separate);
    return true;
}

// Turns what the file takes out of a series mapped to a rule of ours into
// the series' exceptions: removed occurrences, overrides that replace one
// (linked both ways), and "this and all following" overrides, each of which
// ends the series (or the part before it) the day before and carries the
// rule on from its own start. Days the rule of ours leaves to notes of
// their own (`separateStarts`) are taken out of those instead. An override
// of no occurrence stays a note of its own. Dropped when the series itself
// keeps no occurrence; Expand (and nothing changed) when a "this and all
// following" override has no rule of ours to carry it on.
enum class Taken { Kept, Dropped, Expand };

Taken takeExceptions(TExchangeNote &series, Mapping &mapping, const icalrecurrencetype &rrule, const QString &uid,
                     std::vector<Exclusion> exclusions, const std::function<TExchangeNote *(int)> &overrideNote,
                     std::vector<TExchangeNote> &separateNotes)
{
    const int span = static_cast<int>(DateOf(series.end) - DateOf(series.start)) + 1;
    std::optional<TRuleSeries> rule;
    if (mapping.rule)
        rule.emplace(*mapping.rule, span);
    auto dayOf = [&](const Exclusion &x) { return static_cast<TRuleSeries::Day>(occurrenceDay(x.id, series.allDay)); };
    std::stable_sort(exclusions.begin(), exclusions.end(),
                     [&](const Exclusion &a, const Exclusion &b) { return dayOf(a) < dayOf(b); });
    // Whether an exclusion names the rule's occurrence on its day.
    auto namesOccurrence = [&](const Exclusion &x) {
        const TRuleSeries::Day day = dayOf(x);
        if (!rule || !rule->StartsOn(day))
            return false;
        if (series.allDay || x.id.isDate)
            return true;
        return minuteKey(x.id.at) == minuteKey(CombineDateTime(static_cast<TDateTime>(day), series.start));
    };

    // The parts: the series, then each "this and following" override that
    // a rule of ours can carry on; a cancelled one ends the last part.
    std::vector<SeriesPart> parts{{&series, rule ? rule->firstDay() : 0, 0, {}}};
    std::optional<TRuleSeries::Day> endedAt;
    std::vector<bool> taken(exclusions.size(), false);
    for (size_t i = 0; i < exclusions.size() && rule && !endedAt; ++i) {
        const Exclusion &x = exclusions[i];
        if (!x.thisAndFuture || !namesOccurrence(x) || (parts.size() > 1 && dayOf(x) <= parts.back().fromDay))
            continue;
        if (x.override < 0) {
            endedAt = dayOf(x);
            taken[i] = true;
            continue;
        }
        SeriesPart part{overrideNote(x.override), dayOf(x), 0, {}};
        // Not within the first week's days of their own, and carried on by a rule of ours.
        const bool inFirstWeek = !mapping.separateStarts.empty() && dayOf(x) <= DateOf(mapping.separateStarts.back());
        if (inFirstWeek || !carryRule(rrule, *rule, span, part)) {
            for (size_t p = 1; p < parts.size(); ++p) {
                parts[p].note->rule.reset();
                parts[p].note->hasPattern = false;
            }
            return Taken::Expand;
        }
        parts.push_back(std::move(part));
        taken[i] = true;
    }
    // Each part's end: a counted series shares its count out, a series by
    // date or without end ends each part before the next one begins.
    const TRepeatRule whole = rule ? *mapping.rule : TRepeatRule{};
    auto startsBefore = [&](TRuleSeries::Day day) {
        return static_cast<int>(rule->Starts(rule->firstDay(), day).size());
    };
    for (size_t p = 0; p < parts.size() && rule; ++p) {
        TRepeatRule &r = p == 0 ? *mapping.rule : *parts[p].note->rule;
        const bool last = p + 1 == parts.size();
        const std::optional<TRuleSeries::Day> next = last ? endedAt : std::optional(parts[p + 1].fromDay);
        if (!next && p == 0)
            break; // the series as it is
        const int before = startsBefore(parts[p].fromDay);
        if (whole.endOccurences > 0) {
            const int upTo = next ? startsBefore(*next) : std::min(whole.endOccurences, TRuleSeries::MaxCount);
            r.endOccurences = upTo - before - static_cast<int>(parts[p].separateDays.size());
            continue;
        }
        const bool weeklyFromMidnight = r.recType == Recurrence::Weekly && TimeOf(r.startDateTime) == 0;
        std::optional<TRuleSeries::Day> endBy; // the first day the part no longer has
        if (next)
            endBy = *next + parts[p].offsetDays;
        else if (whole.endOccurences == Recurrence::EndByDate) {
            const TRuleSeries::Day endByDay = static_cast<TRuleSeries::Day>(DateOf(whole.endDateTime));
            if (const std::optional<TRuleSeries::Day> lastStart = rule->LastStartBefore(endByDay + 1))
                endBy = *lastStart + parts[p].offsetDays + 1;
        }
        if (endBy) {
            r.endOccurences = Recurrence::EndByDate;
            r.endDateTime = static_cast<TDateTime>(weeklyFromMidnight ? *endBy - 1 : *endBy);
        }
    }
    // Split at its first occurrence, or that one cancelled with all after it, the series keeps nothing.
    const TRuleSeries::Day seriesEnd =
        parts.size() > 1 ? parts[1].fromDay : endedAt.value_or(std::numeric_limits<TRuleSeries::Day>::max());
    const bool seriesKept = !rule || seriesEnd > rule->firstDay();

    // The remaining exclusions, each in the part its day falls into.
    for (size_t i = 0; i < exclusions.size(); ++i) {
        if (taken[i])
            continue;
        const Exclusion &x = exclusions[i];
        TExchangeNote *replacement = x.override >= 0 ? overrideNote(x.override) : nullptr;
        if (namesOccurrence(x)) {
            const TRuleSeries::Day day = dayOf(x);
            if (endedAt && day >= *endedAt)
                continue;
            SeriesPart *part = &parts.front();
            for (SeriesPart &candidate : parts) {
                if (candidate.fromDay <= day)
                    part = &candidate;
            }
            if (part != &parts.front() && day == part->fromDay)
                continue; // the part's own start: its override says what it is
            const TDateTime partDay = static_cast<TDateTime>(day + part->offsetDays);
            if (std::erase(part->separateDays, day + part->offsetDays) > 0)
                continue; // a note of its own, now taken out or replaced
            std::vector<TExchangeException> &list = part->note->exceptions;
            auto same =
                std::find_if(list.begin(), list.end(), [&](const TExchangeException &e) { return e.day == partDay; });
            const QString guid = replacement ? replacement->guid : QString();
            if (same == list.end())
                list.push_back({partDay, guid});
            else if (same->replacementGuid.isEmpty() && replacement)
                same->replacementGuid = guid; // an override wins over an EXDATE of its day
            else
                continue;
            if (replacement)
                replacement->replaces = TExchangeNote::Replaced{part->note->guid, partDay};
            continue;
        }
        // A day of the first week that is a note of its own.
        std::erase_if(mapping.separateStarts, [&](TDateTime v) {
            if (series.allDay || x.id.isDate)
                return dayKey(v) == dayKey(occurrenceDay(x.id, series.allDay));
            return minuteKey(v) == minuteKey(x.id.at);
        });
        // Without a rule of ours the series' start may be all there is.
        if (!rule
            && (series.allDay || x.id.isDate ? dayKey(occurrenceDay(x.id, series.allDay)) == dayKey(series.start)
                                             : minuteKey(x.id.at) == minuteKey(series.start)))
            return Taken::Dropped;
    }
    for (const SeriesPart &part : parts) {
        std::sort(part.note->exceptions.begin(), part.note->exceptions.end(),
                  [](const TExchangeException &a, const TExchangeException &b) { return a.day < b.day; });
        for (TRuleSeries::Day day : part.separateDays)
            separateNotes.push_back(
                occurrenceNote(*part.note, uid, CombineDateTime(static_cast<TDateTime>(day), part.note->start)));
    }
    return seriesKept ? Taken::Kept : Taken::Dropped;
}

// The expanded series of a repeating event: the series up to its first
// "this and all following" override, then each such override's part, the
// later occurrences moved as the override moves its own and with its
// fields (a cancelled one ends the series). The overrides that begin a part
// are added to `consumed`.
std::vector<TExpandableSeries> expandedParts(const std::shared_ptr<SeriesSource> &source, const TExchangeNote &note,
                                             const QString &uid, const std::vector<Exclusion> &exclusions,
                                             const std::function<TExchangeNote *(int)> &overrideNote,
                                             QSet<int> &consumed)
{
    struct Split
    {
        TDateTime at;
        const Exclusion *x;
    };
    std::vector<Split> splits;
    for (const Exclusion &x : exclusions) {
        if (x.thisAndFuture)
            splits.push_back({note.allDay ? x.id.writtenDay : x.id.at, &x});
    }
    std::sort(splits.begin(), splits.end(), [](const Split &a, const Split &b) { return earlier(a.at, b.at); });
    // Occurrences of the file's series within [lo, hi), moved by `shift` days.
    auto window = [source](std::optional<TDateTime> lo, std::optional<TDateTime> hi, double shift) {
        return [source, lo, hi, shift](TDateTime from, TDateTime to, size_t cap, bool *capped) {
            TDateTime first = ShiftDateTime(from, -shift), last = ShiftDateTime(to, -shift);
            if (lo && earlier(first, *lo))
                first = *lo;
            if (hi && earlier(*hi, last))
                last = *hi;
            std::vector<TDateTime> out;
            if (capped)
                *capped = false;
            if (!earlier(first, last))
                return out;
            for (TDateTime v : source->starts(first, last, cap, nullptr, capped))
                out.push_back(ShiftDateTime(v, shift));
            return out;
        };
    };
    std::vector<TExpandableSeries> parts;
    TExpandableSeries series;
    series.model = note;
    series.uid = uid;
    series.starts = window(std::nullopt, splits.empty() ? std::nullopt : std::optional(splits.front().at), 0);
    parts.push_back(std::move(series));
    for (size_t i = 0; i < splits.size(); ++i) {
        const Exclusion &x = *splits[i].x;
        if (x.override < 0)
            break; // cancelled: nothing follows
        const TExchangeNote &model = *overrideNote(x.override);
        const double shift =
            note.allDay ? DateOf(model.start) - DateOf(splits[i].at) : DaysBetween(splits[i].at, model.start);
        TExpandableSeries part;
        part.model = model;
        part.model.rule.reset();
        part.model.hasPattern = false;
        part.uid = uid;
        const std::optional<TDateTime> until = i + 1 < splits.size() ? std::optional(splits[i + 1].at) : std::nullopt;
        part.starts = window(splits[i].at, until, shift);
        parts.push_back(std::move(part));
        consumed.insert(x.override);
    }
    return parts;
}

// An occurrence of an expanded series; a period keeps its own length.
TExchangeNote occurrenceNote(const TExpandableSeries &series, TDateTime at)
{
    TExchangeNote n = occurrenceNote(series.model, series.uid, at);
    const auto period =
        std::lower_bound(series.periods.begin(), series.periods.end(), std::pair(at, TDateTime(0)),
                         [](const auto &a, const auto &b) { return minuteKey(a.first) < minuteKey(b.first); });
    if (period != series.periods.end() && minuteKey(period->first) == minuteKey(at) && !n.allDay)
        n.end = period->second;
    return n;
}

// An override's note GUID: the one our own export wrote, else one made
// from its UID and RECURRENCE-ID, so importing the file again finds it.
QString overrideGuid(icalcomponent *ev, const QString &uid, icalproperty *recurrenceId)
{
    const QUuid written = QUuid::fromString(xValue(ev, "X-SELVANE-GUID").trimmed());
    if (!written.isNull())
        return written.toString(QUuid::WithBraces).toUpper();
    return GuidForUid(uid, QStringLiteral("RECURRENCE-ID:") + text(icalproperty_get_value_as_string(recurrenceId)));
}

} // namespace

QString GuidForUid(const QString &uid, const QString &detail)
{
    if (detail.isEmpty()) {
        const QUuid id = QUuid::fromString(uid.trimmed());
        if (!id.isNull())
            return id.toString(QUuid::WithBraces).toUpper();
        if (uid.isEmpty())
            return NewGuidText();
    }
    return QUuid::createUuidV5(UidNamespace, uid + QLatin1Char('\n') + detail).toString(QUuid::WithBraces).toUpper();
}

struct TWriter::State
{
    ZoneMode m;
    icaltimetype dtstamp;
    // Write: the whole document's notes, so a replaced occurrence whose
    // note is not in it stays out of its series as an EXDATE.
    std::optional<NotesByGuid> document;
    // Written component by component: the series written so far that have
    // replaced occurrences (GUID, all-day flag and start only), and the
    // replacing notes written before their series, as notes of their own.
    QHash<QString, TExchangeNote> seriesWritten;
    QSet<QString> writtenAlone;
};

TWriter::TWriter(QIODevice &out, const QTimeZone &zone, const QDateTime &stamp)
    : m_out(out),
      m_state(std::make_unique<State>(State{zoneModeFor(zone), icalUtc(stamp.toUTC()), std::nullopt, {}, {}}))
{}

TWriter::~TWriter() = default;

bool TWriter::put(const QByteArray &bytes)
{
    m_ok = m_ok && m_out.write(bytes) == bytes.size();
    return m_ok;
}

bool TWriter::Begin(bool timed)
{
    const ZoneMode &m = m_state->m;
    ComponentPtr cal(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Quillmark//Selvane 1.0//EN"));
    icalcomponent_add_property(cal.get(), icalproperty_new_calscale("GREGORIAN"));
    icalcomponent_add_property(cal.get(), icalproperty_new_method(ICAL_METHOD_PUBLISH));
    if (timed && m.kind == ZoneMode::Tzid) {
        icalcomponent *tz = icalcomponent_new_clone(icaltimezone_get_component(m.ical));
        // libical names its own definitions with a prefix; the file uses the zone's plain name.
        if (icalproperty *id = icalcomponent_get_first_property(tz, ICAL_TZID_PROPERTY))
            icalproperty_set_tzid(id, m.tzid.constData());
        icalcomponent_add_component(cal.get(), tz);
    }
    // The calendar's own text without its end, which End writes.
    QByteArray head = takeString(icalcomponent_as_ical_string_r(cal.get()));
    const QByteArray end = "END:VCALENDAR\r\n";
    if (head.endsWith(end))
        head.chop(end.size());
    return put(head);
}

bool TWriter::WriteNote(const TExchangeNote &note)
{
    if (!m_ok)
        return false;
    State &st = *m_state;
    const TExchangeNote *series = nullptr;
    if (note.replaces) {
        const QString key = guidKey(note.replaces->seriesGuid);
        if (st.document) {
            series = st.document->value(key);
        } else if (const auto it = st.seriesWritten.constFind(key); it != st.seriesWritten.constEnd()) {
            series = &*it;
        } else {
            // Its series is not written yet: a note of its own, and the
            // series takes the occurrence out with an EXDATE.
            st.writtenAlone.insert(guidKey(note.guid));
        }
    }
    auto replacementWritten = [&st](const QString &guid) {
        const QString key = guidKey(guid);
        return st.document ? st.document->contains(key) : !st.writtenAlone.contains(key);
    };
    ComponentPtr ev(eventComponent(note, st.m, st.dtstamp, series, replacementWritten));
    if (!st.document && std::any_of(note.exceptions.begin(), note.exceptions.end(), [](const TExchangeException &x) {
            return !x.replacementGuid.isEmpty();
        })) {
        TExchangeNote slim;
        slim.guid = note.guid;
        slim.allDay = note.allDay;
        slim.start = note.start;
        st.seriesWritten.insert(guidKey(note.guid), std::move(slim));
    }
    return put(takeString(icalcomponent_as_ical_string_r(ev.get())));
}

bool TWriter::WriteTask(const TExchangeTask &task)
{
    if (!m_ok)
        return false;
    ComponentPtr todo(todoComponent(task, m_state->m, m_state->dtstamp));
    return put(takeString(icalcomponent_as_ical_string_r(todo.get())));
}

bool TWriter::End()
{
    return put("END:VCALENDAR\r\n");
}

QByteArray Write(const TExchangeDocument &doc, const QTimeZone &zone, const QDateTime &stamp)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TWriter writer(buffer, zone, stamp);
    writer.m_state->document = notesByGuid(doc.notes);
    writer.Begin(std::any_of(doc.notes.begin(), doc.notes.end(), [](const TExchangeNote &n) { return !n.allDay; }));
    for (const TExchangeNote &n : doc.notes)
        writer.WriteNote(n);
    for (const TExchangeTask &t : doc.tasks)
        writer.WriteTask(t);
    writer.End();
    return bytes;
}

namespace {

// Unfolded content lines of a stream, one at a time. RDATE and EXDATE lines
// with more values than libical's parser keeps of one line (it drops the
// rest) come as several lines of the same property.
class LineReader
{
public:
    LineReader(QIODevice &in, qsizetype maxChars) : m_in(in), m_maxChars(maxChars) {}

    // False at the end, or when a line is too long (failed()).
    bool next(QByteArray &line)
    {
        if (!m_split.empty()) {
            line = std::move(m_split.back());
            m_split.pop_back();
            return true;
        }
        if (!m_havePending && !physical(m_pending))
            return false;
        m_havePending = false;
        line = std::move(m_pending);
        const qsizetype firstLine = m_lineNumber;
        QByteArray more;
        while (physical(more)) {
            if (more.isEmpty() || (more[0] != ' ' && more[0] != '\t')) {
                m_pending = std::move(more);
                m_havePending = true;
                break;
            }
            if (line.size() + more.size() > m_maxChars) {
                m_error = QStringLiteral("the line %1 is longer than %2 characters.").arg(firstLine).arg(m_maxChars);
                return false;
            }
            line.append(more.constData() + 1, more.size() - 1);
        }
        if (failed())
            return false;
        if (isSummaryLine(line, 0))
            line = keepSummaryLineBlanks(line);
        splitValues(line);
        return true;
    }

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    static constexpr int ValuesPerLine = 400;

    // One line of the file without its line end; a line is read in pieces
    // into a buffer of its own, so an endless one fails at the bound.
    bool physical(QByteArray &out)
    {
        out.clear();
        if (failed())
            return false;
        bool any = false;
        while (!m_in.atEnd()) {
            const qint64 n = m_in.readLine(m_piece.data(), m_piece.size());
            if (n <= 0)
                break;
            any = true;
            out.append(m_piece.constData(), n);
            if (out.endsWith('\n'))
                break;
            if (out.size() > m_maxChars) {
                m_error =
                    QStringLiteral("the line %1 is longer than %2 characters.").arg(m_lineNumber + 1).arg(m_maxChars);
                return false;
            }
        }
        if (!any)
            return false;
        ++m_lineNumber;
        if (out.endsWith('\n'))
            out.chop(1);
        if (out.endsWith('\r'))
            out.chop(1);
        return true;
    }

    void splitValues(QByteArray &line)
    {
        if (!(line.startsWith("RDATE") || line.startsWith("EXDATE") || line.startsWith("rdate")
              || line.startsWith("exdate")))
            return;
        // The value starts after the first colon outside quotes.
        qsizetype colon = -1;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == ':' && !quoted) {
                colon = i;
                break;
            }
        }
        if (colon < 0 || line.count(',') < ValuesPerLine)
            return;
        const QByteArray head = line.left(colon + 1);
        const QList<QByteArray> values = line.mid(colon + 1).split(',');
        std::vector<QByteArray> parts;
        for (qsizetype i = 0; i < values.size(); i += ValuesPerLine) {
            QByteArray part = head;
            part += values.mid(i, ValuesPerLine).join(',');
            parts.push_back(std::move(part));
        }
        std::reverse(parts.begin(), parts.end());
        line = std::move(parts.back());
        parts.pop_back();
        m_split = std::move(parts);
    }

    QIODevice &m_in;
    qsizetype m_maxChars;
    QByteArray m_piece = QByteArray(64 * 1024, Qt::Uninitialized);
    qsizetype m_lineNumber = 0;
    QByteArray m_pending;
    bool m_havePending = false;
    std::vector<QByteArray> m_split; // the rest of a split line, last first
    QString m_error;
};

QByteArray propertyName(const QByteArray &line)
{
    qsizetype end = 0;
    while (end < line.size() && line[end] != ':' && line[end] != ';')
        ++end;
    return line.left(end).trimmed().toUpper();
}

QByteArray componentName(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    return colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed().toUpper();
}

struct ParserFree
{
    void operator()(icalparser *p) const { icalparser_free(p); }
};

bool isSubDaily(const icalrecurrencetype &r)
{
    return r.freq == ICAL_HOURLY_RECURRENCE || r.freq == ICAL_MINUTELY_RECURRENCE || r.freq == ICAL_SECONDLY_RECURRENCE;
}

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// The reading of one stream: its components as they come, the repeating
// events held until the end, and the overrides' occurrences by UID.
class StreamReading
{
public:
    StreamReading(const QTimeZone &zone, const TReadOptions &options, const TReadSink &sink, TReadReport &report)
        : m_zone(zone), m_options(options), m_sink(sink), m_report(report),
          m_root(icalcomponent_new(ICAL_VCALENDAR_COMPONENT), ComponentFree())
    {}

    // One component of a calendar, parsed alone. False stops the reading.
    bool take(icalcomponent *c)
    {
        switch (icalcomponent_isa(c)) {
        case ICAL_VTIMEZONE_COMPONENT:
            // Kept for the times that name it. libical sorts a calendar's
            // zones in place at the first lookup after one was added, and
            // the series read so far point into them: a zone after them
            // goes into a new calendar (with copies of the earlier zones),
            // and the old one stays as it is for them.
            if (m_lookedUp) {
                std::shared_ptr<icalcomponent> fresh(icalcomponent_new(ICAL_VCALENDAR_COMPONENT), ComponentFree());
                for (icalcomponent *z = icalcomponent_get_first_component(m_root.get(), ICAL_VTIMEZONE_COMPONENT); z;
                     z = icalcomponent_get_next_component(m_root.get(), ICAL_VTIMEZONE_COMPONENT))
                    icalcomponent_add_component(fresh.get(), icalcomponent_new_clone(z));
                m_root = std::move(fresh);
                m_lookedUp = false;
            }
            icalcomponent_add_component(m_root.get(), c);
            return true;
        case ICAL_VEVENT_COMPONENT: {
            ++m_report.components;
            m_lookedUp = true;
            // Attached while it is read, so its TZIDs find the file's zones.
            icalcomponent_add_component(m_root.get(), c);
            const bool ok = event(c);
            icalcomponent_remove_component(m_root.get(), c);
            icalcomponent_free(c);
            return ok;
        }
        case ICAL_VTODO_COMPONENT: {
            ++m_report.components;
            m_lookedUp = true;
            icalcomponent_add_component(m_root.get(), c);
            TExchangeTask t = task(c);
            icalcomponent_remove_component(m_root.get(), c);
            icalcomponent_free(c);
            return deliver(m_sink.task, std::move(t));
        }
        default: icalcomponent_free(c); return true;
        }
    }

    // The held series, now that every override is known, then the held
    // overrides that did not become part of an expanded series.
    bool finish()
    {
        std::vector<Held> held = std::move(m_held);
        for (Held &h : held) {
            if (!master(h))
                return false;
        }
        std::vector<Override> overrides = std::move(m_overrides);
        for (Override &o : overrides) {
            if (!o.consumed && !deliver(m_sink.note, std::move(o.note)))
                return false;
        }
        return true;
    }

    QString error;

private:
    struct Held
    {
        TExchangeNote note;
        QString uid;
        std::shared_ptr<SeriesSource> source;
        bool rdatesCut = false;
        std::vector<Exclusion> exclusions;                    // its EXDATEs
        std::vector<std::pair<TDateTime, TDateTime>> periods; // RDATE periods: start, end
    };

    // An override held with its series: the series' exceptions name it,
    // and it may begin a part of the series.
    struct Override
    {
        TExchangeNote note;
        bool consumed = false; // the model of an expanded part
    };

    template <class F, class T> bool deliver(const F &f, T &&value)
    {
        if (f && !f(std::move(value))) {
            m_report.stopped = true;
            return false;
        }
        return true;
    }

    bool hold(int values)
    {
        m_heldValues += values;
        if (m_heldValues <= m_options.maxHeldValues)
            return true;
        error = QStringLiteral("it holds more dates of repeating events and their changed occurrences than can be "
                               "kept at once (%1).")
                    .arg(m_options.maxHeldValues);
        return false;
    }

    // Whether the overrides of `uid` wait for their series.
    bool holdsOverridesOf(const QString &uid) const
    {
        return m_options.holding == TReadOptions::HoldAll
               || (m_options.holding == TReadOptions::HoldKnown && m_options.overrideUids
                   && m_options.overrideUids->contains(uid));
    }

    TExchangeTask task(icalcomponent *todo)
    {
        TExchangeTask t;
        t.subject = summaryOf(todo);
        std::optional<TDateTime> created = componentTime(todo, ICAL_CREATED_PROPERTY, m_zone);
        if (!created)
            created = componentTime(todo, ICAL_DTSTAMP_PROPERTY, m_zone);
        if (!created)
            created = componentTime(todo, ICAL_DTSTART_PROPERTY, m_zone);
        t.created = created ? *created : fromQDateTime(QDateTime::currentDateTime().toTimeZone(m_zone));
        icalproperty *percent = icalcomponent_get_first_property(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
        t.done = icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED
                 || icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY) != nullptr
                 || (percent && icalproperty_get_percentcomplete(percent) >= 100);
        return t;
    }

    bool event(icalcomponent *ev)
    {
        TExchangeNote note;
        const QString uid = text(icalcomponent_get_uid(ev));
        if (!readEvent(ev, m_zone, note)) {
            const QString name = summaryOf(ev);
            // Nothing to show and no day to show it on: left out, counted.
            // (A start that cannot be read is an error, as for any event.)
            if (blank(name) && blank(text(icalcomponent_get_description(ev)))
                && !icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY)) {
                ++m_report.emptyEvents;
                return true;
            }
            error = name.isEmpty() ? QStringLiteral("an event has no valid start (DTSTART).")
                                   : QStringLiteral("the event \"%1\" has no valid start (DTSTART).").arg(name);
            return false;
        }
        const bool cancelled = icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED;
        icalproperty *recurrenceIdProperty = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY);
        const std::optional<OccurrenceId> recurrenceId = occurrenceIdOf(ev, recurrenceIdProperty, m_zone);
        if (recurrenceId) {
            // An earlier pass has the UIDs already.
            if (m_options.holding != TReadOptions::HoldKnown && !m_report.overrideUids.contains(uid)) {
                if (!hold(1))
                    return false;
                m_report.overrideUids.insert(uid);
            }
            if (!cancelled)
                note.guid = overrideGuid(ev, uid, recurrenceIdProperty);
            if (holdsOverridesOf(uid)) {
                // Kept until its series is read: the series' exceptions
                // name it, and the two come out together.
                if (!hold(1))
                    return false;
                int index = -1;
                if (!cancelled) {
                    index = static_cast<int>(m_overrides.size());
                    m_overrides.push_back({std::move(note)});
                }
                m_overridden[uid].push_back({*recurrenceId, index, isThisAndFuture(recurrenceIdProperty)});
                return true;
            }
            if (m_options.holding == TReadOptions::HoldNone) {
                // Counting and previews: a series read later leaves the
                // occurrence out; the note goes its own way at once.
                if (!hold(1))
                    return false;
                m_overridden[uid].push_back({*recurrenceId, -1, false});
            }
            return cancelled || deliver(m_sink.note, std::move(note));
        }
        if (cancelled)
            return true;
        for (const QString &rule : unreadableRulesOf(ev)) {
            if (m_report.unreadableRules.size() < TReadReport::MaxUnreadableRules)
                m_report.unreadableRules.push_back({note.subject, rule});
        }

        auto source = std::make_shared<SeriesSource>();
        source->root = m_root;
        source->user = m_zone;
        source->allDay = note.allDay;
        source->start = note.start;
        icalproperty *dtstartProperty = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
        source->dtstart = icalproperty_get_datetime_with_component(dtstartProperty, ev);
        source->zone = sourceZoneOf(dtstartProperty, source->dtstart, m_zone);
        for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
            // An RRULE libical cannot read adds nothing.
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (rule.freq != ICAL_NO_RECURRENCE)
                source->rules.push_back(rule);
        }
        Held h{{}, uid, source, false, {}, {}};
        for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
            if (source->rdates.size() >= static_cast<size_t>(std::max(m_options.maxRdates, 0))) {
                h.rdatesCut = true;
                break;
            }
            // An RDATE without a usable time still keeps the series from
            // being mapped; a period keeps its own length.
            const auto [at, end] = rdateOf(p, m_zone);
            source->rdates.push_back(at);
            if (at != 0 && end && !note.allDay)
                h.periods.emplace_back(at, *end);
        }
        for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
            if (const std::optional<OccurrenceId> id = occurrenceIdOf(ev, p, m_zone))
                h.exclusions.push_back({*id});
        }
        note.guid = GuidForUid(uid);
        h.note = std::move(note);
        if (source->rules.empty() && source->rdates.empty())
            return deliver(m_sink.note, std::move(h.note));
        std::sort(h.periods.begin(), h.periods.end(),
                  [](const auto &a, const auto &b) { return minuteKey(a.first) < minuteKey(b.first); });
        if (!holdsOverridesOf(uid))
            return master(h);
        if (static_cast<int>(m_held.size()) >= m_options.maxHeldSeries) {
            error = QStringLiteral("it holds more repeating events that have to be read together than can be kept at "
                                   "once (%1).")
                        .arg(m_options.maxHeldSeries);
            return false;
        }
        if (!hold(static_cast<int>(source->rdates.size() + h.exclusions.size() + h.periods.size())))
            return false;
        m_held.push_back(std::move(h));
        return true;
    }

    // A repeating event with the overrides known now: our rule with what
    // the file takes out of it as its exceptions, or a series.
    bool master(Held &h)
    {
        TExchangeNote &note = h.note;
        SeriesSource &source = *h.source;
        std::vector<Exclusion> exclusions = std::move(h.exclusions);
        if (const auto it = m_overridden.constFind(h.uid); it != m_overridden.constEnd())
            exclusions.insert(exclusions.end(), it->begin(), it->end());
        const QString uid = h.uid.isEmpty() ? note.guid : h.uid;
        const bool subDaily = std::any_of(source.rules.begin(), source.rules.end(), isSubDaily);
        // The rule is compared without what the file takes out of it: those
        // become exceptions of a rule of ours. A rule by the hour or shorter
        // never equals ours; its walk over the mapping's check is spared.
        Mapping mapping = subDaily ? Mapping{std::nullopt, {}, true} : mapSeries(source, note);
        for (const Exclusion &x : exclusions) {
            if (x.thisAndFuture && x.override >= 0)
                continue; // the first occurrence of the part it begins
            // A DATE exclusion of a timed series takes out its whole day.
            if (x.id.isDate && !note.allDay)
                source.excludedDays.insert(dayKey(x.id.at));
            else
                source.excluded.insert(note.allDay ? dayKey(x.id.writtenDay) : source.key(x.id.at));
        }
        auto overrideNote = [this](int i) { return &m_overrides[static_cast<size_t>(i)].note; };
        if (!mapping.expand && !exclusions.empty() && !source.rules.empty()) {
            std::vector<TExchangeNote> separateNotes;
            const Taken taken =
                takeExceptions(note, mapping, source.rules.front(), uid, exclusions, overrideNote, separateNotes);
            for (TExchangeNote &n : separateNotes) {
                if (!deliver(m_sink.note, std::move(n)))
                    return false;
            }
            if (taken == Taken::Dropped)
                return true;
            mapping.expand = taken == Taken::Expand;
        }
        if (mapping.expand) {
            QSet<int> consumed;
            for (TExpandableSeries &part : expandedParts(h.source, note, uid, exclusions, overrideNote, consumed)) {
                part.periods = h.periods;
                part.subDaily = subDaily;
                part.rdatesCut = h.rdatesCut;
                if (!deliver(m_sink.series, std::move(part)))
                    return false;
            }
            for (int i : consumed)
                m_overrides[static_cast<size_t>(i)].consumed = true;
            return true;
        }
        for (TDateTime at : mapping.separateStarts) {
            if (!deliver(m_sink.note, occurrenceNote(note, uid, at)))
                return false;
        }
        if (mapping.rule) {
            note.rule = mapping.rule;
            note.hasPattern = true;
        }
        return deliver(m_sink.note, std::move(note));
    }

    QTimeZone m_zone;
    const TReadOptions &m_options;
    const TReadSink &m_sink;
    TReadReport &m_report;
    std::shared_ptr<icalcomponent> m_root; // the file's zones; held series point into them
    bool m_lookedUp = false;               // a time was read against m_root's zones
    std::vector<Held> m_held;
    std::vector<Override> m_overrides; // the held series' overrides, as Exclusion::override counts them
    int m_heldValues = 0;
    QHash<QString, std::vector<Exclusion>> m_overridden; // UID -> overridden occurrences
};

} // namespace

bool ReadStream(QIODevice &in, const QTimeZone &zone, const TReadOptions &options, const TReadSink &sink,
                TReadReport &report, QString &error)
{
    report = {};
    StreamReading reading(zone, options, sink, report);
    std::unique_ptr<icalparser, ParserFree> parser(icalparser_new());
    LineReader lines(in, options.maxLineChars);
    bool sawCalendar = false, inCalendar = false;
    int depth = 0; // inside a component of a calendar
    QByteArray line;
    auto fail = [&](const QString &why) {
        error = why;
        return false;
    };
    while (lines.next(line)) {
        if (line.trimmed().isEmpty())
            continue;
        const QByteArray name = propertyName(line);
        if (depth == 0) {
            if (name == "BEGIN" && componentName(line) == "VCALENDAR") {
                sawCalendar = inCalendar = true;
            } else if (name == "END" && componentName(line) == "VCALENDAR") {
                inCalendar = false;
            } else if (inCalendar && name == "BEGIN") {
                // A component of the calendar goes to the parser alone, so
                // it comes back whole without the rest of the file.
                depth = 1;
                icalparser_add_line(parser.get(), line.data());
            }
            continue;
        }
        if (name == "BEGIN" && ++depth > options.maxDepth)
            return fail(QStringLiteral("its components are nested deeper than %1.").arg(options.maxDepth));
        if (name == "END")
            --depth;
        icalcomponent *done = icalparser_add_line(parser.get(), line.data());
        if (depth == 0 && !done)
            done = icalparser_clean(parser.get());
        if (done) {
            depth = 0;
            if (!reading.take(done))
                return report.stopped ? false : fail(reading.error);
        }
    }
    if (lines.failed())
        return fail(lines.error());
    if (depth > 0) {
        // The file ends inside a component: what was read of it counts.
        if (icalcomponent *rest = icalparser_clean(parser.get()); rest && !reading.take(rest))
            return report.stopped ? false : fail(reading.error);
    }
    if (!sawCalendar)
        return fail(QStringLiteral("it holds no calendar (BEGIN:VCALENDAR is missing)."));
    if (!reading.finish())
        return report.stopped ? false : fail(reading.error);
    return true;
}

bool Read(const QByteArray &bytes, const QTimeZone &zone, TIcalContent &content, QString &error)
{
    content = {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TIcalContent read;
    TReadSink sink;
    sink.note = [&](TExchangeNote &&n) {
        read.doc.notes.push_back(std::move(n));
        return true;
    };
    sink.series = [&](TExpandableSeries &&s) {
        read.series.push_back(std::move(s));
        return true;
    };
    sink.task = [&](TExchangeTask &&t) {
        read.doc.tasks.push_back(std::move(t));
        return true;
    };
    TReadOptions options;
    // A document of its own is read whole: no bound but the memory it takes.
    options.maxHeldSeries = std::numeric_limits<int>::max();
    options.maxHeldValues = std::numeric_limits<int>::max();
    TReadReport report;
    if (!ReadStream(buffer, zone, options, sink, report, error))
        return false;
    read.unreadableRules = std::move(report.unreadableRules);
    content = std::move(read);
    return true;
}

std::vector<TExchangeNote> Expand(const TExpandableSeries &series, int firstYear, int lastYear, int maxOccurrences,
                                  bool *cut)
{
    std::vector<TExchangeNote> notes;
    if (cut)
        *cut = false;
    if (!series.starts || firstYear > lastYear)
        return notes;
    firstYear = std::clamp(firstYear, MinYear, MaxYear);
    lastYear = std::clamp(lastYear, MinYear, MaxYear);
    const TDateTime from = EncodeDate(firstYear, 1, 1);
    const TDateTime to = lastYear == MaxYear ? EncodeDate(MaxYear, 12, 31) + 1 : EncodeDate(lastYear + 1, 1, 1);
    bool capped = false;
    const std::vector<TDateTime> starts =
        series.starts(from, to, static_cast<size_t>(std::max(maxOccurrences, 0)), &capped);
    notes.reserve(starts.size());
    for (TDateTime at : starts)
        notes.push_back(occurrenceNote(series, at));
    if (cut)
        *cut = capped || series.rdatesCut;
    return notes;
}

} // namespace IcalFormat
