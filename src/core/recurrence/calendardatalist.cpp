/*
 * Owns every loaded note and alarm entry in a pool and finds them by start day (m_buckets) and by
 * id and kind (m_byId). The days of later occurrences of recurring entries are built when asked
 * for. A load reads rows in one transaction, queues entries while m_bulk is set, and orders
 * buckets and index once at the end; a single add inserts in place. A removed entry gets seq 0 and
 * is reused only after sweepFreed. Every change calls changed(), which drops the cached windows
 * and recurring order, so DayBucket rebuilds them on the next request.
 */
#include "core/recurrence/calendardatalist.h"

#include "core/datetime/texthelpers.h"
#include "core/recurrence/ruleseries.h"
#include "core/store/layerlist.h"
#include "core/store/notestore.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_set>

namespace {

// Days of a window built when a day is asked for: a page of the grid from
// its first day, with a week to spare either side.
constexpr std::int64_t WindowBefore = 7;
constexpr std::int64_t WindowAfter = 56;
constexpr size_t WindowsKept = 3;
// A window spans WindowBefore + WindowAfter = 63 days; with three kept, at most 189 days hold
// later occurrences, and the assert holds that within MaxExpandedDays.
static_assert(WindowsKept * (WindowBefore + WindowAfter) <= TCalendarDataList::MaxExpandedDays);

std::int64_t dayKey(TDateTime value)
{
    return static_cast<std::int64_t>(std::floor(DateOf(value)));
}

} // namespace

TCalendarDataList::TCalendarDataList(SqliteDatabase &db, const TLayerList &layers, const Clock &clock)
    : m_db(db), m_reads(db), m_layers(layers), m_clock(clock), m_repeatDates(db)
{
}

TCalendarDataList::~TCalendarDataList() = default;

// The id fills bits 1 to 32 and the kind bit 0, so id 5 gives key 10 for a note and 11 for an
// alarm. The cast through uint32 keeps a negative id from sign-extending.
std::uint64_t TCalendarDataList::keyOf(int id, EntryKind kind) const
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 1)
           | (kind == EntryKind::Alarm ? 1u : 0u);
}

std::pair<std::vector<TCalendarDataList::IdSlot>::const_iterator, std::vector<TCalendarDataList::IdSlot>::const_iterator>
TCalendarDataList::byId(int id, EntryKind kind) const
{
    const std::uint64_t key = keyOf(id, kind);
    return std::equal_range(m_byId.begin(), m_byId.end(), IdSlot{key, nullptr},
                            [](const IdSlot &a, const IdSlot &b) { return a.first < b.first; });
}

void TCalendarDataList::Clear()
{
    changed();
    m_buckets.clear();
    m_byId.clear();
    m_recurring.clear();
    m_nextSeq = 1;
    m_free.clear();
    m_freed.clear();
    m_pool.clear();
    m_liveCount = 0;
}

void TCalendarDataList::takeTime()
{
    const TDateTime now = m_clock.now();
    m_today = DateOf(now);
    const DateTimeParts p = DecodeDateTime(now);
    // The alarm limit is one minute after now, so checkDue catches alarms that fall due before the
    // next minute change.
    m_alarmLimit = NormalizeDateTime(p.year, p.month, p.day, p.hour, p.minute + 1, p.second, p.msec);
}

TRepeatDatesTableList &TCalendarDataList::repeatDates()
{
    // Series of the hidden layers' rules are made only when somebody needs
    // them all.
    m_repeatDates.Complete();
    return m_repeatDates;
}

void TCalendarDataList::LoadVisibleLayers()
{
    Clear();
    // Every rule is made again from the rows, read along with the entries.
    m_repeatDates.clear();
    // About as many entries as last time; spares rehashing while loading.
    m_byId.reserve(m_lastLoadCount);
    const QList<int> ids = m_reads.VisibleLayerIds();
    loadFiltered(ids, true);
    // A load without a layer filter met every owner of a rule.
    if (ids.isEmpty())
        m_repeatDates.setComplete();
    m_lastLoadCount = m_liveCount;
}

