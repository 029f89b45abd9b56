/*
 * Keeps raw texts in a hash; absent names read as nothing, and writes fail unstored while failing
 * is on.
 */
#include "core/settings/memorysettingsstore.h"

std::optional<QString> MemorySettingsStore::readRaw(const QString &name) const
{
    const auto it = m_values.constFind(name);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool MemorySettingsStore::writeRaw(const QString &name, const QString &text)
{
    if (m_failWrites)
        return false;
    m_values.insert(name, text);
    return true;
}
