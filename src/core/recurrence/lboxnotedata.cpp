/*
 * Builds day-list entries from note and alarm rows and answers, for each entry, on which days its
 * occurrences start or which days they cover. The entry's own start day counts as one occurrence
 * unless its series excludes it, and the optional shared series adds the rest. lastStartBefore
 * merges both sources, so coversDay and dayInsideOccurrence can measure a day's distance from the
 * latest earlier start against spanDays. CompareSubjects gives the subject order inside a day, and
 * hintText builds the tooltip from subject and row text.
 */
#include "core/recurrence/lboxnotedata.h"

#include "core/recurrence/ruleseries.h"

#include <algorithm>
#include <optional>

namespace {

using Day = TRuleSeries::Day;

Day dayKey(TDateTime value)
{
    // Truncates to midnight and converts to the series' day type, so entry dates and series days
    // compare directly.
    return static_cast<Day>(DateOf(value));
}

QString shownSubject(const QString &subject, const QString &text)
{
    // A blank or whitespace-only subject is replaced by the text; subjectIsText records this so
    // hintText does not show the text twice.
    return subject.trimmed().isEmpty() ? text : subject;
}

} // namespace

TLBoxNoteData TLBoxNoteData::fromNote(int id, const QString &subject, const QString &text,
                                      int layerId, int alarmId, int repeatId, bool allDay,
                                      TDateTime start, TDateTime end, TDateTime alarmTime,
                                      TDateTime lastActivated)
{
    TLBoxNoteData e;
    // IsNote is always set here, which is what kind() reads; HasAlarm and Recurs follow only from
    // nonzero alarm and repeat ids.
    e.flags = IsNote | (alarmId != 0 ? HasAlarm : 0) | (repeatId != 0 ? Recurs : 0)
              | (allDay ? AllDay : 0);
    e.subject = shownSubject(subject, text);
    e.subjectIsText = subject.trimmed().isEmpty();
    e.id = id;
    e.layerId = layerId;
    e.ruleId = repeatId;
    e.start = start;
    e.end = end;
    // Alarm time and last activation are kept only when the note has an alarm row; otherwise both
    // stay 0.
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
    // With end equal to start, spanDays() is 1, so the alarm covers only its start day.
    e.end = start;
    e.lastActivated = lastActivated;
    return e;
}

bool TLBoxNoteData::ownStartExcluded() const
{
    // Without a series the own start is never excluded.
    return series && series->hasExclusions() && series->Excludes(dayKey(start));
}

bool TLBoxNoteData::hasDay(TDateTime day) const
{
    const Day d = dayKey(day);
    // A day qualifies as the entry's own, non-excluded start day or as a start day of the series,
    // so it is true for either source.
    return (d == dayKey(start) && !ownStartExcluded()) || (series && series->StartsOn(d));
}

std::vector<TDateTime> TLBoxNoteData::OccurrenceDays(TDateTime from, TDateTime to) const
{
    const Day a = dayKey(from), b = dayKey(to);
    const Day own = dayKey(start);
    std::vector<TDateTime> out;
    if (series)
        series->ForEachStart(a, b, [&](Day d) { out.push_back(static_cast<TDateTime>(d)); });
    // The own start joins the series days only when it lies in the half-open range, is not
    // excluded and is not already listed; binary_search and upper_bound rely on the series days
    // being ascending, and inserting at upper_bound keeps them so.
    if (own >= a && own < b && !ownStartExcluded() && !std::binary_search(out.begin(), out.end(), static_cast<TDateTime>(own)))
        out.insert(std::upper_bound(out.begin(), out.end(), static_cast<TDateTime>(own)), static_cast<TDateTime>(own));
    return out;
}

int TLBoxNoteData::spanDays() const
{
    // Counts calendar days inclusively: a start on 3 March at 22:00 and an end on 5 March at 01:00
    // give 5 - 3 + 1 = 3.
    return static_cast<int>(DateOf(end) - DateOf(start)) + 1;
}

namespace {

// The latest occurrence start before `day`: the entry's own start or one of
// its series.
std::optional<Day> lastStartBefore(const TLBoxNoteData &e, Day day)
{
    std::optional<Day> q;
    const Day own = dayKey(e.start);
    // Strictly before `day`: a start on the day itself is answered by hasDay.
    if (own < day && !e.ownStartExcluded())
        q = own;
    if (e.series) {
        const auto s = e.series->LastStartBefore(day);
        // The later of the own start and the series start wins.
        if (s && (!q || *s > *q))
            q = s;
    }
    return q;
}

} // namespace

bool TLBoxNoteData::coversDay(TDateTime day) const
{
    if (hasDay(day))
        return true;
    const Day d = dayKey(day);
    const auto q = lastStartBefore(*this, d);
    // With span 3 and a latest start on day 10, days 11 and 12 are covered (d - q is 1 or 2, both
    // below 3) and day 13 is not.
    return q && d - *q < std::max(spanDays(), 1);
}

bool TLBoxNoteData::dayInsideOccurrence(TDateTime day) const
{
    const int span = spanDays();
    // An occurrence of one or two days has no day between its first and last.
    if (span <= 2)
        return false;
    // The latest start before the day decides: an earlier one ends earlier.
    const Day d = dayKey(day);
    const auto q = lastStartBefore(*this, d);
    // With span 4 and a start on day 10 the last day is 13, so only days 11 and 12 pass d < 13.
    return q && d < *q + span - 1;
}

int TLBoxNoteData::CompareSubjects(const TLBoxNoteData &a, const TLBoxNoteData &b)
{
    const QChar *x = a.subject.constData(), *y = b.subject.constData();
    const qsizetype nx = a.subject.size(), ny = b.subject.size();
    const qsizetype n = std::min(nx, ny);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t cx = x[i].unicode(), cy = y[i].unicode();
        if (cx >= 0x80 || cy >= 0x80) {
            // Lower-casing outside ASCII can change a string's length, so
            // the rest is compared as the lower-case strings.
            return QString::compare(QStringView(x + i, nx - i).toString().toLower(),
                                    QStringView(y + i, ny - i).toString().toLower());
        }
        // ASCII capitals become lower case by adding 32, the same result toLower gives for them,
        // so the common case builds no strings.
        const char16_t lx = (cx >= 'A' && cx <= 'Z') ? char16_t(cx + 32) : cx;
        const char16_t ly = (cy >= 'A' && cy <= 'Z') ? char16_t(cy + 32) : cy;
        if (lx != ly)
            return lx < ly ? -1 : 1;
    }
    // When one subject is a prefix of the other, the shorter one sorts first.
    return nx == ny ? 0 : (nx < ny ? -1 : 1);
}

QString TLBoxNoteData::hintText(const QString &text) const
{
    // A subject that is really the text counts as empty, so the hint shows the text once.
    const QString ownSubject = subjectIsText ? QString() : subject;
    if (ownSubject.isEmpty())
        return text;
    if (text.isEmpty())
        return ownSubject;
    return ownSubject + QStringLiteral("\n") + text;
}
