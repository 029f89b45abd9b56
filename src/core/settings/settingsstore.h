#pragma once

#include <QString>
#include <optional>

// The program's settings: named values of four kinds. A missing value, or one
// that cannot be read as the asked kind, reads as the given default. Writers
// report success; callers may ignore a failed write and go on with the others.
//
// The typed readers and writers are virtual so a test may replace any of
// them; the stock behaviour keeps every value as text (integers in decimal,
// booleans as 0/1, date values as the shortest exact decimal of the double).
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    virtual int ReadInteger(const QString &name, int def) const;
    // Any non-zero integer reads as true.
    virtual bool ReadBool(const QString &name, bool def) const;
    // Date values (days since 30 December 1899) and other doubles.
    virtual double ReadFloat(const QString &name, double def) const;
    virtual QString ReadText(const QString &name, const QString &def) const;

    virtual bool WriteInteger(const QString &name, int value);
    virtual bool WriteBool(const QString &name, bool value);
    virtual bool WriteFloat(const QString &name, double value);
    virtual bool WriteText(const QString &name, const QString &value);

    // Writes out values a store holds back (the settings file gathers a
    // burst of writes into one file write). False when that failed. Held
    // values are also written by the event loop shortly after and when the
    // store goes away.
    virtual bool Flush() { return true; }

    // True when the value exists.
    bool Contains(const QString &name) const { return readRaw(name).has_value(); }

protected:
    // The stored text of a value, or nothing when it does not exist.
    virtual std::optional<QString> readRaw(const QString &name) const = 0;
    virtual bool writeRaw(const QString &name, const QString &text) = 0;
};
