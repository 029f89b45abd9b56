#include "ui/dialogs/colorpickbutton.h"
#include "ui/dialogs/settingsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <tuple>

namespace {

class SettingsFormTest : public ::testing::Test
{
protected:
    // The window starts with one colour set to a known value, and `original` keeps a copy of that
    // starting scheme so later tests can check that Cancel or the close box restores it exactly.
    SettingsFormTest()
    {
        window.SetColor(CalTodayBackColor, 0x112233);
        original = window;
        // The getter returns `window` by value, and the setter is the only path by which the form
        // changes it; `applied` counts the setter's calls.
        form.setSchemeAccess([this] { return window; },
                             [this](const TSLVColorScheme &s) {
                                 window = s;
                                 ++applied;
                             });
    }
    // setOptions runs before show so the dialog opens on these values; with no argument it opens
    // on a default-constructed ProgramSettings.
    void open(const ProgramSettings &options = {})
    {
        form.setOptions(options);
        form.show();
    }
    QPushButton *button(const char *name) { return form.findChild<QPushButton *>(name); }
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // pickColor stands for a user's choice on the button of colour `index`; each pick here makes a
    // pending change, which turns Apply on.
    void pick(int index, QRgb rgb) { form.colorButton(index)->pickColor(QColor(rgb)); }
    bool enabled(const char *name) { return button(name)->isEnabled(); }

    TSLVColorScheme window;   // the main window's scheme
    TSLVColorScheme original;
    int applied = 0;
    TSettingsForm form;
};

TEST_F(SettingsFormTest, OpensWithTheWindowsValues)
{
    ProgramSettings options;
    options.launchOnStartup = false;
    options.northernHemisphere = false;
    options.prevOTLNotes = 3;
    options.nextOTLNotes = 5;
    options.otlRefreshTime = 900;
    options.groupTasksByLayer = false;
    options.syncMinutes = 30;
    // Values the dialog does not show come back as they went in.
    options.calendar = "Months";
    options.sizeWidth = 1234;
    options.lastRun = 39500.5;
    open(options);
    EXPECT_EQ(form.windowTitle(), "Settings");
    // The dialog opens on its first tab.
    EXPECT_EQ(form.findChild<QTabWidget *>()->currentIndex(), 0);
    EXPECT_FALSE(form.findChild<QCheckBox *>("ckboxLaunch")->isChecked());
    EXPECT_TRUE(form.findChild<QCheckBox *>("ckboxShow")->isChecked());
    EXPECT_TRUE(form.findChild<QRadioButton *>("rbSouthMoon")->isChecked());
    EXPECT_EQ(form.findChild<QComboBox *>("cmbPrevOTLNotes")->currentText(), "1 month");
    EXPECT_EQ(form.findChild<QComboBox *>("cmbNextOTLNotes")->currentText(), "3 months");
    EXPECT_EQ(form.findChild<QComboBox *>("cmbRefreshOtlData")->currentText(), "15 minutes");
    EXPECT_EQ(form.findChild<QComboBox *>("cmbSyncMinutes")->currentText(), "30 minutes");
    EXPECT_EQ(form.options(), options);

    // Every one of the ColorCount colours has a button named "btn" followed by the scheme's name
    // for that index.
    for (int i = 0; i < ColorCount; ++i)
        ASSERT_NE(form.findChild<TColorPickButton *>("btn" + TSLVColorScheme::Name(i)), nullptr) << i;
    // FromDialog reads the scheme back from the buttons; at opening it matches the window exactly.
    EXPECT_EQ(form.FromDialog(), window);
    // Nothing is pending and the history holds only the opening entry, so Apply, Undo and Redo are
    // off while Default is on.
    EXPECT_FALSE(enabled("btnApply"));
    EXPECT_TRUE(enabled("btnDefault"));
    EXPECT_FALSE(enabled("btnUndo"));
    EXPECT_FALSE(enabled("btnRedo"));
}

TEST_F(SettingsFormTest, RefreshPeriodsMapToSeconds)
{
    // 300, 900 and 1800 seconds map to their own choices; any other value, such as 60 or 1234,
    // falls back to "5 minutes".
    for (auto [stored, shown] : {std::pair{300, "5 minutes"}, {900, "15 minutes"}, {1800, "30 minutes"},
                                 {60, "5 minutes"}, {1234, "5 minutes"}}) {
        ProgramSettings options;
        options.otlRefreshTime = stored;
        open(options);
        EXPECT_EQ(form.findChild<QComboBox *>("cmbRefreshOtlData")->currentText(), shown) << stored;
        // Hidden before the next round so every open starts from a fresh show.
        form.hide();
    }
}

TEST_F(SettingsFormTest, SyncPeriodsMapToMinutes)
{
    // The third column is what options() gives back: 0 shows "Off", and 7, which is not a listed
    // choice, shows and returns 15.
    for (auto [stored, shown, taken] : {std::tuple{0, "Off", 0}, {5, "5 minutes", 5}, {15, "15 minutes", 15},
                                        {30, "30 minutes", 30}, {7, "15 minutes", 15}}) {
        ProgramSettings options;
        options.syncMinutes = stored;
        open(options);
        EXPECT_EQ(form.findChild<QComboBox *>("cmbSyncMinutes")->currentText(), shown) << stored;
        EXPECT_EQ(form.options().syncMinutes, taken) << stored;
        form.hide();
    }
}

TEST_F(SettingsFormTest, OkTakesTheGeneralTabAndAppliesTheColors)
{
    ProgramSettings options;
    options.otlRefreshTime = 900;
    open(options);
    // Index 2 of the refresh list is read back as 1800 seconds.
    form.findChild<QComboBox *>("cmbRefreshOtlData")->setCurrentIndex(2);
    form.findChild<QCheckBox *>("ckboxGroupTasksByLayer")->setChecked(false);
    form.findChild<QRadioButton *>("rbSouthMoon")->setChecked(true);
    // This colour is picked but never applied; OK still writes it to the window.
    pick(CalSelectedBackColor, 0x00FF00);
    EXPECT_TRUE(enabled("btnApply"));
    click("btnOk");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.options().otlRefreshTime, 1800);
    EXPECT_FALSE(form.options().groupTasksByLayer);
    EXPECT_FALSE(form.options().northernHemisphere);
    EXPECT_EQ(window.GetQColor(CalSelectedBackColor), QColor(0x00FF00));
    EXPECT_EQ(form.historyCount(), 0) << "closing empties the history";
}