void TCalendarDataList::LoadVisibleLayersStartingIn(TDateTime first, TDateTime last)
{
    Clear();
    m_repeatDates.clear();
    const QList<int> ids = m_reads.VisibleLayerIds();
    // The end day is exclusive: first and last on day d give the range [d, d + 1).
    const TEntryDays days{DateOf(first), DateOf(last) + 1};
    loadFiltered(ids, true, &days);
}

void TCalendarDataList::ReloadLayers(const QList<int> &hidden, const QList<int> &shown)
{
    changed();
    std::unordered_set<int> layers(hidden.begin(), hidden.end());
    layers.insert(shown.begin(), shown.end());
    std::unordered_set<Day> touched;
    // Only live entries (seq not 0) of the hidden or shown layers are dropped; their start days
    // are noted so that start buckets left empty can be erased below.
    for (TLBoxNoteData &entry : m_pool) {
        if (entry.seq != 0 && layers.count(entry.layerId)) {
            touched.insert(dayKey(entry.start));
            removeEntry(&entry);
        }
    }
    // Sweeping before the reload lets the load reuse the freed entries, and leaves no old id slot
    // pointing at them.
    sweepFreed();
    for (Day day : touched) {
        auto it = m_buckets.find(day);
        if (it != m_buckets.end() && it->second->isEmpty())
            eraseBucket(it);
    }
    // An empty list of shown layers loads nothing (not every layer).
    loadFiltered(shown, false);
}

void TCalendarDataList::LoadLayer(int layerId)
{
    if (layerId == 0)
        LoadVisibleLayers();
    else
        ReloadLayers({layerId}, {layerId});
}

void TCalendarDataList::addNoteRow(const TNoteEntryRow &row, const TEntryReads::AlarmTimesById *alarms)
{
    TDateTime alarmTime = 0, lastActivated = 0;
    // A bulk load passes the alarm times map and looks the times up by the row's alarm id; a
    // single reread uses the times in the row when it has them; otherwise both stay 0.
    if (row.alarmId != 0 && alarms) {
        if (auto it = alarms->find(row.alarmId); it != alarms->end())
            std::tie(alarmTime, lastActivated) = it->second;
    } else if (row.alarmId != 0 && row.hasAlarmTimes) {
        alarmTime = row.alarmTime;
        lastActivated = row.lastActivated;
    }
    TLBoxNoteData e = TLBoxNoteData::fromNote(row.id, row.subject, row.blankSubjectText, row.layerId, row.alarmId,
                                              row.repeatId, row.allDay, row.start, row.end, alarmTime, lastActivated);
    // Blank to Qt but not to SQLite's trim (other white space).
    if (e.subjectIsText && !row.hasBlankSubjectText)
        e.subject = m_reads.Text(e.id, EntryKind::Note);
    addEntry(adopt(std::move(e)));
}

void TCalendarDataList::addAlarmRow(const TAlarmEntryRow &row)
{
    TLBoxNoteData e = TLBoxNoteData::fromAlarm(row.id, row.subject, row.blankSubjectText, row.layerId, row.repeatId,
                                               row.start, row.lastActivated);
    if (e.subjectIsText && !row.hasBlankSubjectText)
        e.subject = m_reads.Text(e.id, EntryKind::Alarm);
    addEntry(adopt(std::move(e)));
}

