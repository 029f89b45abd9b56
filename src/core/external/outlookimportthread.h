#pragma once

#include "core/external/outlooklibrary.h"
#include "core/external/outlookpass.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <optional>

// The worker of the external calendar layer. It starts idle and waits; each
// Resume hands it one pass, which it runs over a connection of its own to
// the user database, reports with passCompleted (queued to the receiver's
// thread) and then waits again. On its first run it loads the provider; it
// unloads it when it ends. Without a provider a pass writes nothing but
// still completes.
class TOutlookImportThread : public QThread
{
    Q_OBJECT
public:
    TOutlookImportThread(const QString &databasePath, const QStringList &libraryCandidates,
                         QObject *parent = nullptr);
    // Asks the worker to end (a running pass stops between days) and waits.
    ~TOutlookImportThread() override;

    // Tests hand in the provider's functions instead of a library.
    void setFunctions(const TOutlookFunctions &functions);

    // Starts the pass; false while one runs.
    bool Resume(const TOutlookPassRequest &request);
    bool isPassRunning() const;
    // Ends the running pass between days, before it writes anything.
    void Cancel();
    void Terminate();

signals:
    void progress(int position, int maximum);
    void passCompleted(const TOutlookPassOutcome &outcome);

protected:
    void run() override;

private:
    QString m_databasePath;
    QStringList m_candidates;
    std::optional<TOutlookFunctions> m_givenFunctions;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    std::optional<TOutlookPassRequest> m_pending;
    bool m_running = false;
    bool m_terminate = false;
    std::atomic_bool m_cancel{false};
    // The same, as the provider reads it during a network wait.
    std::atomic_int m_abort{0};
    TOutlookReceiver m_receiver;
};
