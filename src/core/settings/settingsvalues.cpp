/*
 * Builds the table of the program's stored values (name, kind, default and an optional integer
 * range) and moves those values between a SettingsStore and the ProgramSettings record.
 * SettingValues makes the rows, and only the window geometry defaults depend on the screen size.
 * ReadSetting and WriteSetting convert one row according to its kind. forEachField pairs each row
 * with a record field by name, so Defaults, Read and Write all walk the same table in the same
 * order. FitWindowPlacement is separate from the table: it brings stored geometry onto an
 * available screen area.
 */
#include "core/settings/settingsvalues.h"

#include "core/settings/settingsstore.h"

#include <algorithm>

WindowPlacement DefaultWindowPlacement(const QSize &screen)
{
    WindowPlacement p;
    // Worked numbers: a 1024 x 768 screen gives 910 x 750 at (57, 9); a 1920 x 1080 screen gives
    // 1015 x 850 at (452, 115), since 905 / 2 truncates.
    p.width = screen.width() < 1025 ? 910 : 1015;
    p.height = screen.height() < 769 ? 750 : 850;
    // Integer division rounds toward zero, also when the screen is smaller
    // than the window.
    p.left = (screen.width() - p.width) / 2;
    // A screen smaller than the window gives a negative origin: on 800 x 600, left is (800 - 910)
    // / 2 = -55 and top is -75.
    p.top = (screen.height() - p.height) / 2;
    return p;
}

namespace {
// One axis: the length clamped to [minimum, room] (the minimum wins on a
// small screen), the start moved into [from, from + room - length].
void fitAxis(int &start, int &length, int from, int room, int minimum)
{
    // Example: from 0, room 1000, minimum 600 and a stored length of 1200 and start of 500 give
    // length 1000 and last 0, so start becomes 0.
    length = std::max(std::min(length, room), minimum);
    // 64 bits: a stored start near the int range must not overflow.
    const qint64 last = qint64(from) + room - length;
    // When the minimum exceeds the room, last falls below from. The start then pins to the area's
    // start and the window overhangs the far edge. With room 500 and minimum 600, length is 600
    // and last is -100, so start is from.
    start = last < from ? from : int(std::clamp<qint64>(start, from, last));
}
}

WindowPlacement FitWindowPlacement(const WindowPlacement &stored, const QRect &area,
                                   const QSize &minimum)
{
    WindowPlacement p = stored;
    // With no usable area, nothing is clamped and the stored geometry is returned exactly as read.
    if (area.isEmpty())
        return p;
    // The two axes are fitted independently, so a window can be moved on one axis and left alone
    // on the other.
    fitAxis(p.left, p.width, area.left(), area.width(), minimum.width());
    fitAxis(p.top, p.height, area.top(), area.height(), minimum.height());
    return p;
}

std::vector<SettingValue> SettingValues(const QSize &screen)
{
    const WindowPlacement w = DefaultWindowPlacement(screen);
    using K = SettingKind;
    // Rows that give no minimum or maximum keep the full int range. Only PrevOTLNotes,
    // NextOTLNotes, OTLRefreshTime and SyncMinutes are range-checked on reading. The row order
    // here is also the order of writing.
    return {
        {SettingName::PosLeft, K::Integer, w.left},
        {SettingName::PosTop, K::Integer, w.top},
        {SettingName::SizeWidth, K::Integer, w.width},
        {SettingName::SizeHeight, K::Integer, w.height},
        {SettingName::LastRun, K::Float, 0.0},
        {SettingName::ShowOnStart, K::Bool, true},
        {SettingName::LaunchOnStartup, K::Bool, true},
        {SettingName::NorthernHemisphere, K::Bool, true},
        {SettingName::PrevOTLNotes, K::Integer, 0, 0, 3},
        {SettingName::NextOTLNotes, K::Integer, 2, 0, 5},
        // Seconds; kept small enough that the timer's milliseconds fit an int.
        {SettingName::OTLRefreshTime, K::Integer, ProgramSettings::DefaultOTLRefreshTime, 1,
         std::numeric_limits<int>::max() / 1000},
        {SettingName::GroupTasksByLayer, K::Bool, true},
        {SettingName::SyncMinutes, K::Integer, ProgramSettings::DefaultSyncMinutes, 0,
         ProgramSettings::MaxSyncMinutes},
        {SettingName::Calendar, K::Text, QStringLiteral("Zodiac")},
        {SettingName::SLVHandle, K::Integer, 0},
    };
}

