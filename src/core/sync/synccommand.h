#pragma once

#include "core/sync/syncservice.h"

#include <QStringList>
#include <functional>

class QTextStream;

// `selvane sync [--layer NAME]`: syncs the linked layers (or one) and
// prints one line. Exit code 0 when every layer synced, 1 otherwise. The
// password comes from SELVANE_SYNC_PASSWORD when set (scripts), else from
// the secret store; it is never printed.
namespace SyncCommand {

struct Environment
{
    QString dataFolder; // holds data.zdb
    TSyncSecrets secrets;
    TSyncOptions options;
    std::function<void()> notifyReload; // a running window reads the data again
};

// `arguments` start after "sync".
int Run(const QStringList &arguments, const Environment &env, QTextStream &out, QTextStream &err);

} // namespace SyncCommand
