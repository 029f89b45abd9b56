#include "core/sync/syncservice.h"

bool TSyncOutcome::ok() const
{
    for (const Layer &l : layers)
        if (!l.error.isEmpty())
            return false;
    return true;
}

QStringList TSyncOutcome::conflicts() const
{
    QStringList all;
    for (const Layer &l : layers)
        all += l.conflicts;
    return all;
}

QString TSyncOutcome::Summary() const
{
    return QString();
}

namespace SyncService {

QString CredentialKey(const QString &url, const QString &user)
{
    return QStringLiteral("SyncLinks/") + user + QLatin1Char('@') + url;
}

QString ConflictMark()
{
    return QStringLiteral("(conflict copy)");
}

TProbe Probe(const QString &, const QString &, const QString &, const TSyncOptions &)
{
    return {QStringLiteral("Not built yet."), false, 0, {}};
}

TResult Link(const TLinkRequest &, const TSyncSecrets &, TSyncOutcome &, int &, const std::atomic_bool *,
             const TSyncOptions &)
{
    return TResult::Failure(QStringLiteral("Not built yet."));
}

TResult Unlink(const QString &, int)
{
    return TResult::Failure(QStringLiteral("Not built yet."));
}

TResult Run(const QString &, int, const TSyncSecrets &, TSyncOutcome &, const std::atomic_bool *, const TSyncOptions &)
{
    return TResult::Failure(QStringLiteral("Not built yet."));
}

} // namespace SyncService
