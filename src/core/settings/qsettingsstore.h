#pragma once

#include "core/settings/settingsstore.h"

#include <memory>

class QSettings;

// The settings file of the current user: an INI file, values in the group
// "1.0" (the program's version text). The default file is
// $XDG_CONFIG_HOME/Quillmark/Selvane.ini. Reading never creates the file.
//
// Writes are gathered and the file is written once per burst: by Flush(), by
// the event loop of the store's thread, or when the store goes away. A write
// reports failure when the file cannot be written. Use from one thread.
class QSettingsStore : public SettingsStore
{
public:
    // The current user's settings file.
    QSettingsStore();
    // An explicit file (tests, tools).
    explicit QSettingsStore(const QString &filePath);
    ~QSettingsStore() override;

    bool Flush() override;

    QString filePath() const { return m_filePath; }

    static QString DefaultFilePath();

protected:
    std::optional<QString> readRaw(const QString &name) const override;
    bool writeRaw(const QString &name, const QString &text) override;

private:
    QString m_filePath;
    std::unique_ptr<QSettings> m_settings;
};
