#pragma once

#include <QString>
#include <functional>

class QObject;
class QThread;

namespace otl {

// The desktop's secret store, used from one thread only. The keychain
// library keeps process-wide state that is not safe to drive from two
// threads at once, so every job, whoever asks, runs on this store's own
// thread; callers get their answer back without an event loop of their own.
// A missing secret service is an error text, never a crash or a hang.
class SecretStore
{
public:
    static SecretStore &instance();

    // What runs the jobs on the store's thread (tests put their own here):
    // each calls `done` once, on that thread.
    struct Backend
    {
        std::function<void(const QString &key, std::function<void(QString password, QString error)> done)> read;
        std::function<void(const QString &key, const QString &password, std::function<void(QString error)> done)> write;
    };
    void setBackend(Backend backend);
    static Backend KeychainBackend();

    // Waits for the answer (at most `timeoutMs`); "" with the reason in
    // `error` when there is none. Never call it on the store's thread.
    QString Read(const QString &key, QString *error, int timeoutMs = 30000);
    // Stores the password; `done` gets "" or the reason, on the store's thread.
    void Write(const QString &key, const QString &password, std::function<void(QString error)> done);

    // The thread every job runs on.
    QThread *thread() const;

private:
    SecretStore();
    void post(std::function<void()> job);

    QThread *m_thread;
    QObject *m_context;
    Backend m_backend;
};

} // namespace otl
