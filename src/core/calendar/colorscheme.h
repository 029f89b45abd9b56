#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <array>
#include <cstdint>

class SettingsStore;

// A colour as stored: 0x00BBGGRR, red in the low byte.
using TColorValue = std::uint32_t;

inline TColorValue ColorValueOf(const QColor &c)
{
    return TColorValue(c.red()) | (TColorValue(c.green()) << 8) | (TColorValue(c.blue()) << 16);
}
inline QColor ColorOfValue(TColorValue v)
{
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

// Positions of the 24 colours; the names are those of the stored values.
enum ColorIndex : int {
    CalBtnActiveBackColor,
    CalBtnActiveFontColor,
    CalBtnInactiveBackColor,
    CalBtnInactiveFontColor,
    CalCurrSignBackColor,
    CalCurrSignFontColor,
    CalHighlightedBackColor,
    CalHighlightedFontColor,
    CalPrevNextSignBackColor,
    CalPrevNextSignFontColor,
    CalSelectedBackColor,
    CalSelectedFontColor,
    CalTodayBackColor,
    CalTodayFontColor,
    TabHighNoteBackColor,
    TabHighNoteFontColor,
    TabHighTaskBackColor,
    TabHighTaskFontColor,
    TabSelectedBackColor1,
    TabSelectedBackColor2,
    TabSelectedFontColor,
    TabTasksBackColor1,
    TabTasksBackColor2,
    TabTasksFontColor,
    ColorCount
};

// The colours of the day grid, the selected-day list and the task list.
class TSLVColorScheme
{
public:
    // Starts with the defaults of the application palette.
    TSLVColorScheme();

    // All 24 colours to their defaults. Defaults taken from the desktop's
    // colours are resolved to plain values now and do not follow later changes.
    void SetDefaults();
    void SetDefaults(const QPalette &palette);

    // Index 0 to 23; out of range reads 0 and writes nothing.
    TColorValue GetColor(int index) const;
    void SetColor(int index, TColorValue color);
    QColor GetQColor(int index) const { return ColorOfValue(GetColor(index)); }

    void CopyFrom(const TSLVColorScheme &other) { m_colors = other.m_colors; }
    bool Equals(const TSLVColorScheme &other) const { return m_colors == other.m_colors; }
    friend bool operator==(const TSLVColorScheme &a, const TSLVColorScheme &b) { return a.Equals(b); }

    // Each colour from its stored value, the current value as default.
    void Load(const SettingsStore &store);
    // Each colour to its stored value, in index order. False when a write failed
    // (the others are still written).
    bool Save(SettingsStore &store) const;

    static QString Name(int index);

private:
    std::array<TColorValue, ColorCount> m_colors{};
};
