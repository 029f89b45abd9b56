#pragma once

#include "core/datetime/datetime.h"
#include "core/recurrence/calendardataitem.h"
#include "core/recurrence/lboxnotedata.h"
#include "core/recurrence/repeatdatestablelist.h"
#include "core/db/sqlitedb.h"

#include <QList>
#include <QString>
#include <cstdint>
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
// note on every day covered by each occurrence.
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

    // Expands every rule; the entries are loaded by LoadVisibleLayers.
    TCalendarDataList(SqliteDatabase &db, const TLayerList &layers, const Clock &clock);
    ~TCalendarDataList();
    TCalendarDataList(const TCalendarDataList &) = delete;
    TCalendarDataList &operator=(const TCalendarDataList &) = delete;

    // Clears everything and loads the entries of every layer whose Visible
    // reads true (all layers when none does).
    void LoadVisibleLayers();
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

    const TCalendarDataItem *DayBucket(TDateTime date) const;
    // The entry of that note or alarm, nullptr when it is not loaded.
    TLBoxNoteData *FindEntryById(int id, EntryKind kind) const;

    // The lines of a day list for `date`: subject and entry of every entry
    // of the day in order. The line of `remembered` (the entry of the line
    // that was selected before) is selected again.
    DayLines FillDayList(TDateTime date, TEntryRef remembered = {}) const;

    // Buckets in ascending day order, keyed by the whole day number.
    const BucketMap &buckets() const { return m_buckets; }
    size_t entryCount() const { return m_entries.size(); }
    void Clear();

    TRepeatDatesTableList &repeatDates() { return m_repeatDates; }

    // Called when an entry with an alarm that is due by the next minute and
    // has not rung today is put into today's bucket.
    void setAlarmDueHandler(std::function<void(TLBoxNoteData &)> handler) { m_alarmDue = std::move(handler); }

private:
    struct Owned
    {
        std::unique_ptr<TLBoxNoteData> entry;
        std::vector<std::int64_t> days; // buckets it stands in
    };

    void takeTime();
    void loadFiltered(const QList<int> &layerIds, bool allWhenEmpty);
    void addNoteRow(SqliteStatement &q);
    void addAlarmRow(SqliteStatement &q);
    Owned &adopt(TLBoxNoteData &&entry);
    void addEntry(Owned &owned);
    void place(Owned &owned, TDateTime day);
    TCalendarDataItem &bucketFor(std::int64_t day);
    void eraseBucket(BucketMap::iterator it);
    void removeEntry(TLBoxNoteData *entry);
    std::uint64_t keyOf(int id, EntryKind kind) const;

    SqliteDatabase &m_db;
    const TLayerList &m_layers;
    const Clock &m_clock;
    TRepeatDatesTableList m_repeatDates;
    BucketMap m_buckets;
    std::unordered_map<std::int64_t, TCalendarDataItem *> m_bucketIndex; // fast lookup by day
    // While loading many rows: buckets appended to, to be ordered at the end.
    bool m_bulk = false;
    std::vector<TCalendarDataItem *> m_unsorted;
    size_t m_lastLoadCount = 0;
    std::unordered_map<const TLBoxNoteData *, Owned> m_entries;
    std::unordered_multimap<std::uint64_t, TLBoxNoteData *> m_byId;
    std::function<void(TLBoxNoteData &)> m_alarmDue;
    SqliteStatement m_noteById;
    SqliteStatement m_alarmById;
    // While loading: today and the alarm limit, computed once.
    TDateTime m_today = 0;
    TDateTime m_alarmLimit = 0;
};

// Time column of the selected-day list for an entry on `selectedDay`, such
// as "09:00 - 09:30", "10:00 - 24:00" or "00:00 - 24:00".
QString SelectedDayTimeText(const TLBoxNoteData &entry, TDateTime selectedDay);
