/*
 * Supplies the sync service's password hooks from the desktop secret store. A read waits up to 30
 * seconds inside the store. A write blocks on a semaphore that the store's callback releases.
 */
#include "ui/sync/desktopsecrets.h"

#include "otlimp/secretstore.h"

#include <QSemaphore>
#include <memory>

namespace {
constexpr int SecretStoreWaitMs = 30000;
}

TSyncSecrets DesktopSyncSecrets()
{
    TSyncSecrets secrets;
    secrets.read = [](const QString &key, QString *error) {
        return otl::SecretStore::instance().Read(key, error, SecretStoreWaitMs);
    };
    secrets.write = [](const QString &key, const QString &password) {
        // Shared with the store's thread, which may answer after a time-out.
        auto done = std::make_shared<QSemaphore>();
        auto result = std::make_shared<QString>();
        otl::SecretStore::instance().Write(key, password, [done, result](QString error) {
            *result = std::move(error);
            done->release();
        });
        // After a time-out the callback still holds done and result, so a late answer writes to
        // live objects.
        if (!done->tryAcquire(1, SecretStoreWaitMs))
            return QStringLiteral("The desktop's secret store did not answer.");
        return *result;
    };
    return secrets;
}
