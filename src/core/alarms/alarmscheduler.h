#pragma once

#include "core/alarms/alarmrings.h"
#include "core/datetime/datetime.h"
#include "core/store/currententry.h"
#include "core/store/entryref.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TCalendarDataList;
class TAlarmCalendar;
class TLBoxNoteData;

// What the user chose in an alarm window. Reopen is posted after an
// interrupted note editor has closed: the editor opens on the alarm's entry.
enum class TAlarmAction { Close = 0, Edit = 1, Snooze = 2, Reopen = 3 };

// What an alarm window shows.
struct TAlarmContent
{
    int alarmId = 0;
    QString subject;
    QString text;
    TDateTime alarmTime = 0;    // when it rings (due or snooze time)
    TDateTime originalTime = 0; // first due time of a snoozed alarm; 0 when not snoozed
    int snoozeValue = 5;        // the snooze controls' preset
    int snoozeType = 0;
    QString soundFile;
    bool playSound = false;
    // The rings this window stands for: an alarm missed several times
    // (away, or the program closed) rings once, naming the latest.
    std::int64_t rings = 1;
};

// One alarm window as the scheduler sees it. It is created hidden, shown at
// its minute, and destroyed with this object.
class TAlarmView
{
public:
    virtual ~TAlarmView() = default;
    virtual void SetAlarmTime(TDateTime time) = 0;
    virtual void SetOriginalTime(TDateTime time) = 0;
    // Shows the window at (offset, offset), kept on the screen.
    virtual void ShowAt(int cascadeOffset) = 0;
    // The snooze controls: amount, and unit index (-1 when none is chosen).
    virtual int SnoozeAmount() const = 0;
    virtual int SnoozeUnit() const = 0;
};

// The scheduler's surroundings: its windows, the sound and the note editor.
// The program gives widgets; tests give a recording fake.
class TAlarmHost
{
public:
    virtual ~TAlarmHost() = default;
    // A hidden window for `content`; its buttons call `post` with the choice.
    virtual std::unique_ptr<TAlarmView> CreateAlarmView(const TAlarmContent &content,
                                                        std::function<void(TAlarmAction)> post) = 0;
    virtual void PlaySound(const QString &file) = 0;

    // The main window's current entry, which the note editor opens on.
    virtual TCurrentEntry CurrentEntry() const = 0;
    virtual void SetCurrentEntry(int noteId, int alarmId, int layerId) = 0;
    virtual bool EditorOpen() const = 0;
    // Whether the open editor edits that very note or alarm.
    virtual bool EditorEdits(TEntryRef entry) const = 0;
    // Puts the open editor's input aside and closes it; once it has closed,
    // the host posts Reopen (with no window).
    virtual void SuspendEditor(int layerId) = 0;
    // Opens the note editor on the current entry (the note, else the alarm).
    virtual void OpenEditor() = 0;
};

// Decides when alarms ring. A one-second tick looks, at every change of the
// minute, for the rings due by the start of the coming minute and queues a
// window for each; the queued windows are shown together at the next minute
// change, with one sound, and the alarms are marked as rung. The first check
// after start-up catches up with what fell due since the day of the
// previous run and shows it at once. Snoozed alarms wait in SNOOZE.
//
// However long the absence, an alarm has one window: the rings it missed
// collapse into one naming the latest and counting them, and a new ring of
// an alarm whose window is still unanswered takes that window's place.
//
// A note's alarm rings before each occurrence by the note's own alarm
// offset; an alarm without a note at each occurrence's time (see
// AppendDueRings). What is due is read from the loaded entries of the
// calendar data list, so a hidden layer's alarms do not ring; a SNOOZE row
// rings whatever its layer.
class TAlarmScheduler : public QObject
{
    Q_OBJECT
public:
    TAlarmScheduler(TAlarmCalendar &calendar, const Clock &clock, TAlarmHost &host, QObject *parent = nullptr);
    ~TAlarmScheduler() override;

    // When the settings were last saved by the previous run; 0 when never.
    void setLastRun(TDateTime lastRun) { m_lastRun = lastRun; }

    // The one-second tick.
    void AlarmTimerTimer();
    // Queues what is due by `target`: the rings after `since` (the first
    // check) or after the previous check, and the due SNOOZE rows.
    void CheckAlarms(TDateTime target, TDateTime since);
    // A window for one alarm (`id` a note's when `isNote`), queued; it
    // stands for `rings` rings, the latest due at `alarmTime`. A window of
    // the same alarm already queued takes them instead.
    void QueueAlarm(int id, bool isNote, TDateTime alarmTime, TDateTime originalTime, std::int64_t rings = 1);
    // Shows the queued windows; the first check queues its catch-up first.
    void ShowPendingAlarms(bool firstCheck);

    // Carries out a window's choice now; `windowId` 0 names no window.
    void AlarmAction(int windowId, TAlarmAction action);
    // The same after the current event (a window's button posts this).
    void PostAlarmAction(int windowId, TAlarmAction action);

    // An entry put into today's list whose alarm may be due: queued now when
    // it is, so it rings at the next minute change.
    void EntryMayBeDue(const TLBoxNoteData &entry);

    int pendingCount() const { return static_cast<int>(m_pending.size()); }
    int openCount() const { return static_cast<int>(m_open.size()); }
    // The open windows by id.
    std::vector<int> openWindowIds() const;
    const TAlarmContent *content(int windowId) const;

private:
    struct Window
    {
        int id = 0;
        TEntryRef source; // what was queued: a note or an alarm row
        TAlarmContent content;
        std::unique_ptr<TAlarmView> view;
    };
    struct Indexed
    {
        const TLBoxNoteData *entry;
        TAlarmOffset offset;
        // Nothing of this entry rings before `quietUntil` that a check up to
        // `checkedTo` has not already seen; 0 until the first check.
        TDateTime checkedTo = 0;
        TDateTime quietUntil = 0;
    };

    TCalendarDataList *data();
    void rebuildIndex(TCalendarDataList &data);
    // A fresh view for the window's content (its count changed).
    void renewView(Window &window);
    std::unique_ptr<Window> takeOpen(int windowId);
    void edit(std::unique_ptr<Window> window);
    void snooze(std::unique_ptr<Window> window);
    void reopen();

    TAlarmCalendar &m_calendar;
    // Null once the calendar's view is gone (a window may outlive it at exit).
    QPointer<TAlarmCalendar> m_calendarAlive;
    const Clock &m_clock;
    TAlarmHost &m_host;
    TDateTime m_lastRun = 0;
    TDateTime m_previousTick = 0;
    TDateTime m_previousTarget = 0;
    bool m_firstCheck = true;
    bool m_ticked = false;
    bool m_inTick = false;
    int m_nextWindowId = 1;
    std::deque<std::unique_ptr<Window>> m_pending;
    std::vector<std::unique_ptr<Window>> m_open;

    // The loaded entries with an alarm, read again after every change of
    // the data list (each comes with a signal of the calendar, or through
    // the due-alarm hook while the list is being changed).
    TCalendarDataList *m_attached = nullptr;
    bool m_indexStale = true;
    std::vector<Indexed> m_index;
};
