#include "core/settings/startupentry.h"

#include "core/db/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
constexpr auto ProgramFileName = "selvane";

// Quotes one Exec argument: inside double quotes the characters " ` $ and
// backslash take a backslash; "%" is doubled as field codes use it. Then the value is
// escaped as a desktop-entry string, which doubles every backslash again.
QString execArgument(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    // A line break in a path would end the line of the key.
    quoted.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    quoted.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return quoted;
}
}

QString StartupEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/Selvane.desktop");
}

QString StartupEntryText(const QString &executablePath)
{
    const QString program = QFileInfo(executablePath).absoluteDir().filePath(
        QString::fromLatin1(ProgramFileName));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Selvane\n"
                          "Comment=Zodiac desktop organiser\n"
                          "Exec=%1\n"
                          "Icon=selvane\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program));
}

bool UpdateStartupEntry(bool launchOnStartup, const QString &executablePath)
{
    const QString path = StartupEntryPath();
    if (!launchOnStartup) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return true;
        return QFile::remove(path);
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QString reason;
    return WriteWholeFile(path, StartupEntryText(executablePath).toUtf8(), reason);
}
