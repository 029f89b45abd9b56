/*
 * Builds the typed readers and writers on the two raw text hooks. Numeric and boolean readers
 * parse the trimmed text and fall back to the default when it is absent or unparsable. Writers
 * format the value and return writeRaw's result.
 */
#include "core/settings/settingsstore.h"

#include <QLocale>

int SettingsStore::ReadInteger(const QString &name, int def) const
{
    const std::optional<QString> raw = readRaw(name);
    if (!raw)
        return def;
    bool ok = false;
    // " 42 " reads as 42; "4.2", an empty text or a number beyond int's range reads as def.
    const int v = raw->trimmed().toInt(&ok);
    return ok ? v : def;
}

bool SettingsStore::ReadBool(const QString &name, bool def) const
{
    const std::optional<QString> raw = readRaw(name);
    if (!raw)
        return def;
    const QString t = raw->trimmed();
    bool ok = false;
    // Any integer decides: "2" and "-1" read as true and "0" as false, while "yes" reads as def.
    const qlonglong v = t.toLongLong(&ok);
    if (ok)
        return v != 0;
    // A hand-edited file may say true/false.
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

double SettingsStore::ReadFloat(const QString &name, double def) const
{
    const std::optional<QString> raw = readRaw(name);
    if (!raw)
        return def;
    bool ok = false;
    const double v = raw->trimmed().toDouble(&ok);
    return ok ? v : def;
}

QString SettingsStore::ReadText(const QString &name, const QString &def) const
{
    // The text comes back untrimmed, and a stored empty text is returned instead of def.
    return readRaw(name).value_or(def);
}

bool SettingsStore::WriteInteger(const QString &name, int value)
{
    return writeRaw(name, QString::number(value));
}

bool SettingsStore::WriteBool(const QString &name, bool value)
{
    return writeRaw(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool SettingsStore::WriteFloat(const QString &name, double value)
{
    // Shortest text that reads back as exactly the same double; always with
    // a '.' whatever the user's locale.
    return writeRaw(name, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

bool SettingsStore::WriteText(const QString &name, const QString &value)
{
    return writeRaw(name, value);
}
