/*
 * Holds the 24 calendar and task-list colours as packed 0x00BBGGRR values, with defaults taken
 * from the desktop palette or fixed values, and reads and writes them through a SettingsStore
 * under the names in one table. The Names and Defaults tables and the ColorIndex enum share one
 * order, so position i in each is the same colour. Load and Save go through Name(i), so renaming
 * an entry changes the stored key.
 */
#include "core/calendar/colorscheme.h"

#include "core/settings/settingsstore.h"

#include <QGuiApplication>

namespace {

// Each text is the settings key of the colour at the same ColorIndex position; reordering this
// table without the enum would swap saved colours.
constexpr std::array<const char *, ColorCount> Names = {
    "CalBtnActiveBackColor",   "CalBtnActiveFontColor",   "CalBtnInactiveBackColor",
    "CalBtnInactiveFontColor", "CalCurrSignBackColor",    "CalCurrSignFontColor",
    "CalHighlightedBackColor", "CalHighlightedFontColor", "CalPrevNextSignBackColor",
    "CalPrevNextSignFontColor", "CalSelectedBackColor",   "CalSelectedFontColor",
    "CalTodayBackColor",       "CalTodayFontColor",       "TabHighNoteBackColor",
    "TabHighNoteFontColor",    "TabHighTaskBackColor",    "TabHighTaskFontColor",
    "TabSelectedBackColor1",   "TabSelectedBackColor2",   "TabSelectedFontColor",
    "TabTasksBackColor1",      "TabTasksBackColor2",      "TabTasksFontColor"};

// A default is either a desktop colour (a palette role) or a fixed value.
struct Default
{
    int role;            // QPalette::ColorRole, or -1 for a fixed value
    TColorValue value;
};

constexpr int Fixed = -1;
// One entry per ColorIndex in enum order. Fixed values are in the stored 0x00BBGGRR layout, not
// 0xRRGGBB.
constexpr std::array<Default, ColorCount> Defaults = {{
    {QPalette::Dark, 0},             // button shadow
    {QPalette::ButtonText, 0},
    {QPalette::Button, 0},           // button face
    {QPalette::ButtonText, 0},
    {QPalette::Base, 0},             // window background
    {QPalette::Text, 0},             // window text
    {QPalette::Highlight, 0},
    {QPalette::HighlightedText, 0},
    {Fixed, 0xD2D2D2},               // grey
    {QPalette::Text, 0},
    {Fixed, 0x99FFFF},               // light yellow
    {QPalette::Text, 0},
    {Fixed, 0xD8B99C},               // light steel blue
    {QPalette::Text, 0},
    {QPalette::Highlight, 0},
    {QPalette::HighlightedText, 0},
    {QPalette::Highlight, 0},
    {QPalette::HighlightedText, 0},
    {Fixed, 0xFFF7F7},
    {Fixed, 0xFFEEEE},
    {QPalette::Text, 0},
    {Fixed, 0xFFF7F7},
    {Fixed, 0xFFEEEE},
    {QPalette::Text, 0},
}};

} // namespace

TSLVColorScheme::TSLVColorScheme()
{
    SetDefaults();
}

void TSLVColorScheme::SetDefaults()
{
    // Only a QGuiApplication is asked for its palette; with a bare core application or none, a
    // default-constructed QPalette supplies the role colours.
    SetDefaults(qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                    ? QGuiApplication::palette()
                    : QPalette());
}

void TSLVColorScheme::SetDefaults(const QPalette &palette)
{
    for (int i = 0; i < ColorCount; ++i) {
        const Default &d = Defaults[size_t(i)];
        // Role colours are packed with ColorValueOf, so QColor(0x10, 0x20, 0x30) becomes 0x302010.
        m_colors[size_t(i)] = d.role == Fixed
                                  ? d.value
                                  : ColorValueOf(palette.color(QPalette::Active,
                                                               QPalette::ColorRole(d.role)));
    }
}

TColorValue TSLVColorScheme::GetColor(int index) const
{
    return index >= 0 && index < ColorCount ? m_colors[size_t(index)] : 0;
}

void TSLVColorScheme::SetColor(int index, TColorValue color)
{
    // The mask drops the top byte, so 0xFF112233 is kept as 0x112233 and GetColor always returns a
    // 24-bit value.
    if (index >= 0 && index < ColorCount)
        m_colors[size_t(index)] = color & 0x00FFFFFFu;
}

QString TSLVColorScheme::Name(int index)
{
    return index >= 0 && index < ColorCount ? QString::fromLatin1(Names[size_t(index)]) : QString();
}

void TSLVColorScheme::Load(const SettingsStore &store)
{
    for (int i = 0; i < ColorCount; ++i) {
        // The current colour is the fallback, so a missing key leaves it as it is; a negative or
        // over-wide stored value is also ignored.
        const int v = store.ReadInteger(Name(i), int(m_colors[size_t(i)]));
        // Only the 24 colour bits are a colour; anything else keeps the current value.
        if (v >= 0 && v <= 0x00FFFFFF)
            m_colors[size_t(i)] = TColorValue(v);
    }
}

bool TSLVColorScheme::Save(SettingsStore &store) const
{
    bool ok = true;
    for (int i = 0; i < ColorCount; ++i)
        ok &= store.WriteInteger(Name(i), int(m_colors[size_t(i)]));
    return ok;
}
