#include "core/alarms/alarmscheduler.h"

#include "core/alarms/alarmcalendar.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/alarmreads.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// How far a check looks for an entry's next ring.
constexpr TDateTime LookAheadDays = 1;

TDateTime plusOneMinute(TDateTime now)
{
    return SnoozeTime(now, 1, SnoozeMinutes);
}

} // namespace

TAlarmScheduler::TAlarmScheduler(TAlarmCalendar &calendar, const Clock &clock, TAlarmHost &host, QObject *parent)
    : QObject(parent), m_calendar(calendar), m_calendarAlive(&calendar), m_clock(clock), m_host(host)
{
    connect(&m_calendar, &TAlarmCalendar::entriesChanged, this, [this] { m_indexStale = true; });
    data();
}

TAlarmScheduler::~TAlarmScheduler()
{
    if (m_calendarAlive && m_attached && m_calendar.calendarData() == m_attached)
        m_attached->setAlarmDueHandler(nullptr);
}

// The open calendar's data list, with the scheduler hooked to it.
TCalendarDataList *TAlarmScheduler::data()
{
    TCalendarDataList *list = m_calendar.calendarData();
    if (list != m_attached) {
        m_attached = list;
        m_indexStale = true;
        if (list)
            list->setAlarmDueHandler([this](TLBoxNoteData &entry) { EntryMayBeDue(entry); });
    }
    return list;
}

void TAlarmScheduler::rebuildIndex(TCalendarDataList &list)
{
    m_index.clear();
    // Every entry stands in the bucket of its start day.
    for (const auto &[day, bucket] : list.buckets()) {
        for (int i = 0; i < bucket->count(); ++i) {
            const TLBoxNoteData &entry = *bucket->entry(i);
            if (entry.hasAlarm())
                m_index.push_back({&entry, TAlarmOffset::Of(entry)});
        }
    }
    m_indexStale = false;
}

// ------------------------------------------------------------------ the tick

void TAlarmScheduler::AlarmTimerTimer()
{
    // A tick that shows windows or plays a sound may process events; no tick
    // runs inside another.
    if (m_inTick)
        return;
    m_inTick = true;
    const TDateTime now = m_clock.now();
    const DateTimeParts current = DecodeDateTime(now);
    // The first tick always checks: a start in the first minute of an hour
    // does not wait for the next minute.
    if (!m_ticked || current.minute != DecodeDateTime(m_previousTick).minute) {
        const bool first = m_firstCheck;
        ShowPendingAlarms(first);
        // What falls due by the start of the coming minute is shown then;
        // the first check looks ahead too, so nothing due in the minute of
        // start-up comes late.
        const TDateTime target = NormalizeDateTime(current.year, current.month, current.day, current.hour,
                                                   current.minute + 1, 0, 0);
        CheckAlarms(target, 0);
        m_firstCheck = false;
    }
    m_previousTick = now;
    m_ticked = true;
    m_inTick = false;
}

void TAlarmScheduler::CheckAlarms(TDateTime target, TDateTime since)
{
    if (!m_calendar.connection()) {
        m_attached = nullptr;
        m_index.clear();
        m_indexStale = true;
        return;
    }
    // The rings from the day of `since`, or of the previous check, on: so a
    // ring is not lost at midnight, nor when the machine slept through
    // several checks.
    TDateTime from = DateOf(target);
    if (since > 0)
        from = std::min(from, DateOf(since));
    else if (m_previousTarget > 0)
        from = std::min(from, DateOf(m_previousTarget));
    m_previousTarget = target;

    if (TCalendarDataList *list = data()) {
        if (m_indexStale)
            rebuildIndex(*list);
        struct Ring
        {
            TDueRings due;
            const TLBoxNoteData *entry;
        };
        // One per entry: its missed rings collapse into one window.
        std::vector<Ring> rings;
        std::vector<TDateTime> dues;
        for (Indexed &indexed : m_index) {
            // Most entries ring nowhere near this minute: known from the
            // last look ahead.
            if (indexed.checkedTo > 0 && indexed.checkedTo <= target && target < indexed.quietUntil)
                continue;
            const TDueRings due = DueRingsFrom(*indexed.entry, indexed.offset, from, target);
            if (due.any())
                rings.push_back({due, indexed.entry});
            // The next ring after this check, looked for a day ahead.
            dues.clear();
            const TDateTime horizon = target + LookAheadDays;
            AppendDueRings(*indexed.entry, indexed.offset, target, horizon, dues);
            const auto next = std::find_if(dues.begin(), dues.end(), [target](TDateTime due) { return due > target; });
            indexed.checkedTo = target;
            indexed.quietUntil = next != dues.end() ? *next : horizon;
        }
        // Oldest first.
        std::stable_sort(rings.begin(), rings.end(),
                         [](const Ring &a, const Ring &b) { return a.due.latest < b.due.latest; });
        // Queueing reads rows only; the entries stay as they are.
        for (const Ring &ring : rings)
            QueueAlarm(ring.entry->id, ring.entry->isNote(), ring.due.latest, 0, ring.due.count);
    }

    TAlarmReads rows(*m_calendar.connection());
    for (const TSnoozeRow &snoozed : rows.DueSnoozes(target)) {
        QueueAlarm(snoozed.alarmId, false, snoozed.alarmTime, snoozed.originalTime);
        rows.DeleteSnooze(snoozed.id);
    }
}

