/*
 * Keeps one day's entries as slots of an entry and its key, in display order, with the day-long
 * slots leading and m_dayLongCount counting them. Entries arrive in one of three ways: one at a
 * time through insert, which finds the place by binary search; in bulk through append and then
 * SortAppended; or through appendKeyed and then MergeAppended. remove and countDayLong keep the
 * count matching the leading run.
 */
#include "core/recurrence/calendardataitem.h"

#include "core/recurrence/lboxnotedata.h"

#include <algorithm>
#include <limits>

namespace {

// Minus infinity compares below every finite key, so a plain comparison of keys puts day-long
// slots first, and dayLong tests for exactly this value.
constexpr TDateTime DayLongValue = -std::numeric_limits<TDateTime>::infinity();

} // namespace

bool TCalendarDataItem::Slot::dayLong() const
{
    return key == DayLongValue;
}

int TCalendarDataItem::indexOf(const TLBoxNoteData *entry) const
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].entry == entry)
            return static_cast<int>(i);
    }
    return -1;
}

TDateTime TCalendarDataItem::sortTimeOf(const TLBoxNoteData &entry) const
{
    // An entry running into this day from an earlier one sorts at midnight
    // when it ends today; otherwise by its full start value, so an occurrence
    // of a series that began earlier sorts before today's own entries.
    // Keys are on the straight line of LinearDays, so that before 1900 a
    // day's entries still sort from morning to evening.
    const double start = LinearDays(entry.start);
    // Example: with m_day 100, an entry from day 99 at 22:00 to day 100 at 07:00 gets key 100, the
    // top of the day. Had it ended on day 101, isDayLong would have made it day-long before
    // orderKeyOf got here.
    if (start < m_day && DateOf(entry.end) == m_day)
        return m_day;
    return start;
}

bool TCalendarDataItem::isDayLong(const TLBoxNoteData &entry) const
{
    if (entry.isAllDay())
        return true;
    if (m_day > DateOf(entry.start) && m_day < DateOf(entry.end))
        return true;
    return entry.dayInsideOccurrence(m_day);
}

TDateTime TCalendarDataItem::orderKeyOf(const TLBoxNoteData &entry) const
{
    return isDayLong(entry) ? DayLongValue : sortTimeOf(entry);
}

TDateTime TCalendarDataItem::DayLongKey()
{
    return DayLongValue;
}

TCalendarDataItem::Slot TCalendarDataItem::slotFor(TLBoxNoteData *entry) const
{
    return {entry, orderKeyOf(*entry)};
}

bool TCalendarDataItem::Precedes(const TLBoxNoteData *a, TDateTime ka, const TLBoxNoteData *b, TDateTime kb)
{
    if (ka != kb)
        return ka < kb;
    // An entry compared with itself skips the subject test and falls to seq, which is equal, so
    // the result is false, as a strict order needs.
    if (a != b) {
        const int c = TLBoxNoteData::CompareSubjects(*a, *b);
        if (c != 0)
            return c < 0;
    }
    // Equal keys keep the order of loading, as one insert after the other
    // would.
    return a->seq < b->seq;
}

void TCalendarDataItem::countDayLong()
{
    m_dayLongCount = static_cast<int>(
        std::count_if(m_slots.begin(), m_slots.end(), [](const Slot &s) { return s.dayLong(); }));
}

void TCalendarDataItem::MergeAppended(int ownEnd, int orderedEnd)
{
    auto before = [](const Slot &a, const Slot &b) { return Precedes(a.entry, a.key, b.entry, b.key); };
    const auto own = m_slots.begin() + ownEnd, ordered = m_slots.begin() + orderedEnd;
    // The appended tail is sorted and merged with the ordered run before it, then the result is
    // merged with the bucket's own slots. Each inplace_merge needs both of its runs already in
    // order.
    std::sort(ordered, m_slots.end(), before);
    std::inplace_merge(own, ordered, m_slots.end(), before);
    std::inplace_merge(m_slots.begin(), own, m_slots.end(), before);
    m_unsorted = false;
    countDayLong();
}

bool TCalendarDataItem::append(TLBoxNoteData *entry)
{
    m_slots.push_back(slotFor(entry));
    const bool wasSorted = !m_unsorted;
    m_unsorted = true;
    return wasSorted;
}

void TCalendarDataItem::SortAppended()
{
    m_unsorted = false;
    std::sort(m_slots.begin(), m_slots.end(),
              [](const Slot &a, const Slot &b) { return Precedes(a.entry, a.key, b.entry, b.key); });
    countDayLong();
}

bool TCalendarDataItem::insert(TLBoxNoteData *entry, bool knownAbsent)
{
    if (!knownAbsent && contains(entry))
        return false;
    const Slot slot = slotFor(entry);
    const auto dayLongEnd = m_slots.begin() + m_dayLongCount;
    std::vector<Slot>::iterator at;
    if (slot.dayLong()) {
        // upper_bound places the new slot after every slot comparing equal to it, so of equal
        // entries the later insert comes last, matching the seq tie-break of Precedes.
        at = std::upper_bound(m_slots.begin(), dayLongEnd, entry,
                              [](const TLBoxNoteData *e, const Slot &s) {
                                  return TLBoxNoteData::CompareSubjects(*e, *s.entry) < 0;
                              });
        ++m_dayLongCount;
    } else {
        at = std::upper_bound(dayLongEnd, m_slots.end(), slot, [](const Slot &e, const Slot &s) {
            if (e.key != s.key)
                return e.key < s.key;
            return TLBoxNoteData::CompareSubjects(*e.entry, *s.entry) < 0;
        });
    }
    m_slots.insert(at, slot);
    return true;
}

bool TCalendarDataItem::remove(const TLBoxNoteData *entry)
{
    // Searching from the back finds the last occurrence; a day-long slot taken out lowers
    // m_dayLongCount so the prefix it bounds stays right.
    for (size_t i = m_slots.size(); i-- > 0;) {
        if (m_slots[i].entry == entry) {
            if (m_slots[i].dayLong())
                --m_dayLongCount;
            m_slots.erase(m_slots.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}
