#pragma once

#include "core/datetime/datetime.h"

#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

class TLBoxNoteData;
struct TFormatSettings;

// How far before each of its occurrences an entry's alarm rings. A note's
// alarm keeps the editor's choice ("1 day before", "1 month before", ...)
// for every occurrence, in calendar terms, so "1 month before" the 31 March
// occurrence is 3 March; an alarm that matches no choice keeps its plain
// distance from the start. An alarm without a note rings at each
// occurrence's own time.
class TAlarmOffset
{
public:
    static TAlarmOffset Of(const TLBoxNoteData &entry);

    // The due time of the occurrence that starts at `occurrenceStart`.
    TDateTime DueFor(TDateTime occurrenceStart) const;
    // Bounds, in days, of how far a due time lies before its occurrence.
    double minDays() const;
    double maxDays() const;

private:
    int m_choice = 0;      // an alarm-time choice, or AlarmChoiceCount for m_span
    TDateTime m_span = 0;  // start minus alarm time
};

// The rings of an entry with an alarm that fall due in [from, to] and have
// not rung yet (due after the entry's last activation), oldest first. A
// single entry rings once, at its stored alarm time (an alarm without a note
// at its start); a recurring one at every occurrence. Entries without an
// alarm, or whose alarm row was missing, give nothing.
void AppendDueRings(const TLBoxNoteData &entry, const TAlarmOffset &offset, TDateTime from, TDateTime to,
                    std::vector<TDateTime> &out);

// What of one entry rings at a check: its rings collapsed into one.
struct TDueRings
{
    TDateTime latest = 0;   // the latest due time; 0 when nothing is due
    std::int64_t count = 0; // how many rings, at most MaxCountedRings + 1
    bool more() const { return count > MaxCountedRings; }
    bool any() const { return count > 0; }

    // Counting stops past this many; a daily alarm after any absence costs
    // no more than that, and nothing is held per ring.
    static constexpr std::int64_t MaxCountedRings = 99999;
};

// The rings of `entry` that a check at `to` rings, of the occurrences from
// the day of `from` on, not rung yet (due after the last activation) and due
// by `to`: each one due from that day's midnight on, and also the ring of
// the first of those occurrences when its alarm fell on an earlier day (a
// note for today saved with "1 day before" after that time). Rings due
// earlier than that belong to occurrences before the window and are left.
TDueRings DueRingsFrom(const TLBoxNoteData &entry, const TAlarmOffset &offset, TDateTime from, TDateTime to);

// The line under the subject of an alarm whose missed rings were collapsed
// into one window: "missed N times"; empty for a single ring.
QString MissedRingsLine(std::int64_t count);

// Snooze units, as the alarm window's unit box lists them.
enum TSnoozeUnit { SnoozeMinutes = 0, SnoozeHours, SnoozeDays, SnoozeWeeks, SnoozeMonths, SnoozeYears };
constexpr int SnoozeUnitCount = 6;
constexpr int MinSnoozeAmount = 1;
constexpr int MaxSnoozeAmount = 99;

// `now` with `amount` units added to one calendar field and the rest carried
// (31 January + 1 month is 3 March; the year stops at 9999). Seconds and
// milliseconds of `now` are kept. An unknown unit adds nothing.
TDateTime SnoozeTime(TDateTime now, int amount, int unit);

// The alarm window's texts: "<long date> - <short time>" for the time line,
// "[Snoozed from <long date> <short time>]" for a snoozed alarm.
QString AlarmTimeLine(TDateTime time, const TFormatSettings &formats);
QString SnoozedFromLine(TDateTime original, const TFormatSettings &formats);

// Keeps a cascaded window on the screen: while the window would pass the
// right edge the offset moves back by (screen width - window width + 10),
// then the same for the bottom edge. The result is the window's left and top.
int CascadeOffset(int offset, QSize screen, QSize window);
