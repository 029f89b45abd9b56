#pragma once

#include "core/datetime/datetime.h"
#include "core/recurrence/calendardataitem.h"
#include "core/recurrence/lboxnotedata.h"
#include "core/recurrence/repeatdatestablelist.h"
#include "core/store/entryreads.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class Clock;
class TLayerList;
struct TNoteWrite;

// What every visible day shows: for each day that has something, a bucket
// with the entries of that day in display order. It holds all notes and
// alarms without a note of the shown layers, whatever page the grid shows,
// and owns the entries; an entry stands in every bucket it covers.
//
// A note without recurrence is listed on its start day only; a recurring
// note on every day covered by each occurrence, as far as anybody looks.
// Every entry stands in the bucket of its start day for good; the days of
// later occurrences are worked out when a day is asked for, a few weeks at
// a time, and only the last few such ranges are kept, so memory does not
// grow with how far the user went.
//
// Entries keep what drawing and the alarm scheduler need; texts are read
// from the rows when a hint asks for them.
class TCalendarDataList
{
public:
    using BucketMap = std::map<std::int64_t, std::unique_ptr<TCalendarDataItem>>;

    // One line of a day list.
    struct DayLine
    {
        QString text;
        TLBoxNoteData *entry = nullptr;
    };
    struct DayLines
    {
        std::vector<DayLine> lines;
        int selectedIndex = -1; // the line of the remembered entry
    };

    // Loads nothing: LoadVisibleLayers reads the entries and their rules.
    TCalendarDataList(SqliteDatabase &db, const TLayerList &layers, const Clock &clock);
    ~TCalendarDataList();
    TCalendarDataList(const TCalendarDataList &) = delete;
    TCalendarDataList &operator=(const TCalendarDataList &) = delete;

    // Clears everything and loads the entries of every layer whose Visible
    // reads true (all layers when none does).
    void LoadVisibleLayers();
    // For a list of the days from `first` to `last` that reads nothing else
    // (the command line's agenda): like LoadVisibleLayers, but only the
    // entries that can start an occurrence on those days, with their rules.
    // Entries that only run into those days from earlier ones may be missing.
    void LoadVisibleLayersStartingIn(TDateTime first, TDateTime last);
    // Drops the entries of both lists' layers and loads those of `shown`.
    void ReloadLayers(const QList<int> &hidden, const QList<int> &shown);
    // ReloadLayers for one layer; id 0 means LoadVisibleLayers.
    void LoadLayer(int layerId);

    // After a note or alarm was saved: re-expands its rule (when above 0),
    // then adds its entry when the row exists and its layer is shown.
    void AddNoteToCalendar(int noteId, int ruleId);
    void AddAlarmToCalendar(int alarmId, int ruleId);
    // Drops the rule (when above 0) and takes the note's or alarm's entry
    // out of every bucket.
    void RemoveFromCalendar(int entryId, int ruleId, EntryKind kind);
    // What the note store wrote: its stale entries are taken out, then the
    // entries it names are read again.
    void ApplyNoteWrite(const TNoteWrite &write);

    // The bucket of that day, nullptr when nothing is on it. The pointer
    // holds until the list changes or other days far from it are asked for.
    const TCalendarDataItem *DayBucket(TDateTime date) const;
    // Hint of a line: the entry's subject and its row's text.
    QString HintText(const TLBoxNoteData &entry) const;
    // The entry of that note or alarm, nullptr when it is not loaded.
    TLBoxNoteData *FindEntryById(int id, EntryKind kind) const;

    // The lines of a day list for `date`: subject and entry of every entry
    // of the day in order. The line of `remembered` (the entry of the line
    // that was selected before) is selected again.
    DayLines FillDayList(TDateTime date, TEntryRef remembered = {}) const;

    // The start-day buckets in ascending day order, keyed by the whole day
    // number: every entry stands in the one of its start day. DayBucket adds
    // the later occurrences of recurring entries.
    const BucketMap &buckets() const { return m_buckets; }
    // The days whose later occurrences are held at present; never more than
    // MaxExpandedDays, however many days were asked for.
    size_t expandedDayCount() const;
    static constexpr size_t MaxExpandedDays = 3 * 63;
    size_t entryCount() const { return m_liveCount; }
    void Clear();

