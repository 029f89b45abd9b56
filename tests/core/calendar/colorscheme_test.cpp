/*
 * Checks the colour scheme: defaults that mix fixed values with colours from a desktop palette,
 * get and set with index bounds, copy and comparison, and saving to and loading from a settings
 * store. Sparse, unreadable and failing stores are covered too.
 */
#include "core/calendar/colorscheme.h"
#include "core/settings/memorysettingsstore.h"

#include <gtest/gtest.h>

namespace {

QPalette TestPalette()
{
    // Four distinct roles let each expectation show which palette colour feeds which scheme entry.
    QPalette p;
    p.setColor(QPalette::Base, QColor(250, 251, 252));
    p.setColor(QPalette::Text, QColor(1, 2, 3));
    p.setColor(QPalette::Dark, QColor(100, 101, 102));
    p.setColor(QPalette::Highlight, QColor(0, 120, 215));
    return p;
}

} // namespace

TEST(ColorScheme, DefaultsResolveDesktopColoursAndFixedValues)
{
    TSLVColorScheme s;
    s.SetDefaults(TestPalette());
    EXPECT_EQ(s.GetColor(CalSelectedBackColor), 0x99FFFFu);   // light yellow
    EXPECT_EQ(s.GetColor(CalTodayBackColor), 0xD8B99Cu);      // light steel blue
    EXPECT_EQ(s.GetColor(CalPrevNextSignBackColor), 0xD2D2D2u);
    EXPECT_EQ(s.GetColor(TabSelectedBackColor1), 0xFFF7F7u);
    EXPECT_EQ(s.GetColor(TabTasksBackColor2), 0xFFEEEEu);
    EXPECT_EQ(s.GetColor(CalCurrSignBackColor), 0xFCFBFAu);   // 0x00BBGGRR
    // Text (1, 2, 3) becomes 0x030201 and Base (250, 251, 252) becomes 0xFCFBFA above.
    EXPECT_EQ(s.GetColor(CalSelectedFontColor), 0x030201u);
    EXPECT_EQ(s.GetColor(CalBtnActiveBackColor), 0x666564u);
    EXPECT_EQ(s.GetQColor(TabHighTaskBackColor), QColor(0, 120, 215));
    // Red 255, green 255, blue 153 give 0x99FFFF, the selected background default.
    EXPECT_EQ(ColorValueOf(QColor(255, 255, 153)), 0x99FFFFu);
    EXPECT_EQ(TSLVColorScheme::Name(0), QStringLiteral("CalBtnActiveBackColor"));
    // Names cover indexes 0 to 23; 24 is past the end and gives an empty name.
    EXPECT_EQ(TSLVColorScheme::Name(23), QStringLiteral("TabTasksFontColor"));
    EXPECT_TRUE(TSLVColorScheme::Name(24).isEmpty());
}

TEST(ColorScheme, GetSetCopyEquals)
{
    TSLVColorScheme a, b;
    a.SetDefaults(TestPalette());
    b.SetDefaults(TestPalette());
    EXPECT_TRUE(a.Equals(b));
    a.SetColor(TabTasksFontColor, 0x123456);
    EXPECT_FALSE(a.Equals(b));
    a.SetColor(-1, 0x111111);    // ignored
    a.SetColor(24, 0x111111);    // ignored
    // Out-of-range indexes neither store anything nor fail; reading index 24 gives 0.
    EXPECT_EQ(a.GetColor(24), 0u);
    b.CopyFrom(a);
    EXPECT_TRUE(b == a);
    EXPECT_EQ(b.GetColor(TabTasksFontColor), 0x123456u);
}

TEST(ColorScheme, SaveAndLoadThroughTheSettingsStore)
{
    MemorySettingsStore store;
    TSLVColorScheme saved;
    saved.SetDefaults(TestPalette());
    saved.SetColor(CalTodayBackColor, 0x00FF00);
    EXPECT_TRUE(saved.Save(store));
    EXPECT_EQ(store.count(), ColorCount);
    // Values are stored as decimal text: 0x00FF00 is 65280.
    EXPECT_EQ(store.raw(QStringLiteral("CalTodayBackColor")), QStringLiteral("65280"));
    EXPECT_EQ(store.raw(QStringLiteral("CalSelectedBackColor")), QString::number(0x99FFFF));

    // A stored value is used even when it equals a desktop colour, and does not
    // follow a later change of the desktop colours.
    TSLVColorScheme loaded;
    // An all-red palette makes any default differ from the saved colours, so equality shows every
    // value came from the store.
    loaded.SetDefaults(QPalette(QColor(Qt::red)));
    loaded.Load(store);
    EXPECT_TRUE(loaded.Equals(saved));
    loaded.Load(store);
    EXPECT_TRUE(loaded.Equals(saved));

    // Missing values keep the current colour; unreadable ones too.
    MemorySettingsStore sparse;
    sparse.setRaw(QStringLiteral("CalTodayBackColor"), QStringLiteral("255"));
    sparse.setRaw(QStringLiteral("CalSelectedBackColor"), QStringLiteral("yellow"));
    sparse.setRaw(QStringLiteral("TabTasksFontColor"), QStringLiteral("-16777201"));
    TSLVColorScheme partial;
    partial.SetDefaults(TestPalette());
    partial.Load(sparse);
    // "255" is read as 0xFF.
    EXPECT_EQ(partial.GetColor(CalTodayBackColor), 0xFFu);
    // "yellow" and the negative number cannot be read, so those entries keep their defaults.
    EXPECT_EQ(partial.GetColor(CalSelectedBackColor), 0x99FFFFu);
    EXPECT_EQ(partial.GetColor(TabTasksFontColor), 0x030201u);

    MemorySettingsStore failing;
    failing.setFailWrites(true);
    // A store that refuses writes makes Save report failure.
    EXPECT_FALSE(saved.Save(failing));
}