void TCalendarDataList::loadFiltered(const QList<int> &layerIds, bool allWhenEmpty, const TEntryDays *days)
{
    changed();
    if (layerIds.isEmpty() && !allWhenEmpty)
        return;
    takeTime();
    // One reading of the file, and one commit for the rule ends written back.
    SqliteTransaction tx(m_db);
    m_repeatDates.BeginBatch();
    // Buckets and the id index are filled unordered and put in order once
    // at the end.
    m_bulk = true;
    // The id slots before this point are in order; those the load appends after it are sorted and
    // merged in below.
    const auto idsBefore = static_cast<std::ptrdiff_t>(m_byId.size());
    const TEntryReads::AlarmTimesById alarmTimes = m_reads.AlarmTimes();
    // Only the days' entries, with `days`: a single entry that only runs
    // into them starts nothing there, and leaving it out spares testing
    // every row's end.
    {
        TNoteEntryCursor notes = m_reads.Notes(layerIds, days);
        TNoteEntryRow note;
        while (notes.Next(note))
            addNoteRow(note, &alarmTimes);
    }
    {
        TAlarmEntryCursor alarms = m_reads.Alarms(layerIds, days);
        TAlarmEntryRow alarm;
        while (alarms.Next(alarm))
            addAlarmRow(alarm);
    }
    m_bulk = false;
    m_repeatDates.EndBatch();
    tx.commit();
    auto byKey = [](const IdSlot &a, const IdSlot &b) { return a.first < b.first; };
    std::sort(m_byId.begin() + idsBefore, m_byId.end(), byKey);
    std::inplace_merge(m_byId.begin(), m_byId.begin() + idsBefore, m_byId.end(), byKey);
    // Into the buckets day by day: each bucket is found once and ordered
    // once.
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    auto hint = m_buckets.begin();
    // Each run of pending entries for one day finds its bucket with lower_bound, creating it there
    // when missing, reserves room for the run and is ordered once by SortAppended.
    for (size_t i = 0; i < m_pending.size();) {
        const Day day = m_pending[i].first;
        hint = m_buckets.lower_bound(day);
        if (hint == m_buckets.end() || hint->first != day)
            hint = m_buckets.emplace_hint(hint, day, std::make_unique<TCalendarDataItem>(static_cast<TDateTime>(day)));
        TCalendarDataItem &bucket = *hint->second;
        size_t last = i;
        while (last < m_pending.size() && m_pending[last].first == day)
            ++last;
        bucket.reserve(bucket.count() + static_cast<int>(last - i));
        for (; i < last; ++i)
            bucket.append(m_pending[i].second);
        bucket.SortAppended();
    }
    m_pending.clear();
}

TCalendarDataItem &TCalendarDataList::bucketFor(Day day)
{
    auto &bucket = m_buckets[day];
    if (!bucket)
        bucket = std::make_unique<TCalendarDataItem>(static_cast<TDateTime>(day));
    return *bucket;
}

const TCalendarDataItem *TCalendarDataList::startBucket(Day day) const
{
    auto it = m_buckets.find(day);
    return it != m_buckets.end() ? it->second.get() : nullptr;
}

void TCalendarDataList::eraseBucket(BucketMap::iterator it)
{
    m_buckets.erase(it);
}

TLBoxNoteData &TCalendarDataList::adopt(TLBoxNoteData &&entry)
{
    TLBoxNoteData *ptr = nullptr;
    // A freed entry is reused first. Otherwise the deque grows at its end, which leaves pointers
    // to earlier entries valid, as buckets and the id index need.
    if (!m_free.empty()) {
        ptr = m_free.back();
        m_free.pop_back();
        *ptr = std::move(entry);
    } else {
        ptr = &m_pool.emplace_back(std::move(entry));
    }
    // seq starts at 1 and only grows, so 0 never marks a live entry and load order is seq order.
    ptr->seq = m_nextSeq++;
    ++m_liveCount;
    const IdSlot slot{keyOf(ptr->id, ptr->kind()), ptr};
    // In a bulk load the slot is appended and loadFiltered sorts later; otherwise upper_bound
    // keeps m_byId sorted, with the new slot after equal keys.
    if (m_bulk)
        m_byId.push_back(slot);
    else
        m_byId.insert(std::upper_bound(m_byId.begin(), m_byId.end(), slot,
                                       [](const IdSlot &a, const IdSlot &b) { return a.first < b.first; }),
                      slot);
    return *ptr;
}

void TCalendarDataList::addEntry(TLBoxNoteData &entry)
{
    changed();
    // An entry counts as recurring only when its rule has a series, found or expanded here;
    // without one it is listed on its start day alone.
    if (entry.ruleId > 0) {
        entry.series = m_repeatDates.SeriesOf(entry.ruleId);
        // A rule that has no series yet (for example one added by an
        // import) gets one now.
        if (!entry.series)
            m_repeatDates.ExpandForEntry(entry.ruleId, entry);
        if (entry.series)
            m_recurring.push_back(&entry);
    }
    // A series whose first occurrence was taken out shows only its later
    // ones, which the windows place.
    if (!entry.ownStartExcluded()) {
        // A bulk load queues the start day for loadFiltered. A single add inserts at once and
        // tells insert the entry is absent, since adopt has just made it.
        if (m_bulk)
            m_pending.emplace_back(dayKey(entry.start), &entry);
        else
            bucketFor(dayKey(entry.start)).insert(&entry, true);
    }
    checkDue(entry);
}

