/*
 * Builds the sync module's secret callbacks on the shared SecretStore. read waits inside Read, and
 * write turns Write's callback into a wait of at most 30 s.
 */
#include "sync/keychainsecrets.h"

#include "otlimp/secretstore.h"

#include <QSemaphore>
#include <memory>

TSyncSecrets KeychainSyncSecrets()
{
    TSyncSecrets secrets;
    secrets.read = [](const QString &key, QString *error) {
        return otl::SecretStore::instance().Read(key, error);
    };
    secrets.write = [](const QString &key, const QString &password) {
        // Shared, so the callback, which may run after the wait has given up, still has live
        // objects to write to.
        auto done = std::make_shared<QSemaphore>();
        auto result = std::make_shared<QString>();
        otl::SecretStore::instance().Write(key, password, [done, result](QString error) {
            *result = std::move(error);
            done->release();
        });
        if (!done->tryAcquire(1, 30000))
            return QStringLiteral("The secret store did not answer.");
        return *result;
    };
    return secrets;
}