    // Every rule's series, the hidden layers' included.
    TRepeatDatesTableList &repeatDates();

    // Called when an entry with an alarm that is due by the next minute and
    // has not rung today is put into today's bucket.
    void setAlarmDueHandler(std::function<void(TLBoxNoteData &)> handler) { m_alarmDue = std::move(handler); }

private:
    using Day = std::int64_t;
    // The buckets of a range of days with the recurring entries' later
    // occurrences in them; a day without any keeps its start-day bucket.
    struct Window
    {
        Day from = 0, to = 0;
        std::vector<std::unique_ptr<TCalendarDataItem>> days; // index: day - from
        std::uint64_t lastUse = 0;
    };

    void takeTime();
    void loadFiltered(const QList<int> &layerIds, bool allWhenEmpty, const TEntryDays *days = nullptr);
    // `alarms`: due time and last activation of every alarm, by ALARMS id;
    // without it, the row's own alarm times.
    void addNoteRow(const TNoteEntryRow &row, const TEntryReads::AlarmTimesById *alarms = nullptr);
    void addAlarmRow(const TAlarmEntryRow &row);
    TLBoxNoteData &adopt(TLBoxNoteData &&entry);
    void addEntry(TLBoxNoteData &entry);
    void checkDue(TLBoxNoteData &entry);
    TCalendarDataItem &bucketFor(Day day);
    const TCalendarDataItem *startBucket(Day day) const;
    void eraseBucket(BucketMap::iterator it);
    void removeEntry(TLBoxNoteData *entry);
    std::uint64_t keyOf(int id, EntryKind kind) const;
    void changed()
    {
        m_windows.clear();
        m_orderValid = false;
    }
    void orderRecurring() const;
    const Window &windowFor(Day day) const;
    void buildWindow(Window &w) const;

    SqliteDatabase &m_db;
    TEntryReads m_reads;
    const TLayerList &m_layers;
    const Clock &m_clock;
    TRepeatDatesTableList m_repeatDates;
    BucketMap m_buckets;
    // While loading many rows: the entries with their start days, put into
    // the buckets at the end.
    bool m_bulk = false;
    std::vector<std::pair<Day, TLBoxNoteData *>> m_pending;
    size_t m_lastLoadCount = 0;
    // Entries are allocated in bulk; a freed one is reused.
    std::deque<TLBoxNoteData> m_pool;
    std::vector<TLBoxNoteData *> m_free;
    std::vector<TLBoxNoteData *> m_freed; // reusable once m_recurring is swept
    size_t m_liveCount = 0;
    std::uint64_t m_nextSeq = 1;
    std::vector<TLBoxNoteData *> m_recurring; // in order of loading
    void sweepFreed();
    // Entries by keyOf(id, kind), in key order; a freed entry stays until
    // the next sweep and is skipped (seq 0).
    using IdSlot = std::pair<std::uint64_t, TLBoxNoteData *>;
    std::vector<IdSlot> m_byId;
    std::pair<std::vector<IdSlot>::const_iterator, std::vector<IdSlot>::const_iterator> byId(int id, EntryKind kind) const;
    std::function<void(TLBoxNoteData &)> m_alarmDue;
    mutable std::vector<Window> m_windows;
    // The recurring entries for building windows: first those whose place in
    // a later day's order is the same on every day (with that key), in that
    // order; then the others. Made again after a change.
    struct Ordered
    {
        TLBoxNoteData *entry;
        TDateTime key;
    };
    mutable std::vector<Ordered> m_ordered;
    mutable size_t m_orderedFixed = 0;
    mutable bool m_orderValid = false;
    // Reused by every window build: each later occurrence day's entries.
    struct Placed
    {
        std::uint32_t day; // index in the window
        bool fixed;
        TLBoxNoteData *entry;
        TDateTime key;
    };
    mutable std::vector<Placed> m_placed;
    mutable std::uint64_t m_useClock = 0;
    // While loading: today and the alarm limit, computed once.
    TDateTime m_today = 0;
    TDateTime m_alarmLimit = 0;
};

// Time column of the selected-day list for an entry on `selectedDay`, such
// as "09:00 - 09:30", "10:00 - 24:00" or "00:00 - 24:00".
QString SelectedDayTimeText(const TLBoxNoteData &entry, TDateTime selectedDay);