// Due means an alarm time set and not after m_alarmLimit, a last activation on a day before
// m_today, and the entry covering today; takeTime must have run first for these limits to be
// current.
void TCalendarDataList::checkDue(TLBoxNoteData &entry)
{
    // An alarm that is already due rings at the next minute change.
    if (m_alarmDue && entry.hasAlarm() && entry.alarmTime > 0 && entry.alarmTime <= m_alarmLimit
        && std::floor(entry.lastActivated) < m_today && entry.coversDay(m_today))
        m_alarmDue(entry);
}

void TCalendarDataList::removeEntry(TLBoxNoteData *entry)
{
    if (entry->seq == 0)
        return;
    changed();
    // Only the start-day bucket holds the entry; the later-occurrence buckets live in windows,
    // which changed() has dropped.
    auto b = m_buckets.find(dayKey(entry->start));
    if (b != m_buckets.end())
        b->second->remove(entry);
    *entry = TLBoxNoteData(); // seq 0: freed; its id slot goes at the sweep
    --m_liveCount;
    m_freed.push_back(entry);
}

void TCalendarDataList::sweepFreed()
{
    if (m_freed.empty())
        return;
    // Freed entries may go to m_free only once m_recurring and m_byId no longer point at them;
    // otherwise a reused entry would be reached through its old id slot.
    std::erase_if(m_recurring, [](const TLBoxNoteData *e) { return e->seq == 0; });
    std::erase_if(m_byId, [](const IdSlot &s) { return s.second->seq == 0; });
    m_free.insert(m_free.end(), m_freed.begin(), m_freed.end());
    m_freed.clear();
}

void TCalendarDataList::AddNoteToCalendar(int noteId, int ruleId)
{
    // The rule is reloaded before the row is read, so addEntry finds the new series.
    if (ruleId > 0)
        m_repeatDates.ReloadRule(ruleId);
    const std::optional<TNoteEntryRow> row = m_reads.Note(noteId);
    // A missing row or one in a hidden layer adds nothing; takeTime refreshes today and the alarm
    // limit for checkDue.
    if (row && m_layers.IsLayerVisible(row->layerId)) {
        takeTime();
        addNoteRow(*row);
    }
}

void TCalendarDataList::AddAlarmToCalendar(int alarmId, int ruleId)
{
    if (ruleId > 0)
        m_repeatDates.ReloadRule(ruleId);
    const std::optional<TAlarmEntryRow> row = m_reads.Alarm(alarmId);
    if (row && m_layers.IsLayerVisible(row->layerId)) {
        takeTime();
        addAlarmRow(*row);
    }
}

void TCalendarDataList::RemoveFromCalendar(int entryId, int ruleId, EntryKind kind)
{
    if (ruleId > 0)
        m_repeatDates.DropRule(ruleId);
    // The live entries of the key are gathered and then reset; their id slots stay until
    // sweepFreed.
    std::vector<TLBoxNoteData *> leaving;
    const auto range = byId(entryId, kind);
    for (auto i = range.first; i != range.second; ++i) {
        if (i->second->seq != 0)
            leaving.push_back(i->second);
    }
    // Empty buckets stay until the next load.
    for (TLBoxNoteData *entry : leaving)
        removeEntry(entry);
    sweepFreed();
}

void TCalendarDataList::ApplyNoteWrite(const TNoteWrite &write)
{
    // Stale entries go before rereads, so an entry that is both removed and reread ends up loaded
    // once.
    for (const TNoteWrite::Entry &e : write.stale)
        RemoveFromCalendar(e.ref.id, e.ruleId, e.ref.kind);
    for (const TNoteWrite::Entry &e : write.reread) {
        if (e.ref.isNote())
            AddNoteToCalendar(e.ref.id, e.ruleId);
        else
            AddAlarmToCalendar(e.ref.id, e.ruleId);
    }
}

