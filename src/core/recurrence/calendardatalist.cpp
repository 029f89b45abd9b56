#include "core/recurrence/calendardatalist.h"

#include "core/datetime/texthelpers.h"
#include "core/store/layerlist.h"
#include "core/store/notestore.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// Columns of a note entry: the note with its alarm's due time and last
// activation (NULL for a note without alarm).
const QString NoteColumns = QStringLiteral(
    "SELECT N.ID, N.Subject, N.Text, N.Layer_ID, N.Alarm_ID, N.Repeat_ID, N.AllDay, N.StartDateTime, "
    "N.EndDateTime, A.StartDateTime, A.LastActivated, A.ID "
    "FROM NOTES N LEFT JOIN ALARMS A ON N.Alarm_ID <> 0 AND A.ID = N.Alarm_ID");
const QString AlarmColumns = QStringLiteral(
    "SELECT ID, Subject, Text, Layer_ID, Repeat_ID, StartDateTime, LastActivated FROM ALARMS WHERE Note_ID = 0");

QString placeholders(qsizetype count)
{
    QString s;
    s.reserve(count * 3);
    for (qsizetype i = 0; i < count; ++i)
        s += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return s;
}

std::int64_t dayKey(TDateTime value)
{
    return static_cast<std::int64_t>(std::floor(DateOf(value)));
}

} // namespace

TCalendarDataList::TCalendarDataList(SqliteDatabase &db, const TLayerList &layers, const Clock &clock)
    : m_db(db), m_layers(layers), m_clock(clock), m_repeatDates(db)
{
    m_repeatDates.ExpandAll();
}

TCalendarDataList::~TCalendarDataList() = default;

std::uint64_t TCalendarDataList::keyOf(int id, EntryKind kind) const
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 1)
           | (kind == EntryKind::Alarm ? 1u : 0u);
}

void TCalendarDataList::Clear()
{
    m_bucketIndex.clear();
    m_buckets.clear();
    m_byId.clear();
    m_entries.clear();
}

void TCalendarDataList::takeTime()
{
    const TDateTime now = m_clock.now();
    m_today = DateOf(now);
    const DateTimeParts p = DecodeDateTime(now);
    m_alarmLimit = NormalizeDateTime(p.year, p.month, p.day, p.hour, p.minute + 1, p.second, p.msec);
}

void TCalendarDataList::LoadVisibleLayers()
{
    Clear();
    // About as many entries as last time; spares rehashing while loading.
    m_entries.reserve(m_lastLoadCount);
    m_byId.reserve(m_lastLoadCount);
    QList<int> ids;
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT ID, Visible FROM LAYERS ORDER BY ID"));
    while (q.step() == SqliteStatement::Step::Row) {
        if (StoredBoolToBool(q.columnText(1)))
            ids.append(q.columnInt(0));
    }
    loadFiltered(ids, true);
    m_lastLoadCount = m_entries.size();
}

