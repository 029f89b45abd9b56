#include "core/settings/qsettingsstore.h"

#include <QSettings>
#include <QStandardPaths>

namespace {
constexpr auto Group = SELVANE_VERSION_TEXT;
}

QSettingsStore::QSettingsStore() : m_filePath(DefaultFilePath()) {}

QSettingsStore::QSettingsStore(const QString &filePath) : m_filePath(filePath) {}

QString QSettingsStore::DefaultFilePath()
{
    // The path QSettings(IniFormat, UserScope, "Quillmark", "Selvane") uses.
    // Worked out here on every call because QSettings remembers the config
    // folder from its first use, which would pin tests to one folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quillmark/Selvane.ini");
}

std::optional<QString> QSettingsStore::readRaw(const QString &name) const
{
    // Reading never creates the file or its folder.
    QSettings s(m_filePath, QSettings::IniFormat);
    s.beginGroup(QString::fromLatin1(Group));
    const QVariant v = s.value(name);
    if (!v.isValid())
        return std::nullopt;
    // A hand-written text with an unquoted comma comes back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    if (!v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

bool QSettingsStore::writeRaw(const QString &name, const QString &text)
{
    QSettings s(m_filePath, QSettings::IniFormat);
    if (!s.isWritable())
        return false;
    s.beginGroup(QString::fromLatin1(Group));
    s.setValue(name, text);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}