const TCalendarDataList::Window &TCalendarDataList::windowFor(Day day) const
{
    for (Window &w : m_windows) {
        if (day >= w.from && day < w.to) {
            w.lastUse = ++m_useClock;
            return w;
        }
    }
    // At WindowsKept windows the least recently used goes. The new window runs from 7 days before
    // the day to 56 after it; day 1000 gives [993, 1056).
    if (m_windows.size() >= WindowsKept) {
        auto oldest = std::min_element(m_windows.begin(), m_windows.end(),
                                       [](const Window &a, const Window &b) { return a.lastUse < b.lastUse; });
        m_windows.erase(oldest);
    }
    Window &w = m_windows.emplace_back();
    w.from = day - WindowBefore;
    w.to = day + WindowAfter;
    w.lastUse = ++m_useClock;
    buildWindow(w);
    return w;
}

size_t TCalendarDataList::expandedDayCount() const
{
    size_t days = 0;
    for (const Window &w : m_windows)
        days += w.days.size();
    return days;
}

void TCalendarDataList::orderRecurring() const
{
    m_ordered.clear();
    m_ordered.reserve(m_recurring.size());
    // An entry within one day sorts on every later day of its series by its
    // start (or first, when day-long), so these are ordered once.
    for (TLBoxNoteData *entry : m_recurring) {
        // When both the entry and its series span one day, the key is the same on every later day:
        // the day-long key for all-day entries, the LinearDays start for the others.
        if (entry->seq != 0 && entry->spanDays() == 1 && entry->series->spanDays() == 1)
            m_ordered.push_back(
                {entry, entry->isAllDay() ? TCalendarDataItem::DayLongKey() : LinearDays(entry->start)});
    }
    std::sort(m_ordered.begin(), m_ordered.end(), [](const Ordered &a, const Ordered &b) {
        return TCalendarDataItem::Precedes(a.entry, a.key, b.entry, b.key);
    });
    // m_orderedFixed marks where the fixed-key entries end; the rest follow in load order, and
    // buildWindow works out their key per day.
    m_orderedFixed = m_ordered.size();
    for (TLBoxNoteData *entry : m_recurring) {
        if (entry->seq != 0 && !(entry->spanDays() == 1 && entry->series->spanDays() == 1))
            m_ordered.push_back({entry, 0});
    }
    m_orderValid = true;
}

void TCalendarDataList::buildWindow(Window &w) const
{
    const Day from = w.from, to = w.to;
    const auto n = static_cast<size_t>(to - from);
    w.days.clear();
    w.days.resize(n);
    if (!m_orderValid)
        orderRecurring();
    // Every later occurrence day of every recurring entry, in the order
    // above; then each day is made in one allocation and its parts merged.
    m_placed.clear();
    // added counts the later occurrences on each window day, and fixedAdded those of fixed-key
    // entries; a day with none gets no window bucket.
    std::vector<std::uint32_t> added(n, 0), fixedAdded(n, 0);
    for (size_t k = 0; k < m_ordered.size(); ++k) {
        const Ordered &o = m_ordered[k];
        const bool fixed = k < m_orderedFixed;
        const TRuleSeries &series = *o.entry->series;
        const Day own = dayKey(o.entry->start);
        const Day span = series.spanDays();
        // placedTo keeps overlapping occurrences of one entry from listing it twice on a day.
        Day placedTo = from; // days before this one hold the entry already
        // Covers [start, start + span) within the window, each day once; the
        // start-day bucket already holds the entry.
        auto cover = [&](Day start) {
            const Day end = std::min(start + span, to);
            for (Day d = std::max(start, placedTo); d < end; ++d) {
                if (d != own) {
                    const auto i = static_cast<std::uint32_t>(d - from);
                    m_placed.push_back({i, fixed, o.entry, o.key});
                    ++added[i];
                    if (fixed)
                        ++fixedAdded[i];
                }
            }
            placedTo = std::max(placedTo, end);
        };
        // An occurrence longer than a day that started before the window can still run into it, so
        // the last such start is covered first. Example: span 3 and a start at from - 2 cover only
        // window day 0.
        if (span > 1) {
            if (const auto before = series.LastStartBefore(from))
                cover(*before);
        }
        series.ForEachStart(from, to, cover);
    }
    std::vector<int> ownEnd(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (!added[i])
            continue;
        const Day day = from + static_cast<Day>(i);
        const TCalendarDataItem *own = startBucket(day);
        // Each window bucket starts as a copy of the start-day bucket, already in order, and
        // ownEnd marks where that copy ends.
        auto bucket = std::make_unique<TCalendarDataItem>(static_cast<TDateTime>(day));
        bucket->reserve((own ? own->count() : 0) + static_cast<int>(added[i]));
        if (own)
            bucket->appendAll(*own);
        ownEnd[i] = bucket->count();
        w.days[i] = std::move(bucket);
    }
    // m_placed lists a day's fixed-key entries in m_ordered order and ahead of the others. Each
    // day's appended slots are therefore an ordered run followed by an unordered rest, as
    // MergeAppended expects; only the rest take a key from orderKeyOf.
    for (const Placed &p : m_placed) {
        TCalendarDataItem &bucket = *w.days[p.day];
        bucket.appendKeyed(p.entry, p.fixed ? p.key : bucket.orderKeyOf(*p.entry));
    }
    for (size_t i = 0; i < n; ++i) {
        if (added[i])
            w.days[i]->MergeAppended(ownEnd[i], ownEnd[i] + static_cast<int>(fixedAdded[i]));
    }
}

