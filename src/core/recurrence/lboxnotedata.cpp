#include "core/recurrence/lboxnotedata.h"

#include "core/recurrence/ruleseries.h"

#include <algorithm>
#include <optional>

namespace {

using Day = TRuleSeries::Day;

Day dayKey(TDateTime value)
{
    return static_cast<Day>(DateOf(value));
}

QString shownSubject(const QString &subject, const QString &text)
{
    return subject.trimmed().isEmpty() ? text : subject;
}

} // namespace

TLBoxNoteData TLBoxNoteData::fromNote(int id, const QString &subject, const QString &text,
                                      int layerId, int alarmId, int repeatId, bool allDay,
                                      TDateTime start, TDateTime end, TDateTime alarmTime,
                                      TDateTime lastActivated)
{
    TLBoxNoteData e;
    e.flags = IsNote | (alarmId != 0 ? HasAlarm : 0) | (repeatId != 0 ? Recurs : 0)
              | (allDay ? AllDay : 0);
    e.subject = shownSubject(subject, text);
    e.subjectIsText = subject.trimmed().isEmpty();
    e.id = id;
    e.layerId = layerId;
    e.ruleId = repeatId;
    e.start = start;
    e.end = end;
    if (alarmId != 0) {
        e.alarmTime = alarmTime;
        e.lastActivated = lastActivated;
    }
    return e;
}

TLBoxNoteData TLBoxNoteData::fromAlarm(int id, const QString &subject, const QString &text,
                                       int layerId, int repeatId, TDateTime start,
                                       TDateTime lastActivated)
{
    TLBoxNoteData e;
    e.flags = HasAlarm | (repeatId != 0 ? Recurs : 0);
    e.subject = shownSubject(subject, text);
    e.subjectIsText = subject.trimmed().isEmpty();
    e.id = id;
    e.layerId = layerId;
    e.ruleId = repeatId;
    e.start = start;
    e.end = start;
    e.lastActivated = lastActivated;
    return e;
}

bool TLBoxNoteData::hasDay(TDateTime day) const
{
    const Day d = dayKey(day);
    return d == dayKey(start) || (series && series->StartsOn(d));
}

std::vector<TDateTime> TLBoxNoteData::OccurrenceDays(TDateTime from, TDateTime to) const
{
    const Day a = dayKey(from), b = dayKey(to);
    const Day own = dayKey(start);
    std::vector<TDateTime> out;
    if (series)
        series->ForEachStart(a, b, [&](Day d) { out.push_back(static_cast<TDateTime>(d)); });
    if (own >= a && own < b && !std::binary_search(out.begin(), out.end(), static_cast<TDateTime>(own)))
        out.insert(std::upper_bound(out.begin(), out.end(), static_cast<TDateTime>(own)), static_cast<TDateTime>(own));
    return out;
}

int TLBoxNoteData::spanDays() const
{
    return static_cast<int>(DateOf(end) - DateOf(start)) + 1;
}

namespace {

// The latest occurrence start before `day`: the entry's own start or one of
// its series.
std::optional<Day> lastStartBefore(const TLBoxNoteData &e, Day day)
{
    std::optional<Day> q;
    const Day own = dayKey(e.start);
    if (own < day)
        q = own;
    if (e.series) {
        const auto s = e.series->LastStartBefore(day);
        if (s && (!q || *s > *q))
            q = s;
    }
    return q;
}

} // namespace

TDateTime TLBoxNoteData::occurrenceStartCovering(TDateTime day) const
{
    if (hasDay(day))
        return DateOf(day);
    const Day d = dayKey(day);
    const auto q = lastStartBefore(*this, d);
    if (q && d - *q < std::max(spanDays(), 1))
        return static_cast<TDateTime>(*q);
    return -1;
}

bool TLBoxNoteData::coversDay(TDateTime day) const
{
    if (hasDay(day))
        return true;
    const Day d = dayKey(day);
    const auto q = lastStartBefore(*this, d);
    return q && d - *q < std::max(spanDays(), 1);
}

bool TLBoxNoteData::dayInsideOccurrence(TDateTime day) const
{
    const int span = spanDays();
    if (span <= 2)
        return false;
    // The latest start before the day decides: an earlier one ends earlier.
    const Day d = dayKey(day);
    const auto q = lastStartBefore(*this, d);
    return q && d < *q + span - 1;
}

const QString &TLBoxNoteData::sortText() const
{
    if (!m_sortTextValid) {
        m_sortText = subject.toLower();
        m_sortTextValid = true;
    }
    return m_sortText;
}

QString TLBoxNoteData::hintText(const QString &text) const
{
    const QString ownSubject = subjectIsText ? QString() : subject;
    if (ownSubject.isEmpty())
        return text;
    if (text.isEmpty())
        return ownSubject;
    return ownSubject + QStringLiteral("\r\n") + text;
}
