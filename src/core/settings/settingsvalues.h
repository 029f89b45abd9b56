#pragma once

#include "core/datetime/datetime.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <limits>
#include <vector>

class SettingsStore;

// Names of the program's settings values. The 24 colour values are named and
// kept by the colour scheme, which reads and writes them through the same
// SettingsStore right after these (see ProgramSettings).
namespace SettingName {
inline constexpr char SizeWidth[] = "SizeWidth";
inline constexpr char SizeHeight[] = "SizeHeight";
inline constexpr char PosLeft[] = "PosLeft";
inline constexpr char PosTop[] = "PosTop";
inline constexpr char LastRun[] = "LastRun";
inline constexpr char LaunchOnStartup[] = "LaunchOnStartup";
inline constexpr char ShowOnStart[] = "ShowOnStart";
inline constexpr char NorthernHemisphere[] = "NorthernHemisphere";
inline constexpr char PrevOTLNotes[] = "PrevOTLNotes";
inline constexpr char NextOTLNotes[] = "NextOTLNotes";
inline constexpr char OTLRefreshTime[] = "OTLRefreshTime";
inline constexpr char GroupTasksByLayer[] = "GroupTasksByLayer";
inline constexpr char SyncMinutes[] = "SyncMinutes";
inline constexpr char Calendar[] = "Calendar";
inline constexpr char SLVHandle[] = "SLVHandle";
}

enum class SettingKind { Integer, Bool, Float, Text };

// One row of the table of values: its name, kind and default. Integers may
// carry a range; a stored integer outside it reads as the default (an index
// into a fixed list of choices must never point past the list).
struct SettingValue
{
    QString name;
    SettingKind kind = SettingKind::Integer;
    QVariant defaultValue;
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();
};

// Main window size and position when nothing is stored, for a screen of the
// given size in pixels: 910 x 750 on screens up to 1024 x 768, otherwise
// 1015 x 850, centred (halves rounded toward zero).
struct WindowPlacement
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowPlacement &, const WindowPlacement &) = default;
};
WindowPlacement DefaultWindowPlacement(const QSize &screen);

// Stored geometry brought onto `area`, the available part of a screen (both
// in desktop pixels): the size at most the area's but never below `minimum`,
// the position moved so that the window lies inside the area (its top-left
// corner, where the title bar is, at the area's when it is larger). A
// settings file can hold any integers; none may make a window too large to
// draw or one that can never be reached.
WindowPlacement FitWindowPlacement(const WindowPlacement &stored, const QRect &area,
                                   const QSize &minimum);

// Every value of the program except the colour scheme's, with defaults for a
// screen of the given size, in the order the settings are written.
std::vector<SettingValue> SettingValues(const QSize &screen);

// Reads one value as a QVariant of its kind (int, bool, double, QString),
// the default when missing or unreadable.
QVariant ReadSetting(const SettingsStore &store, const SettingValue &value);
bool WriteSetting(SettingsStore &store, const SettingValue &value, const QVariant &data);

// The values as one record. Read() takes each stored value or its default;
// Write() stores them in this order: position and size, LastRun, ShowOnStart,
// LaunchOnStartup, NorthernHemisphere, PrevOTLNotes, NextOTLNotes,
// OTLRefreshTime, GroupTasksByLayer, SyncMinutes, Calendar. A failed write does not stop
// the others. SLVHandle is read here but written only by start-up; the
// start-up entry (startupentry.h) and the colours are the caller's next steps.
struct ProgramSettings
{
    // The external calendar's refresh period wherever none is stored or set.
    static constexpr int DefaultOTLRefreshTime = 300; // seconds
    // How often linked layers sync with their collections; 0 is off.
    static constexpr int DefaultSyncMinutes = 15;
    static constexpr int MaxSyncMinutes = 30;

    int sizeWidth = 1015;
    int sizeHeight = 850;
    int posLeft = 0;
    int posTop = 0;
    TDateTime lastRun = 0;
    bool launchOnStartup = true;
    bool showOnStart = true;
    bool northernHemisphere = true;
    int prevOTLNotes = 0;   // 0..3: 1, 2, 3 weeks, 1 month back
    int nextOTLNotes = 2;   // 0..5: 1, 2, 3 weeks, 1, 2, 3 months ahead
    int otlRefreshTime = DefaultOTLRefreshTime; // seconds
    bool groupTasksByLayer = true;
    int syncMinutes = DefaultSyncMinutes; // 0: only on Refresh
    QString calendar = QStringLiteral("Zodiac");
    int slvHandle = 0;

    static ProgramSettings Defaults(const QSize &screen);
    static ProgramSettings Read(const SettingsStore &store, const QSize &screen);
    // True when every value was written; flushes the store.
    bool Write(SettingsStore &store) const;

    friend bool operator==(const ProgramSettings &, const ProgramSettings &) = default;
};
