/*
 * Sets up a Qt core application for the sync command. It then hands SyncCommand the arguments
 * after the program name and "sync", together with the data folder, keychain-backed secrets and a
 * reload request sent to a running instance.
 */
#include "sync/syncentry.h"

#include "core/app/instancesocket.h"
#include "core/app/paths.h"
#include "core/app/productinfo.h"
#include "core/sync/synccommand.h"
#include "sync/keychainsecrets.h"

#include <QCoreApplication>
#include <QTextStream>

extern "C" __attribute__((visibility("default"))) int selvane_sync_main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ProductInfo::Name());
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QTextStream out(stdout), err(stderr);
    SyncCommand::Environment env;
    env.dataFolder = DataFolder();
    env.secrets = KeychainSyncSecrets();
    env.notifyReload = [] { InstanceSocket::Send(InstanceSocket::DefaultName(), InstanceSocket::ReloadRequest); };
    return SyncCommand::Run(QCoreApplication::arguments().mid(2), env, out, err);
}
