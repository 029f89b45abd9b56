#include "core/recurrence/lboxnotedata.h"

#include <algorithm>

namespace {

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
    e.text = text;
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
    e.text = text;
    e.id = id;
    e.layerId = layerId;
    e.ruleId = repeatId;
    e.start = start;
    e.end = start;
    e.lastActivated = lastActivated;
    return e;
}

void TLBoxNoteData::addDay(TDateTime day)
{
    if (days.empty() || day > days.back())
        days.push_back(day);
    else if (!hasDay(day))
        days.insert(std::upper_bound(days.begin(), days.end(), day), day);
}

bool TLBoxNoteData::hasDay(TDateTime day) const
{
    return std::binary_search(days.begin(), days.end(), day);
}

int TLBoxNoteData::spanDays() const
{
    return static_cast<int>(DateOf(end) - DateOf(start)) + 1;
}

TDateTime TLBoxNoteData::occurrenceStartCovering(TDateTime day) const
{
    const int span = std::max(spanDays(), 1);
    // Days are kept ascending; the covering occurrence is the latest start
    // not after the day.
    auto it = std::upper_bound(days.begin(), days.end(), day);
    while (it != days.begin()) {
        --it;
        if (day - *it >= span)
            break;
        return *it;
    }
    return -1;
}

bool TLBoxNoteData::dayInsideOccurrence(TDateTime day) const
{
    const int span = spanDays();
    if (span <= 2)
        return false;
    // Occurrences may overlap, so every start within one span before the day
    // is looked at.
    auto it = std::upper_bound(days.begin(), days.end(), day);
    while (it != days.begin()) {
        --it;
        if (day - *it >= span)
            break;
        if (day > *it && day < *it + span - 1)
            return true;
    }
    return false;
}

const QString &TLBoxNoteData::sortText() const
{
    if (!m_sortTextValid) {
        m_sortText = subject.toLower();
        m_sortTextValid = true;
    }
    return m_sortText;
}

QString TLBoxNoteData::hintText() const
{
    const QString ownSubject = subjectIsText ? QString() : subject;
    if (ownSubject.isEmpty())
        return text;
    if (text.isEmpty())
        return ownSubject;
    return ownSubject + QStringLiteral("\r\n") + text;
}
