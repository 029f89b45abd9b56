#include "core/app/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex overrideMutex;
QString resourceOverride;
}

QString ResourceFolder()
{
    {
        QMutexLocker lock(&overrideMutex);
        if (!resourceOverride.isEmpty())
            return resourceOverride;
    }
    // applicationDirPath() needs an application object; tools without one
    // use the installed folder.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (QFileInfo(exeDir + QStringLiteral("/XML")).isDir())
            return exeDir;
        // An installed tree moved as a whole (a package, `cmake --install
        // --prefix`) still has its data beside bin/.
        const QString beside = QDir::cleanPath(exeDir + QStringLiteral("/../share/selvane"));
        if (QFileInfo(beside + QStringLiteral("/XML")).isDir())
            return beside;
    }
    return QStringLiteral(SELVANE_INSTALL_DATADIR);
}

void SetResourceFolderOverride(const QString &folder)
{
    QMutexLocker lock(&overrideMutex);
    resourceOverride = folder;
    while (resourceOverride.size() > 1 && resourceOverride.endsWith(QLatin1Char('/')))
        resourceOverride.chop(1);
}

QString DataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quillmark/Selvane");
    QDir().mkpath(folder);
    return folder;
}
