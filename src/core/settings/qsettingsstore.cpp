#include "core/settings/qsettingsstore.h"

#include <QSettings>
#include <QStandardPaths>

namespace {
constexpr auto Group = SELVANE_VERSION_TEXT;
}

QSettingsStore::QSettingsStore() : QSettingsStore(DefaultFilePath()) {}

QSettingsStore::QSettingsStore(const QString &filePath)
    : m_filePath(filePath), m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    m_settings->beginGroup(QString::fromLatin1(Group));
}

QSettingsStore::~QSettingsStore() = default;

bool QSettingsStore::Flush()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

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
    const QVariant v = m_settings->value(name);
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
    if (!m_settings->isWritable())
        return false;
    m_settings->setValue(name, text);
    return m_settings->status() == QSettings::NoError;
}