void TAlarmScheduler::EntryMayBeDue(const TLBoxNoteData &entry)
{
    // The entry may be new or changed: the index is read again at the next
    // check (the data list's signal follows).
    m_indexStale = true;
    const TDateTime now = m_clock.now();
    // From today's occurrences on: one whose alarm fell on an earlier day
    // rings too.
    const TDueRings due = DueRingsFrom(entry, TAlarmOffset::Of(entry), DateOf(now), plusOneMinute(now));
    if (due.any())
        QueueAlarm(entry.id, entry.isNote(), due.latest, 0, due.count);
}

void TAlarmScheduler::QueueAlarm(int id, bool isNote, TDateTime alarmTime, TDateTime originalTime, std::int64_t rings)
{
    if (!m_calendar.connection())
        return;
    rings = std::max<std::int64_t>(rings, 1);
    const TEntryRef source{id, isNote ? EntryKind::Note : EntryKind::Alarm};
    for (const auto &w : m_pending) {
        if (w->source != source || w->content.originalTime != originalTime)
            continue;
        // The same ring queued twice (a note saved twice within the minute)
        // shows one window.
        if (w->content.alarmTime == alarmTime && w->content.rings >= rings)
            return;
        if (originalTime == 0) {
            // Not rung yet, so a later look counts the same rings again:
            // the window takes the latest ring and the larger count.
            w->content.alarmTime = std::max(w->content.alarmTime, alarmTime);
            w->content.rings = std::max(w->content.rings, rings);
            renewView(*w);
            return;
        }
    }
    TAlarmReads rows(*m_calendar.connection());
    const int alarmId = isNote ? rows.AlarmOfNote(id) : id;
    if (alarmId <= 0)
        return;
    const std::optional<TAlarmRow> row = rows.ReadAlarm(alarmId);
    if (!row)
        return; // deleted with its note or layer
    auto window = std::make_unique<Window>();
    window->id = m_nextWindowId++;
    window->source = source;
    TAlarmContent &c = window->content;
    c.alarmId = alarmId;
    c.subject = row->subject;
    c.text = row->text;
    c.alarmTime = alarmTime;
    c.originalTime = originalTime;
    c.snoozeValue = row->snoozeValue;
    c.snoozeType = row->snoozeType;
    c.soundFile = row->soundFile;
    c.playSound = row->playSound;
    c.rings = rings;
    renewView(*window);
    m_pending.push_back(std::move(window));
}

void TAlarmScheduler::renewView(Window &window)
{
    const int windowId = window.id;
    window.view.reset();
    window.view = m_host.CreateAlarmView(window.content,
                                         [this, windowId](TAlarmAction action) { PostAlarmAction(windowId, action); });
}

void TAlarmScheduler::ShowPendingAlarms(bool firstCheck)
{
    const TDateTime started = m_clock.now();
    if (firstCheck)
        CheckAlarms(started, m_lastRun);
    if (m_pending.empty())
        return;

    struct Rung
    {
        int alarmId;
        TDateTime alarmTime;
    };
    std::vector<Rung> rung;
    QString sound;
    int offset = 0;
    while (!m_pending.empty()) {
        std::unique_ptr<Window> window = std::move(m_pending.front());
        m_pending.pop_front();
        if (window->content.originalTime == 0) {
            // An alarm still on screen from an earlier ring, unanswered: the
            // new ring takes its place and counts what it had missed, so an
            // absence leaves one window per alarm however long it lasts.
            const auto earlier = std::find_if(m_open.begin(), m_open.end(), [&](const auto &o) {
                return o->source == window->source && o->content.originalTime == 0
                       && o->content.alarmTime <= window->content.alarmTime;
            });
            if (earlier != m_open.end()) {
                window->content.rings =
                    std::min(window->content.rings + (*earlier)->content.rings, TDueRings::MaxCountedRings + 1);
                m_open.erase(earlier);
                renewView(*window);
            }
        }
        offset += 10;
        Window &w = *window;
        m_open.push_back(std::move(window));
        if (w.view)
            w.view->ShowAt(offset);
        rung.push_back({w.content.alarmId, w.content.alarmTime});
        // A later window's sound wins; one sound per batch.
        if (w.content.playSound && !w.content.soundFile.isEmpty() && QFileInfo::exists(w.content.soundFile))
            sound = w.content.soundFile;
    }
    if (!sound.isEmpty())
        m_host.PlaySound(sound);

    QList<int> rungNotes, rungAlarms;
    if (m_calendar.connection()) {
        TAlarmReads rows(*m_calendar.connection());
        TCalendarDataList *list = data();
        const TDateTime now = m_clock.now();
        for (const Rung &r : rung) {
            const std::optional<TAlarmRow> row = rows.ReadAlarm(r.alarmId);
            if (!row)
                continue;
            // A ring shown a moment before its due second counts as rung too.
            const TDateTime when = std::max(now, r.alarmTime);
            rows.SetLastActivated(r.alarmId, when);
            if (row->noteId != 0)
                rungNotes.append(row->noteId);
            else
                rungAlarms.append(r.alarmId);
            if (list) {
                // The entry is shared by every day the note occurs on.
                TLBoxNoteData *entry = row->noteId != 0 ? list->FindEntryById(row->noteId, EntryKind::Note)
                                                        : list->FindEntryById(r.alarmId, EntryKind::Alarm);
                if (entry)
                    entry->lastActivated = std::max(entry->lastActivated, when);
            }
        }
    }
    // The loaded entries were brought up to date above: the day lists redraw
    // their marks, the index stays.
    if (!rungNotes.isEmpty() || !rungAlarms.isEmpty())
        m_calendar.AnnounceRung(rungNotes, rungAlarms);
}

