#include "core/alarms/alarmrings.h"

#include "core/datetime/datetime.h"
#include "core/datetime/alarmchoice.h"
#include "core/datetime/formatsettings.h"
#include "core/recurrence/lboxnotedata.h"
#include "core/recurrence/ruleseries.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Days a choice reaches back, at least and at most (a month is 28 to 31
// days, a year 365 or 366).
struct Reach
{
    double least, most;
};
Reach reachOf(int choice)
{
    switch (choice) {
    case 8: return {1, 1};
    case 9: return {3, 3};
    case 10: return {28, 31};
    case 11: return {365, 366};
    default: return {0, 0.5}; // up to 12 hours
    }
}

} // namespace

TAlarmOffset TAlarmOffset::Of(const TLBoxNoteData &entry)
{
    TAlarmOffset o;
    // Not the alarm time's sign: a series kept since before 1900 has a negative one.
    if (!entry.isNote() || !entry.hasAlarm())
        return o;
    o.m_choice = AlarmChoiceFromTimes(entry.alarmTime, entry.start);
    o.m_span = DaysBetween(entry.alarmTime, entry.start);
    return o;
}

TDateTime TAlarmOffset::DueFor(TDateTime occurrenceStart) const
{
    if (m_choice < AlarmChoiceCount)
        return AlarmTimeFromChoice(m_choice, occurrenceStart);
    return ShiftDateTime(occurrenceStart, -m_span);
}

double TAlarmOffset::minDays() const
{
    return m_choice < AlarmChoiceCount ? reachOf(m_choice).least : m_span;
}

double TAlarmOffset::maxDays() const
{
    return m_choice < AlarmChoiceCount ? reachOf(m_choice).most : m_span;
}

