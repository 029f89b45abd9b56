#pragma once

#include "core/datetime/datetime.h"

#include <vector>

class TLBoxNoteData;

// The entries of one day in display order: day-long entries first in subject
// order, then the others by sort time and subject; equal keys keep the order
// they were added in. The bucket does not own its entries.
class TCalendarDataItem
{
public:
    explicit TCalendarDataItem(TDateTime day) : m_day(day) {}

    TDateTime day() const { return m_day; } // midnight
    int count() const { return static_cast<int>(m_slots.size()); }
    bool isEmpty() const { return m_slots.empty(); }
    TLBoxNoteData *entry(int index) const { return m_slots[static_cast<size_t>(index)].entry; }
    int indexOf(const TLBoxNoteData *entry) const;
    bool contains(const TLBoxNoteData *entry) const { return indexOf(entry) >= 0; }

    // Puts the entry at its place for this day; false when it is already
    // there. A caller that knows the entry is absent skips the search.
    bool insert(TLBoxNoteData *entry, bool knownAbsent = false);
    // Loading many entries: appends without ordering; SortAppended() then
    // puts the bucket in order. Equal keys keep the order of the entries'
    // loading (`seq`), exactly as one insert after the other would.
    // True when the bucket was in order before this append.
    bool append(TLBoxNoteData *entry);
    void SortAppended();
    // Room for that many entries in all, when the caller knows.
    void reserve(int count) { m_slots.reserve(static_cast<size_t>(count)); }

    // Building a day from known parts: the key of an entry on this day (the
    // day order compares keys first), an append with a key worked out before,
    // and the order put back when [0, ownEnd) and [ownEnd, orderedEnd) are
    // each in order and the rest is not.
    TDateTime orderKeyOf(const TLBoxNoteData &entry) const;
    void appendKeyed(TLBoxNoteData *entry, TDateTime key) { m_slots.push_back({entry, key}); }
    // Appends the other day's entries as it orders them; for a copy of a
    // day's own bucket into a bucket of the same day.
    void appendAll(const TCalendarDataItem &other)
    {
        m_slots.insert(m_slots.end(), other.m_slots.begin(), other.m_slots.end());
    }
    void MergeAppended(int ownEnd, int orderedEnd);
    // The key of every day-long entry, below every time.
    static TDateTime DayLongKey();
    // Whether an entry with key `ka` comes before one with key `kb` on a day.
    static bool Precedes(const TLBoxNoteData *a, TDateTime ka, const TLBoxNoteData *b, TDateTime kb);

    // Takes the last occurrence of the entry out; false when it is absent.
    bool remove(const TLBoxNoteData *entry);

    // The keys the order uses, for an entry on this day.
    TDateTime sortTimeOf(const TLBoxNoteData &entry) const;
    bool isDayLong(const TLBoxNoteData &entry) const;

private:
    // A day-long entry's key is below every time, so one comparison of keys
    // puts the day-long slots first.
    struct Slot
    {
        TLBoxNoteData *entry;
        TDateTime key;
        bool dayLong() const;
    };
    Slot slotFor(TLBoxNoteData *entry) const;
    void countDayLong();

    TDateTime m_day;
    std::vector<Slot> m_slots;
    int m_dayLongCount = 0; // day-long slots lead the list
    bool m_unsorted = false;
};
