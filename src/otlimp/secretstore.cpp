/*
 * Runs every secret-store job on one dedicated thread. The constructor starts the thread and moves
 * a context object onto it, and post queues each job to that object. Read queues a backend read
 * and blocks its caller on a wait condition until the answer arrives or the time-out passes. Write
 * queues a backend write and returns at once. The backend is a pair of callables, by default
 * QtKeychain jobs, and setBackend replaces it through the same queue, so a swap lands between
 * jobs.
 */
#include "otlimp/secretstore.h"

#include "otlimp/credentialkey.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>
#include <memory>
#include <qt6keychain/keychain.h>

namespace otl {

SecretStore &SecretStore::instance()
{
    // Never destroyed: the thread may still wait on a secret service when
    // the program ends, and a running thread must not be torn down.
    static SecretStore *store = new SecretStore;
    return *store;
}

SecretStore::SecretStore() : m_thread(new QThread), m_context(new QObject), m_backend(KeychainBackend())
{
    m_thread->setObjectName(QStringLiteral("SelvaneSecretStore"));
    m_context->moveToThread(m_thread);
    m_thread->start();
}

SecretStore::Backend SecretStore::KeychainBackend()
{
    Backend b;
    b.read = [](const QString &key, std::function<void(QString, QString)> done) {
        auto *job = new QKeychain::ReadPasswordJob(CredentialService());
        job->setAutoDelete(true);
        job->setKey(key);
        // Each job deletes itself after finished. The lambda holds its own copy of done, so it
        // stays callable after the caller's scope has ended. A missing entry gets its own reason,
        // apart from a failure of the store itself.
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job *j) {
            auto *read = static_cast<QKeychain::ReadPasswordJob *>(j);
            if (read->error() == QKeychain::NoError)
                done(read->textData(), QString());
            else if (read->error() == QKeychain::EntryNotFound)
                done(QString(), QStringLiteral("no password is kept for it"));
            else
                done(QString(),
                     QStringLiteral("the password cannot be read from the secret store: ") + read->errorString());
        });
        job->start();
    };
    b.write = [](const QString &key, const QString &password, std::function<void(QString)> done) {
        auto *job = new QKeychain::WritePasswordJob(CredentialService());
        job->setAutoDelete(true);
        job->setKey(key);
        job->setTextData(password);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job *j) {
            done(j->error() == QKeychain::NoError ? QString() : j->errorString());
        });
        job->start();
    };
    return b;
}

void SecretStore::setBackend(Backend backend)
{
    // Swapped on the store's thread, between jobs.
    post([this, backend] { m_backend = backend; });
}

QThread *SecretStore::thread() const
{
    return m_thread;
}

void SecretStore::post(std::function<void()> job)
{
    // A queued connection always runs the job later on the context's thread, even when post is
    // called from that thread. This is why Read on the store's thread could only end by time-out.
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

QString SecretStore::Read(const QString &key, QString *error, int timeoutMs)
{
    struct Answer
    {
        QMutex mutex;
        QWaitCondition ready;
        bool done = false;
        QString password, error;
    };
    // Shared, so the answer outlives Read: the backend may call back after Read has timed out and
    // returned.
    auto answer = std::make_shared<Answer>();
    post([this, key, answer] {
        m_backend.read(key, [answer](QString password, QString error) {
            QMutexLocker lock(&answer->mutex);
            // Set when Read has already given up, so a late answer is ignored instead of filling a
            // result nobody reads.
            if (answer->done)
                return;
            answer->done = true;
            answer->password = std::move(password);
            answer->error = std::move(error);
            answer->ready.wakeAll();
        });
    });
    QMutexLocker lock(&answer->mutex);
    if (!answer->done)
        answer->ready.wait(&answer->mutex, QDeadlineTimer(timeoutMs));
    if (!answer->done) {
        answer->done = true; // a late answer is dropped
        if (error)
            *error = QStringLiteral("the secret store did not answer");
        return {};
    }
    if (error)
        *error = answer->error;
    return answer->password;
}

void SecretStore::Write(const QString &key, const QString &password, std::function<void(QString error)> done)
{
    post([this, key, password, done] { m_backend.write(key, password, done); });
}

} // namespace otl