const TCalendarDataItem *TCalendarDataList::DayBucket(TDateTime date) const
{
    const Day day = dayKey(date);
    // Without recurring entries no window is built. A window day without later occurrences is null
    // and also falls back to the start-day bucket.
    if (!m_recurring.empty()) {
        const Window &w = windowFor(day);
        if (const auto &bucket = w.days[static_cast<size_t>(day - w.from)])
            return bucket.get();
    }
    return startBucket(day);
}

QString TCalendarDataList::HintText(const TLBoxNoteData &entry) const
{
    return entry.hintText(m_reads.Text(entry.id, entry.kind()));
}

TLBoxNoteData *TCalendarDataList::FindEntryById(int id, EntryKind kind) const
{
    TLBoxNoteData *best = nullptr;
    const auto range = byId(id, kind);
    for (auto i = range.first; i != range.second; ++i) {
        if (i->second->seq == 0)
            continue;
        // When several live entries share the id and kind, the one with the earliest start is
        // returned.
        if (!best || i->second->start < best->start)
            best = i->second;
    }
    return best;
}

TCalendarDataList::DayLines TCalendarDataList::FillDayList(TDateTime date, TEntryRef remembered) const
{
    DayLines out;
    const TCalendarDataItem *bucket = DayBucket(date);
    if (!bucket)
        return out;
    out.lines.reserve(static_cast<size_t>(bucket->count()));
    for (int i = 0; i < bucket->count(); ++i) {
        TLBoxNoteData *entry = bucket->entry(i);
        if (remembered && entry->ref() == remembered)
            out.selectedIndex = i;
        out.lines.push_back({entry->subject, entry});
    }
    return out;
}

QString SelectedDayTimeText(const TLBoxNoteData &entry, TDateTime selectedDay)
{
    static const QString WholeDay = QStringLiteral("00:00 - 24:00");
    const TDateTime startDay = DateOf(entry.start);
    const TDateTime endDay = DateOf(entry.end);
    const TDateTime day = DateOf(selectedDay);
    const QString from = TimeToHourMinuteText(entry.start);
    const QString to = TimeToHourMinuteText(entry.end);
    if (entry.isAllDay())
        return WholeDay;
    if (startDay == endDay)
        return from + QStringLiteral(" - ") + to;
    // A day after both the entry's start and end days belongs to a later occurrence. The hasDay
    // test on that day gives the start column, the test on the day spanDays() - 1 earlier gives
    // the end column, and any other day is whole.
    if (startDay < day && endDay < day) {
        // A later occurrence of a multi-day entry.
        if (entry.hasDay(day))
            return from + QStringLiteral(" - 24:00");
        if (entry.hasDay(day - (entry.spanDays() - 1)))
            return QStringLiteral("00:00 - ") + to;
        return WholeDay;
    }
    // On the entry's own days, the start day runs to 24:00 and the end day from 00:00. For 22:00
    // on day 1 to 08:00 on day 3: day 1 gives 22:00 - 24:00, day 2 gives 00:00 - 24:00, day 3
    // gives 00:00 - 08:00.
    if (day == startDay)
        return from + QStringLiteral(" - 24:00");
    if (day == endDay)
        return QStringLiteral("00:00 - ") + to;
    return WholeDay;
}
