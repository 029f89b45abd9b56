#pragma once

#include "core/sync/syncservice.h"
#include "ui/dialogs/layersform.h"
#include "ui/sync/synclinkform.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class Clock;
class QLabel;
class QStatusBar;
class QThread;
class TFormatSettings;
class TOpenCalendar;
class UserPrompt;

// The window's side of two-way sync: linking and unlinking layers from the
// layers dialog (the collection checked first), the timer, Refresh, and the
// status bar's line about the last run. Every request to a server runs on
// one worker thread with a connection of its own; the window only starts a
// job and takes its outcome, so it never waits on the network. One job runs
// at a time; a timer tick or Refresh during a job runs once it ends.
//
// A run does not take the busy state: it writes its own layers in one short
// transaction on its own connection, so export, import and the external
// layer's passes go on beside it instead of waiting on a server.
class TSyncController : public QObject
{
    Q_OBJECT
public:
    struct Environment
    {
        TOpenCalendar *calendar = nullptr;
        UserPrompt *prompt = nullptr;
        TLayersForm *layersForm = nullptr;
        QStatusBar *statusBar = nullptr;
        const Clock *clock = nullptr;
        const TFormatSettings *formats = nullptr;
        // Where link passwords are kept.
        TSyncSecrets secrets;
        TSyncOptions options;
    };

    // What the worker is doing.
    enum class Job { None, Probe, Link, Run };

    explicit TSyncController(Environment env, QObject *parent = nullptr);
    ~TSyncController() override;

    // Off (0), or every 5, 15, 30 minutes.
    void SetPeriodMinutes(int minutes);
    int periodMinutes() const { return m_periodMinutes; }
    QTimer &timer() { return m_timer; }
    QTimer &retryTimer() { return m_retry; }

    // Refresh: every linked layer now, also one waiting for its back-off.
    void RefreshExecute();
    // The timer: every linked layer whose back-off has passed.
    void TimerTimer();
    // The layers dialog's buttons.
    void LinkLayer(int layerId);
    void UnlinkLayer(int layerId);

    // The window closes: a running job is cancelled and waited for (the
    // sync stops at its next request), the timers stop, nothing new starts.
    void Shutdown();

    Job job() const { return m_job; }
    bool isRunning() const { return m_job != Job::None; }
    TSyncLinkForm *linkForm() const { return m_linkForm; }
    // The status bar's line about the last run ("" before the first one).
    QString statusText() const;
    QLabel *statusLabel() const;
    // The layers dialog's line for a layer.
    TLayersForm::SyncState LayerState(int layerId) const;

    // The status bar's line for an outcome: the summary, the conflict
    // copies by name, and when an unreachable server is tried again.
    static QString StatusText(const TSyncOutcome &outcome, const TFormatSettings &formats);

signals:
    // A job ended and its outcome is shown (and announced).
    void runFinished(const TSyncOutcome &outcome);
    void linkFinished(const TResult &result, int linkedLayerId);

private:
    struct Result;
    bool start(Job job, std::function<void(Result &)> work);
    void jobFinished();
    void runRequested(bool ignoreBackOff);
    void probeRequested(const TSyncLinkForm::Entry &entry);
    void probeFinished(const SyncService::TProbe &probe, int notes, int tasks);
    void linkAccepted();
    void outcomeArrived(const TSyncOutcome &outcome, int linkedLayerId);
    void scheduleRetry(const TSyncOutcome &outcome);
    void showStatus(const QString &text);
    bool anyLinked() const;

    Environment m_env;
    QString m_dataFile;
    TSyncLinkForm *m_linkForm = nullptr;
    QPointer<QLabel> m_status;
    QTimer m_timer;
    QTimer m_retry;
    int m_periodMinutes = 0;

    Job m_job = Job::None;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::shared_ptr<Result> m_result;
    bool m_shutdown = false;
    // Asked for while a job ran: carried out when it ends.
    bool m_runWaiting = false;
    bool m_runWaitingIgnoresBackOff = false;
    QList<int> m_unlinkWaiting;

    // The link being made: its layer and what the dialog held.
    int m_linkLayerId = 0;
    TSyncLinkForm::Entry m_linkEntry;
    // The last outcome's line per layer, for the layers dialog.
    QHash<int, QString> m_lastResult;
};
