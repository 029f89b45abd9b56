#pragma once

#include "core/alarms/alarmscheduler.h"
#include "core/datetime/formatsettings.h"

#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

class TAlarmNotifier;
class TAlarmsForm;
class TNotesDetailsForm;
class TOpenAlarmCalendar;
class TOpenCalendar;

// The alarms of the main window: runs the scheduler on the one-second tick
// and gives it what it needs from the windows: alarm windows (TAlarmsForm,
// each also sent as a desktop notification when the desktop has a
// notification service), the sound, the day lists and the note editor.
class TAlarmController : public QObject, public TAlarmHost
{
    Q_OBJECT
public:
    struct Environment
    {
        TOpenCalendar *calendar = nullptr;
        const Clock *clock = nullptr;
        const TFormatSettings *formats = nullptr;
        // The note editor and Edit of the main window; none in tests of the
        // alarms alone.
        std::function<TNotesDetailsForm *()> noteEditor;
        std::function<void()> editCurrentEntry;
        // The main window's current entry.
        std::function<TCurrentEntry()> currentEntry;
        std::function<void(int noteId, int alarmId, int layerId)> setCurrentEntry;
        // Plays a sound file; default: the program's player, silent without
        // an audio device.
        std::function<void(const QString &file)> playSound;
        // Desktop notifications over the session bus: 1 on, 0 off, -1 when
        // there is a display (not on the offscreen platform).
        int notifications = -1;
        QSize screenSize; // default: the primary screen's
    };

    explicit TAlarmController(Environment environment, QObject *parent = nullptr);
    ~TAlarmController() override;

    TAlarmScheduler &scheduler() { return *m_scheduler; }
    void setLastRun(TDateTime lastRun) { m_scheduler->setLastRun(lastRun); }
    // The one-second tick.
    void Tick() { m_scheduler->AlarmTimerTimer(); }
    // A note editor interrupted by Edit has closed: now it opens on the alarm.
    void EditorSuspended();
    // The alarm windows now on screen or waiting, in the order created.
    QList<TAlarmsForm *> forms() const;

    // TAlarmHost
    std::unique_ptr<TAlarmView> CreateAlarmView(const TAlarmContent &content,
                                                std::function<void(TAlarmAction)> post) override;
    void PlaySound(const QString &file) override;
    TCurrentEntry CurrentEntry() const override;
    void SetCurrentEntry(int noteId, int alarmId, int layerId) override;
    bool EditorOpen() const override;
    bool EditorEdits(TEntryRef entry) const override;
    void SuspendEditor(int layerId) override;
    void OpenEditor() override;

private:
    class View;

    Environment m_env;
    std::unique_ptr<TAlarmNotifier> m_notifier;
    QObject *m_player = nullptr; // the sound effect, made at the first sound
    QList<TAlarmsForm *> m_forms;
    std::unique_ptr<TOpenAlarmCalendar> m_source; // outlives the scheduler
    std::unique_ptr<TAlarmScheduler> m_scheduler;
};
