#pragma once

#include "core/settings/settingsstore.h"

#include <QHash>
#include <QStringList>

// Settings held in memory, for tests. Values are kept as the same texts the
// settings file holds, so reading behaves as with the file. Writes can be made
// to fail to test that callers go on.
class MemorySettingsStore : public SettingsStore
{
public:
    void setFailWrites(bool fail) { m_failWrites = fail; }
    void clear() { m_values.clear(); }
    // Puts a raw stored text, as if written by hand or by another version.
    void setRaw(const QString &name, const QString &text) { m_values.insert(name, text); }
    QString raw(const QString &name) const { return m_values.value(name); }
    int count() const { return static_cast<int>(m_values.size()); }
    QStringList names() const { return m_values.keys(); }

protected:
    std::optional<QString> readRaw(const QString &name) const override;
    bool writeRaw(const QString &name, const QString &text) override;

private:
    QHash<QString, QString> m_values;
    bool m_failWrites = false;
};
