#pragma once

#include "core/settings/settingsstore.h"

// The settings file of the current user: an INI file, values in the group
// "1.0" (the program's version text). The default file is
// $XDG_CONFIG_HOME/Quillmark/Selvane.ini.
class QSettingsStore : public SettingsStore
{
public:
    // The current user's settings file.
    QSettingsStore();
    // An explicit file (tests, tools).
    explicit QSettingsStore(const QString &filePath);

    QString filePath() const { return m_filePath; }

    static QString DefaultFilePath();

protected:
    std::optional<QString> readRaw(const QString &name) const override;
    bool writeRaw(const QString &name, const QString &text) override;

private:
    QString m_filePath;
};
