#include "core/sync/synccommand.h"

#include <QTextStream>

namespace SyncCommand {

int Run(const QStringList &, const Environment &, QTextStream &, QTextStream &err)
{
    err << "selvane sync: not built yet\n";
    return 1;
}

} // namespace SyncCommand