// ------------------------------------------------------------------ the windows' choices

void TAlarmScheduler::PostAlarmAction(int windowId, TAlarmAction action)
{
    QMetaObject::invokeMethod(
        this, [this, windowId, action] { AlarmAction(windowId, action); }, Qt::QueuedConnection);
}

std::unique_ptr<TAlarmScheduler::Window> TAlarmScheduler::takeOpen(int windowId)
{
    auto it = std::find_if(m_open.begin(), m_open.end(), [windowId](const auto &w) { return w->id == windowId; });
    if (it == m_open.end())
        return nullptr;
    std::unique_ptr<Window> window = std::move(*it);
    m_open.erase(it);
    return window;
}

void TAlarmScheduler::AlarmAction(int windowId, TAlarmAction action)
{
    std::unique_ptr<Window> window;
    if (windowId != 0) {
        window = takeOpen(windowId);
        // A second press (window and notification both) finds it gone.
        if (!window)
            return;
    }
    switch (action) {
    case TAlarmAction::Close:
        break; // the window goes; nothing is stored
    case TAlarmAction::Edit:
        if (window)
            edit(std::move(window));
        break;
    case TAlarmAction::Snooze:
        if (window)
            snooze(std::move(window));
        break;
    case TAlarmAction::Reopen:
        reopen();
        break;
    }
}

void TAlarmScheduler::edit(std::unique_ptr<Window> window)
{
    const int rememberedLayer = m_host.CurrentEntry().layerId;
    const int alarmId = window->content.alarmId;
    window.reset();
    if (!m_calendar.connection())
        return;
    const std::optional<TAlarmRow> row = TAlarmReads(*m_calendar.connection()).ReadAlarm(alarmId);
    if (!row)
        return; // deleted meanwhile: nothing to edit
    m_host.SetCurrentEntry(row->noteId, alarmId, row->layerId);
    if (m_host.EditorOpen()) {
        const TEntryRef wanted = row->noteId > 0 ? TEntryRef{row->noteId, EntryKind::Note}
                                                 : TEntryRef{alarmId, EntryKind::Alarm};
        // The editor shows this very entry already; anything else is put
        // aside and the host posts Reopen once the editor has closed.
        if (!m_host.EditorEdits(wanted))
            m_host.SuspendEditor(rememberedLayer);
        return;
    }
    reopen();
}

void TAlarmScheduler::reopen()
{
    const TCurrentEntry current = m_host.CurrentEntry();
    if (current.noteId > 0)
        m_host.SetCurrentEntry(current.noteId, 0, current.layerId);
    m_host.OpenEditor();
}

void TAlarmScheduler::snooze(std::unique_ptr<Window> window)
{
    const int unit = window->view ? window->view->SnoozeUnit() : window->content.snoozeType;
    if (unit < 0 || unit >= SnoozeUnitCount)
        return; // no unit: the window just goes
    const int amount = std::clamp(window->view ? window->view->SnoozeAmount() : window->content.snoozeValue,
                                  MinSnoozeAmount, MaxSnoozeAmount);
    TAlarmContent &c = window->content;
    // Repeated snoozes keep the first due time.
    if (c.originalTime == 0)
        c.originalTime = c.alarmTime;
    const TDateTime now = m_clock.now();
    c.alarmTime = SnoozeTime(now, amount, unit);
    if (window->view) {
        window->view->SetOriginalTime(c.originalTime);
        window->view->SetAlarmTime(c.alarmTime);
    }
    if (c.alarmTime <= plusOneMinute(now)) {
        // One minute: the same window comes back at the next minute change.
        m_pending.push_back(std::move(window));
        return;
    }
    if (m_calendar.connection())
        TAlarmReads(*m_calendar.connection()).AddSnooze(c.alarmId, c.alarmTime, c.originalTime);
}

// ------------------------------------------------------------------ inspection

std::vector<int> TAlarmScheduler::openWindowIds() const
{
    std::vector<int> ids;
    for (const auto &w : m_open)
        ids.push_back(w->id);
    return ids;
}

const TAlarmContent *TAlarmScheduler::content(int windowId) const
{
    for (const auto &w : m_pending)
        if (w->id == windowId)
            return &w->content;
    for (const auto &w : m_open)
        if (w->id == windowId)
            return &w->content;
    return nullptr;
}