QVariant ReadSetting(const SettingsStore &store, const SettingValue &value)
{
    switch (value.kind) {
    case SettingKind::Integer: {
        const int def = value.defaultValue.toInt();
        const int v = store.ReadInteger(value.name, def);
        // An out-of-range integer is replaced by the default, not clamped: a stored NextOTLNotes
        // of 9 reads as 2, not 5.
        return (v < value.minimum || v > value.maximum) ? def : v;
    }
    case SettingKind::Bool:
        return store.ReadBool(value.name, value.defaultValue.toBool());
    case SettingKind::Float:
        return store.ReadFloat(value.name, value.defaultValue.toDouble());
    case SettingKind::Text:
        return store.ReadText(value.name, value.defaultValue.toString());
    }
    // Reached only for a kind value outside the four enumerators.
    return value.defaultValue;
}

bool WriteSetting(SettingsStore &store, const SettingValue &value, const QVariant &data)
{
    switch (value.kind) {
    case SettingKind::Integer: return store.WriteInteger(value.name, data.toInt());
    case SettingKind::Bool: return store.WriteBool(value.name, data.toBool());
    case SettingKind::Float: return store.WriteFloat(value.name, data.toDouble());
    case SettingKind::Text: return store.WriteText(value.name, data.toString());
    }
    return false;
}

namespace {
// Binds each table row to its field of the record, so reading and writing
// walk the one table.
template<typename Settings, typename Fn>
void forEachField(Settings &s, const QSize &screen, Fn fn)
{
    // The table is rebuilt on every walk. A row whose name matches no branch is skipped, and a
    // field with no row is never touched.
    for (const SettingValue &v : SettingValues(screen)) {
        const QString &n = v.name;
        if (n == QLatin1String(SettingName::PosLeft)) fn(v, s.posLeft);
        else if (n == QLatin1String(SettingName::PosTop)) fn(v, s.posTop);
        else if (n == QLatin1String(SettingName::SizeWidth)) fn(v, s.sizeWidth);
        else if (n == QLatin1String(SettingName::SizeHeight)) fn(v, s.sizeHeight);
        else if (n == QLatin1String(SettingName::LastRun)) fn(v, s.lastRun);
        else if (n == QLatin1String(SettingName::ShowOnStart)) fn(v, s.showOnStart);
        else if (n == QLatin1String(SettingName::LaunchOnStartup)) fn(v, s.launchOnStartup);
        else if (n == QLatin1String(SettingName::NorthernHemisphere)) fn(v, s.northernHemisphere);
        else if (n == QLatin1String(SettingName::PrevOTLNotes)) fn(v, s.prevOTLNotes);
        else if (n == QLatin1String(SettingName::NextOTLNotes)) fn(v, s.nextOTLNotes);
        else if (n == QLatin1String(SettingName::OTLRefreshTime)) fn(v, s.otlRefreshTime);
        else if (n == QLatin1String(SettingName::GroupTasksByLayer)) fn(v, s.groupTasksByLayer);
        else if (n == QLatin1String(SettingName::SyncMinutes)) fn(v, s.syncMinutes);
        else if (n == QLatin1String(SettingName::Calendar)) fn(v, s.calendar);
        else if (n == QLatin1String(SettingName::SLVHandle)) fn(v, s.slvHandle);
    }
}
}

ProgramSettings ProgramSettings::Defaults(const QSize &screen)
{
    ProgramSettings s;
    forEachField(s, screen, [](const SettingValue &v, auto &field) {
        // The QVariant is converted to the field's own type, deduced from the reference the lambda
        // receives.
        field = v.defaultValue.value<std::remove_reference_t<decltype(field)>>();
    });
    return s;
}

ProgramSettings ProgramSettings::Read(const SettingsStore &store, const QSize &screen)
{
    ProgramSettings s;
    forEachField(s, screen, [&store](const SettingValue &v, auto &field) {
        // The screen size reaches only the geometry rows' defaults, which apply when nothing valid
        // is stored.
        field = ReadSetting(store, v).value<std::remove_reference_t<decltype(field)>>();
    });
    return s;
}

bool ProgramSettings::Write(SettingsStore &store) const
{
    bool all = true;
    // The screen size only matters for defaults, which writing does not use.
    ProgramSettings copy = *this;
    forEachField(copy, QSize(), [&store, &all](const SettingValue &v, auto &field) {
        // SLVHandle is skipped, so a stored handle is never overwritten from this record.
        if (v.name == QLatin1String(SettingName::SLVHandle))
            return;
        // A failed write only clears the flag. The loop goes on, so every other value is still
        // written.
        if (!WriteSetting(store, v, QVariant::fromValue(field)))
            all = false;
    });
    // Flush runs first, so it happens even when some write has already failed.
    return store.Flush() && all;
}