TEST_F(SettingsFormTest, UndoThenApplyDropsTheLaterEntries)
{
    open();
    // Trace: opening records one entry, and the two Applies bring the history to three.
    pick(CalTodayBackColor, 0xFF0000);
    click("btnApply");
    EXPECT_FALSE(enabled("btnApply"));
    EXPECT_TRUE(enabled("btnUndo"));
    const TSLVColorScheme firstChange = window;
    pick(CalTodayFontColor, 0x0000FF);
    click("btnApply");
    EXPECT_EQ(window.GetQColor(CalTodayFontColor), QColor(0x0000FF));
    EXPECT_EQ(form.historyCount(), 3);

    // Undo moves the buttons back to the first change without writing the window, and turns Apply
    // and Redo on.
    click("btnUndo");
    EXPECT_TRUE(enabled("btnApply"));
    EXPECT_TRUE(enabled("btnRedo"));
    EXPECT_EQ(window.GetQColor(CalTodayFontColor), QColor(0x0000FF)) << "undo changes only the buttons";
    EXPECT_EQ(form.FromDialog(), firstChange);
    // Applying from the middle of the history drops the later entry, leaving two entries and Redo
    // off.
    click("btnApply");
    EXPECT_EQ(window, firstChange);
    EXPECT_FALSE(enabled("btnRedo"));
    EXPECT_EQ(form.historyCount(), 2);

    // Back to the opening colours and forward again.
    click("btnUndo");
    EXPECT_EQ(form.FromDialog(), original);
    EXPECT_FALSE(enabled("btnUndo"));
    click("btnRedo");
    EXPECT_EQ(form.FromDialog(), firstChange);
}

TEST_F(SettingsFormTest, CancelRestoresTheColoursOfTheOpening)
{
    open();
    pick(CalTodayBackColor, 0xFF0000);
    // Both Applies reach the window, so it now differs from `original`; Cancel writes the opening
    // scheme back.
    click("btnApply");
    pick(TabTasksBackColor1, 0x00FFFF);
    click("btnApply");
    EXPECT_NE(window, original);
    click("btnCancel");
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(window, original);
    EXPECT_EQ(form.historyCount(), 0);

    // The close box counts as Cancel.
    open();
    pick(CalTodayBackColor, 0xFF0000);
    click("btnApply");
    // close() takes the same path as Cancel.
    form.close();
    EXPECT_EQ(window, original);
}

TEST_F(SettingsFormTest, DefaultShowsTheDefaultsWithoutTouchingTheWindow)
{
    open();
    // Default fills the buttons with the defaults and records an entry, turning Undo on; Default
    // itself goes off while the defaults are shown.
    click("btnDefault");
    EXPECT_FALSE(enabled("btnDefault"));
    TSLVColorScheme defaults;
    defaults.SetDefaults();
    EXPECT_EQ(form.FromDialog(), defaults);
    EXPECT_EQ(window, original);
    EXPECT_TRUE(enabled("btnUndo"));
    click("btnCancel");
    EXPECT_EQ(window, original);

    // Default with the defaults already shown records nothing new.
    window = defaults;
    open();
    click("btnDefault");
    EXPECT_EQ(form.historyCount(), 1);
    EXPECT_FALSE(enabled("btnUndo"));
}

TEST_F(SettingsFormTest, AutomaticChoosesTheColoursDefault)
{
    open();
    TColorPickButton *button = form.colorButton(CalSelectedBackColor);
    button->pickColor(QColor(Qt::red));
    // automaticColor gives this button's own default colour; picking it still counts as a change,
    // so Apply stays on.
    button->pickColor(button->automaticColor());
    EXPECT_EQ(button->color(), QColor(0xFF, 0xFF, 0x99)) << "light yellow";
    EXPECT_TRUE(enabled("btnApply"));
}

} // namespace