void AppendDueRings(const TLBoxNoteData &entry, const TAlarmOffset &offset, TDateTime from, TDateTime to,
                    std::vector<TDateTime> &out)
{
    if (!entry.hasAlarm() || from > to)
        return;
    // A note's own (first) occurrence rings at the stored time; an alarm
    // without a note at its start. A series kept since before 1900 has a
    // negative one, which has long rung.
    const TDateTime own = entry.isNote() ? entry.alarmTime : entry.start;
    const auto pending = [&](TDateTime due) { return due >= from && due <= to && due > entry.lastActivated; };
    const size_t first = out.size();
    // An occurrence taken out of its series never rings.
    const bool ownRings = !entry.ownStartExcluded();
    if (ownRings && pending(own))
        out.push_back(own);
    if (entry.series && entry.series->repeats()) {
        using Day = TRuleSeries::Day;
        const Day ownDay = static_cast<Day>(std::floor(DateOf(entry.start)));
        const TDateTime timeOfDay = TimeOf(entry.start);
        // Occurrences whose due time can fall in the range, with a day to
        // spare either side.
        const Day lo = static_cast<Day>(std::floor(from + offset.minDays())) - 1;
        const Day hi = static_cast<Day>(std::floor(to + offset.maxDays())) + 2;
        entry.series->ForEachStart(std::max(lo, ownDay + 1), hi, [&](Day day) {
            const TDateTime due = offset.DueFor(CombineDateTime(static_cast<TDateTime>(day), timeOfDay));
            if (pending(due))
                out.push_back(due);
        });
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

namespace {

using Day = TRuleSeries::Day;

// The last day a date value can name (31 December 9999).
constexpr Day LastDay = 2958465;
// Days walked at a time when counting backward.
constexpr Day ChunkDays = 4096;

Day dayOf(TDateTime t)
{
    return static_cast<Day>(std::floor(t));
}

} // namespace

TDueRings DueRingsFrom(const TLBoxNoteData &entry, const TAlarmOffset &offset, TDateTime from, TDateTime to)
{
    TDueRings r;
    if (!entry.hasAlarm())
        return r;
    // A note's own (first) occurrence rings at the stored time; an alarm
    // without a note at its start. A series kept since before 1900 has a
    // negative one, which has long rung.
    const TDateTime own = entry.isNote() ? entry.alarmTime : entry.start;
    const Day fromDay = dayOf(from);
    const TDateTime windowStart = static_cast<TDateTime>(fromDay);
    if (windowStart > to)
        return r;
    const auto take = [&](TDateTime due) {
        if (due > to || due <= entry.lastActivated)
            return;
        r.latest = r.count == 0 ? due : std::max(r.latest, due);
        ++r.count;
    };
    const Day ownDay = dayOf(DateOf(entry.start));
    const TDateTime timeOfDay = TimeOf(entry.start);
    const bool repeats = entry.series && entry.series->repeats();
    const auto dueOn = [&](Day day) { return offset.DueFor(CombineDateTime(static_cast<TDateTime>(day), timeOfDay)); };

    // What fell due inside the window; an occurrence taken out of its
    // series never rings.
    const bool ownRings = !entry.ownStartExcluded();
    if (ownRings && ownDay >= fromDay && own >= windowStart)
        take(own);
    if (repeats) {
        // Occurrences whose due time can fall in the window, with a day to
        // spare either side; counted from the latest back, so that the
        // latest ring is always found and the counting can stop.
        const Day lo = std::max({dayOf(windowStart + offset.minDays()) - 1, ownDay + 1, fromDay});
        const Day hi = std::min(dayOf(to + offset.maxDays()) + 2, LastDay + 1);
        for (Day chunkEnd = hi; chunkEnd > lo && !r.more(); chunkEnd -= ChunkDays) {
            const Day chunkStart = std::max(lo, chunkEnd - ChunkDays);
            entry.series->ForEachStart(chunkStart, chunkEnd, [&](Day day) {
                const TDateTime due = dueOn(day);
                if (due >= windowStart)
                    take(due);
            });
        }
        r.count = std::min(r.count, TDueRings::MaxCountedRings + 1);
    }

    // The first occurrence of the window, when its alarm fell before it.
    if (ownDay >= fromDay && ownRings) {
        if (own < windowStart)
            take(own);
    } else if (repeats) {
        // Only an occurrence starting before the window's first day plus the
        // longest offset can have its alarm before the window.
        std::optional<Day> first;
        const Day lo = std::max(fromDay, ownDay + 1);
        const Day hi = std::min(dayOf(windowStart + offset.maxDays()) + 2, LastDay + 1);
        if (lo < hi) {
            entry.series->ForEachStart(lo, hi, [&](Day day) {
                if (!first)
                    first = day;
            });
        }
        if (first) {
            const TDateTime due = dueOn(*first);
            if (due < windowStart)
                take(due);
        }
    }
    return r;
}

QString MissedRingsLine(std::int64_t count)
{
    if (count <= 1)
        return {};
    if (count > TDueRings::MaxCountedRings)
        return QStringLiteral("missed more than %1 times").arg(TDueRings::MaxCountedRings);
    return QStringLiteral("missed %1 times").arg(count);
}

TDateTime SnoozeTime(TDateTime now, int amount, int unit)
{
    DateTimeParts p = DecodeDateTime(now);
    switch (unit) {
    case SnoozeMinutes: p.minute += amount; break;
    case SnoozeHours: p.hour += amount; break;
    case SnoozeDays: p.day += amount; break;
    case SnoozeWeeks: p.day += 7 * amount; break;
    case SnoozeMonths: p.month += amount; break;
    case SnoozeYears: p.year += amount; break;
    default: break;
    }
    return NormalizeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec);
}

QString AlarmTimeLine(TDateTime time, const TFormatSettings &formats)
{
    return FormatDateTime(QStringLiteral("dddddd"), time, formats) + QStringLiteral(" - ")
         + FormatDateTime(QStringLiteral("t"), time, formats);
}

QString SnoozedFromLine(TDateTime original, const TFormatSettings &formats)
{
    return QStringLiteral("[Snoozed from ") + FormatDateTime(QStringLiteral("dddddd"), original, formats)
         + QLatin1Char(' ') + FormatDateTime(QStringLiteral("t"), original, formats) + QLatin1Char(']');
}

int CascadeOffset(int offset, QSize screen, QSize window)
{
    // A screen hardly wider (or taller) than the window cannot cascade; the
    // window stays where the offset puts it.
    const int backX = screen.width() - window.width() + 10;
    if (backX > 0) {
        while (screen.width() < offset + window.width())
            offset -= backX;
    }
    const int backY = screen.height() - window.height() + 10;
    if (backY > 0) {
        while (screen.height() < offset + window.height())
            offset -= backY;
    }
    return offset;
}
