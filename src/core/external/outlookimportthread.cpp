/*
 * Runs external-calendar passes one at a time on a worker thread. Resume hands a request over
 * under the mutex and starts the thread on first use; run waits on the condition for a request,
 * opens a database connection of its own, runs OutlookPass::Run with progress and cancel, and
 * emits passCompleted. Cancel stops the pass at hand, and Terminate ends the loop, which the
 * destructor does before waiting for the thread.
 */
#include "core/external/outlookimportthread.h"

#include "core/db/sqlitedb.h"

#include <QMutexLocker>

TOutlookImportThread::TOutlookImportThread(const QString &databasePath, const QStringList &libraryCandidates,
                                           QObject *parent)
    : QThread(parent), m_databasePath(databasePath), m_candidates(libraryCandidates)
{
    setObjectName(QStringLiteral("TOutlookImportThread"));
}

TOutlookImportThread::~TOutlookImportThread()
{
    Terminate();
    wait();
}

void TOutlookImportThread::setFunctions(const TOutlookFunctions &functions)
{
    // run reads this once at the thread's start without the mutex, so it has to be set before the
    // first Resume.
    m_givenFunctions = functions;
}

bool TOutlookImportThread::Resume(const TOutlookPassRequest &request)
{
    {
        QMutexLocker lock(&m_mutex);
        // Refused while a pass runs or waits, and after Terminate.
        if (m_running || m_pending || m_terminate)
            return false;
        m_pending = request;
        m_running = true;
        // The flags of a previous Cancel are cleared so the new pass is not stopped at once.
        m_cancel = false;
        m_abort = 0;
        m_wake.wakeAll();
    }
    if (!isRunning())
        start();
    return true;
}

bool TOutlookImportThread::isPassRunning() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

void TOutlookImportThread::Cancel()
{
    // Takes no lock: the running pass reads both flags on its own and stops, leaving m_running for
    // run to clear.
    m_cancel = true;
    m_abort = 1;
}

void TOutlookImportThread::Terminate()
{
    QMutexLocker lock(&m_mutex);
    m_terminate = true;
    m_cancel = true;
    m_abort = 1;
    m_wake.wakeAll();
}

void TOutlookImportThread::run()
{
    TOutlookLibrary library;
    TOutlookFunctions functions;
    if (m_givenFunctions)
        functions = *m_givenFunctions;
    else {
        // Without a provider the functions stay null and say why.
        library.Load(m_candidates);
        functions = library.functions();
    }

    for (;;) {
        TOutlookPassRequest request;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_pending && !m_terminate)
                m_wake.wait(&m_mutex);
            if (m_terminate)
                break;
            request = *m_pending;
            m_pending.reset();
        }
        // The provider reads m_abort through a plain volatile int pointer, which relies on the
        // atomic having the same size and needing no lock.
        static_assert(sizeof(std::atomic_int) == sizeof(int) && std::atomic_int::is_always_lock_free);
        request.abortFlag = reinterpret_cast<const volatile int *>(&m_abort);
        TOutlookPassOutcome outcome;
        SqliteDatabase db;
        if (db.open(m_databasePath, SqliteDatabase::Mode::ReadWrite)) {
            outcome = OutlookPass::Run(
                db, functions, m_receiver, request,
                [this](int position, int maximum) { emit progress(position, maximum); }, &m_cancel);
        } else {
            outcome.result = TResult::Failure(db.lastError());
            // With no connection nothing was read, so deletions are marked as skipped.
            outcome.deletionsSkipped = true;
        }
        db.close();
        {
            QMutexLocker lock(&m_mutex);
            // m_running is cleared before the signal, so a receiver can call Resume for the next
            // pass straight away.
            m_running = false;
        }
        emit passCompleted(outcome);
    }
    library.Unload();
}