void TCalendarDataList::ReloadLayers(const QList<int> &hidden, const QList<int> &shown)
{
    std::unordered_set<int> layers(hidden.begin(), hidden.end());
    layers.insert(shown.begin(), shown.end());
    std::vector<TLBoxNoteData *> leaving;
    for (const auto &[ptr, owned] : m_entries) {
        if (layers.count(owned.entry->layerId))
            leaving.push_back(owned.entry.get());
    }
    std::unordered_set<std::int64_t> touched;
    for (TLBoxNoteData *entry : leaving) {
        const Owned &owned = m_entries.at(entry);
        touched.insert(owned.days.begin(), owned.days.end());
        removeEntry(entry);
    }
    for (std::int64_t day : touched) {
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

void TCalendarDataList::addNoteRow(SqliteStatement &q)
{
    const int alarmId = q.columnInt(4);
    const bool alarmFound = alarmId != 0 && !q.isNull(11);
    TLBoxNoteData e = TLBoxNoteData::fromNote(
        q.columnInt(0), q.columnText(1), q.columnText(2), q.columnInt(3), alarmId, q.columnInt(5),
        StoredBooleanToBool(q.columnText(6)), StoredTextToDateTime(q.columnText(7)),
        StoredTextToDateTime(q.columnText(8)), alarmFound ? StoredTextToDateTime(q.columnText(9)) : 0,
        alarmFound ? StoredTextToDateTime(q.columnText(10)) : 0);
    addEntry(adopt(std::move(e)));
}

void TCalendarDataList::addAlarmRow(SqliteStatement &q)
{
    TLBoxNoteData e = TLBoxNoteData::fromAlarm(q.columnInt(0), q.columnText(1), q.columnText(2), q.columnInt(3),
                                               q.columnInt(4), StoredTextToDateTime(q.columnText(5)),
                                               StoredTextToDateTime(q.columnText(6)));
    addEntry(adopt(std::move(e)));
}

void TCalendarDataList::loadFiltered(const QList<int> &layerIds, bool allWhenEmpty)
{
    if (layerIds.isEmpty() && !allWhenEmpty)
        return;
    takeTime();
    const QString in = layerIds.isEmpty() ? QString() : placeholders(layerIds.size());
    auto bindIds = [&](SqliteStatement &q) {
        for (qsizetype i = 0; i < layerIds.size(); ++i)
            q.bind(static_cast<int>(i + 1), layerIds[i]);
    };
    // Buckets are filled unordered and put in order once at the end.
    m_bulk = true;
    // A statement that fails counts as returning no rows.
    SqliteStatement notes = m_db.prepare(
        NoteColumns + (in.isEmpty() ? QString() : QStringLiteral(" WHERE N.Layer_ID IN (%1)").arg(in))
        + QStringLiteral(" ORDER BY N.ID"));
    bindIds(notes);
    while (notes.step() == SqliteStatement::Step::Row)
        addNoteRow(notes);
    SqliteStatement alarms = m_db.prepare(
        AlarmColumns + (in.isEmpty() ? QString() : QStringLiteral(" AND Layer_ID IN (%1)").arg(in))
        + QStringLiteral(" ORDER BY ID"));
    bindIds(alarms);
    while (alarms.step() == SqliteStatement::Step::Row)
        addAlarmRow(alarms);
    m_bulk = false;
    for (TCalendarDataItem *bucket : m_unsorted)
        bucket->SortAppended();
    m_unsorted.clear();
}

TCalendarDataItem &TCalendarDataList::bucketFor(std::int64_t day)
{
    auto found = m_bucketIndex.find(day);
    if (found != m_bucketIndex.end())
        return *found->second;
    auto &bucket = m_buckets[day];
    bucket = std::make_unique<TCalendarDataItem>(static_cast<TDateTime>(day));
    m_bucketIndex.emplace(day, bucket.get());
    return *bucket;
}

void TCalendarDataList::eraseBucket(BucketMap::iterator it)
{
    m_bucketIndex.erase(it->first);
    m_buckets.erase(it);
}

TCalendarDataList::Owned &TCalendarDataList::adopt(TLBoxNoteData &&entry)
{
    auto owned = std::make_unique<TLBoxNoteData>(std::move(entry));
    TLBoxNoteData *ptr = owned.get();
    m_byId.emplace(keyOf(ptr->id, ptr->kind()), ptr);
    return m_entries.emplace(ptr, Owned{std::move(owned), {}}).first->second;
}

void TCalendarDataList::addEntry(Owned &owned)
{
    TLBoxNoteData *entry = owned.entry.get();
    const TDateTime startDay = DateOf(entry->start);
    place(owned, startDay);
    entry->addDay(startDay);
    if (entry->ruleId <= 0)
        return;
    const TRepeatDatesTableItem *item = m_repeatDates.DatesOfRule(entry->ruleId);
    if (!item || item->isEmpty()) {
        // A rule that was not expanded yet (for example one added by an
        // import) is expanded now, and the entry goes into all its days.
        m_repeatDates.ExpandForEntry(entry->ruleId, *entry);
        entry->addDay(startDay);
        item = m_repeatDates.DatesOfRule(entry->ruleId);
        if (!item)
            return;
    }
    owned.days.reserve(item->days().size() + 1);
    entry->days.reserve(item->days().size() + 1);
    for (const TRepeatDay &d : item->days()) {
        place(owned, d.day);
        if (d.original)
            entry->addDay(d.day);
    }
}

void TCalendarDataList::place(Owned &owned, TDateTime day)
{
    TLBoxNoteData *entry = owned.entry.get();
    const std::int64_t key = dayKey(day);
    if (!owned.days.empty() && key <= owned.days.back()
        && std::find(owned.days.begin(), owned.days.end(), key) != owned.days.end())
        return;
    TCalendarDataItem &bucket = bucketFor(key);
    if (m_bulk) {
        if (bucket.append(entry))
            m_unsorted.push_back(&bucket);
    } else {
        bucket.insert(entry, true);
    }
    owned.days.push_back(key);

    // An alarm that is already due rings at the next minute change.
    if (m_alarmDue && static_cast<TDateTime>(key) == m_today && entry->hasAlarm() && entry->alarmTime > 0
        && entry->alarmTime <= m_alarmLimit && std::floor(entry->lastActivated) < m_today)
        m_alarmDue(*entry);
}

void TCalendarDataList::removeEntry(TLBoxNoteData *entry)
{
    auto it = m_entries.find(entry);
    if (it == m_entries.end())
        return;
    for (std::int64_t day : it->second.days) {
        auto b = m_bucketIndex.find(day);
        if (b != m_bucketIndex.end())
            b->second->remove(entry);
    }
    auto range = m_byId.equal_range(keyOf(entry->id, entry->kind()));
    for (auto i = range.first; i != range.second; ++i) {
        if (i->second == entry) {
            m_byId.erase(i);
            break;
        }
    }
    m_entries.erase(it);
}

void TCalendarDataList::AddNoteToCalendar(int noteId, int ruleId)
{
    if (ruleId > 0)
        m_repeatDates.ReloadRule(ruleId);
    if (!m_noteById.isValid())
        m_noteById = m_db.prepare(NoteColumns + QStringLiteral(" WHERE N.ID = ?"));
    m_noteById.bind(1, noteId);
    if (m_noteById.step() == SqliteStatement::Step::Row && m_layers.IsLayerVisible(m_noteById.columnInt(3))) {
        takeTime();
        addNoteRow(m_noteById);
    }
    m_noteById.reset();
}

void TCalendarDataList::AddAlarmToCalendar(int alarmId, int ruleId)
{
    if (ruleId > 0)
        m_repeatDates.ReloadRule(ruleId);
    if (!m_alarmById.isValid())
        m_alarmById = m_db.prepare(AlarmColumns + QStringLiteral(" AND ID = ?"));
    m_alarmById.bind(1, alarmId);
    if (m_alarmById.step() == SqliteStatement::Step::Row && m_layers.IsLayerVisible(m_alarmById.columnInt(3))) {
        takeTime();
        addAlarmRow(m_alarmById);
    }
    m_alarmById.reset();
}

void TCalendarDataList::RemoveFromCalendar(int entryId, int ruleId, EntryKind kind)
{
    if (ruleId > 0)
        m_repeatDates.DropRule(ruleId);
    std::vector<TLBoxNoteData *> leaving;
    auto range = m_byId.equal_range(keyOf(entryId, kind));
    for (auto i = range.first; i != range.second; ++i)
        leaving.push_back(i->second);
    // Empty buckets stay until the next load.
    for (TLBoxNoteData *entry : leaving)
        removeEntry(entry);
}

void TCalendarDataList::ApplyNoteWrite(const TNoteWrite &write)
{
    for (const TNoteWrite::Entry &e : write.stale)
        RemoveFromCalendar(e.ref.id, e.ruleId, e.ref.kind);
    for (const TNoteWrite::Entry &e : write.reread) {
        if (e.ref.isNote())
            AddNoteToCalendar(e.ref.id, e.ruleId);
        else
            AddAlarmToCalendar(e.ref.id, e.ruleId);
    }
}

const TCalendarDataItem *TCalendarDataList::DayBucket(TDateTime date) const
{
    auto it = m_bucketIndex.find(dayKey(date));
    return it != m_bucketIndex.end() ? it->second : nullptr;
}

TLBoxNoteData *TCalendarDataList::FindEntryById(int id, EntryKind kind) const
{
    TLBoxNoteData *best = nullptr;
    std::int64_t bestDay = 0;
    auto range = m_byId.equal_range(keyOf(id, kind));
    for (auto i = range.first; i != range.second; ++i) {
        const auto &days = m_entries.at(i->second).days;
        const std::int64_t first = days.empty() ? 0 : *std::min_element(days.begin(), days.end());
        if (!best || first < bestDay) {
            best = i->second;
            bestDay = first;
        }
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
    if (startDay < day && endDay < day) {
        // A later occurrence of a multi-day entry.
        if (entry.hasDay(day))
            return from + QStringLiteral(" - 24:00");
        if (entry.hasDay(day - (entry.spanDays() - 1)))
            return QStringLiteral("00:00 - ") + to;
        return WholeDay;
    }
    if (day == startDay)
        return from + QStringLiteral(" - 24:00");
    if (day == endDay)
        return QStringLiteral("00:00 - ") + to;
    return WholeDay;
}
