/*
 * Checks TQmTimeComboBox, an editable time box, by driving it the way a user would: typing and
 * pressing Return, choosing from its half-hour list, moving focus away, and changing the regional
 * settings underneath it. Each test builds a Box, which feeds the combo its settings through a
 * provider lambda and collects its error messages instead of showing them, so a test can change
 * the settings and read the messages between steps. The parse table runs once under a 12-hour
 * format and once under a 24-hour format. For every accepted entry, the stored time is compared
 * with the 24-hour column.
 */
#include "ui/controls/qmtimecombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

namespace {

// A time box whose regional settings and messages the test controls.
struct Box
{
    // Members are built in declaration order, so settings exists before combo. The callbacks are
    // installed after the combo is built and read settings and messages through this, so later
    // assignments to settings reach the combo.
    explicit Box(const TFormatSettings &fs) : settings(fs)
    {
        combo.setSettingsProvider([this] { return settings; });
        combo.setMessageHandler([this](const QString &text) { messages << text; });
    }
    void type(const QString &text)
    {
        // Sets the text and then presses Return, which is the commit the parse table checks.
        combo.setEditText(text);
        QTest::keyClick(&combo, Qt::Key_Return);
    }
    TFormatSettings settings;
    QStringList messages;
    // Declared last, so it is destroyed first, before the settings and messages its callbacks
    // refer to.
    TQmTimeComboBox combo;
};

struct ParseCase
{
    const char *typed;
    const char *us;     // shown under a 12-hour format; nullptr: an error
    const char *german; // shown under a 24-hour format
};

// Free typing as users write times, and the texts that are not times.
const ParseCase ParseCases[] = {
    {"9", "09:00 AM", "09:00"},
    {"930", "09:30 AM", "09:30"},
    {"0930", "09:30 AM", "09:30"},
    {"9:30", "09:30 AM", "09:30"},
    {"9:30pm", "09:30 PM", "21:30"},
    {"9:30 pm", "09:30 PM", "21:30"},
    {"930p", "09:30 PM", "21:30"},
    {"12:15 pm", "12:15 PM", "12:15"},
    {"12:15 am", "12:15 AM", "00:15"},
    {"12:3", "12:03 PM", "12:03"},
    {"9:3", "09:30 AM", "09:30"},
    {"21:30", "09:30 PM", "21:30"},
    {"1730", "05:30 PM", "17:30"},
    {"9p", "09:00 PM", "21:00"},
    {"12a", "12:00 AM", "00:00"},
    {"9.45", "09:45 AM", "09:45"},
    {"25:00", nullptr, nullptr},
    {"9:75", nullptr, nullptr},
    {"12345", nullptr, nullptr},
    {"12:300", nullptr, nullptr},
    {"abc", nullptr, nullptr},
    {"", nullptr, nullptr},
    {"9:3p", nullptr, nullptr}, // reads as 00:93
};

class TimeComboParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TimeComboParse, EnterNormalisesOrRejects)
{
    const ParseCase &c = GetParam();
    for (const bool twelveHour : {true, false}) {
        SCOPED_TRACE(twelveHour ? "US" : "German");
        Box box(twelveHour ? TFormatSettings::us() : TFormatSettings::german());
        // A known earlier time of 07:00 lets the rejection branch check that a bad entry leaves
        // the stored time untouched.
        box.combo.SetTime(EncodeTime(7, 0));
        const QString before = box.combo.currentText();
        box.type(QString::fromUtf8(c.typed));
        const char *expected = twelveHour ? c.us : c.german;
        if (expected) {
            EXPECT_TRUE(box.messages.isEmpty());
            EXPECT_EQ(box.combo.currentText(), QString::fromUtf8(expected));
            int h, m, s, ms;
            DecodeTime(box.combo.storedTime(), h, m, s, ms);
            // The stored time is compared in 24-hour form with the German column under both
            // formats. For example, "930p" under the US format shows "09:30 PM" but must store
            // 21:30.
            EXPECT_EQ(QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')),
                      QString::fromUtf8(c.german));
        } else {
            // A rejected entry must produce exactly one message and leave the stored time as it
            // was.
            EXPECT_EQ(box.messages, QStringList{QStringLiteral("Invalid Time Format!")});
            EXPECT_DOUBLE_EQ(box.combo.storedTime(), EncodeTime(7, 0));
            EXPECT_EQ(box.combo.currentText(), QString::fromUtf8(c.typed)) << "typing stays for correction";
            EXPECT_NE(before, QString());
        }
    }
}

// Test names show what was typed ("9_30pm", "empty").
std::string caseName(const ::testing::TestParamInfo<ParseCase> &info)
{
    std::string name;
    // Characters other than letters and digits become '_', so "9:30 pm" gives "9_30_pm". The table
    // index is prefixed so every name is unique, and the empty entry, index 21, becomes
    // "21_empty". The cast to unsigned char keeps std::isalnum defined for bytes above 127.
    for (const char *c = info.param.typed; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return std::to_string(info.index) + "_" + (name.empty() ? "empty" : name);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeComboParse, ::testing::ValuesIn(ParseCases), caseName);

TEST(TimeCombo, ListHoldsTheHalfHoursInTheShortTimeFormat)
{
    Box us(TFormatSettings::us());
    // There are 48 items, two per hour for 24 hours. Item n is n/2 hours, plus 30 minutes when n
    // is odd, so item 2 is 01:00 and item 47 is 11:30 PM.
    ASSERT_EQ(us.combo.count(), 48);
    EXPECT_EQ(us.combo.itemText(0), QStringLiteral("12:00 AM"));
    EXPECT_EQ(us.combo.itemText(1), QStringLiteral("12:30 AM"));
    EXPECT_EQ(us.combo.itemText(2), QStringLiteral("01:00 AM"));
    EXPECT_EQ(us.combo.itemText(47), QStringLiteral("11:30 PM"));
    // Without a SetTime call, the box shows the first item.
    EXPECT_EQ(us.combo.currentText(), QStringLiteral("12:00 AM"));

    Box de(TFormatSettings::german());
    EXPECT_EQ(de.combo.itemText(0), QStringLiteral("00:00"));
    // Item 27 is 27 / 2 = 13 hours, and the remainder of 1 adds 30 minutes, giving 13:30.
    EXPECT_EQ(de.combo.itemText(27), QStringLiteral("13:30"));
    EXPECT_EQ(de.combo.maxVisibleItems(), 30);
}

TEST(TimeCombo, SetTimeAndGetTime)
{
    Box de(TFormatSettings::german());
    de.combo.SetTime(EncodeTime(14, 0));
    EXPECT_EQ(de.combo.currentText(), QStringLiteral("14:00"));
    EXPECT_DOUBLE_EQ(de.combo.GetTime(), EncodeTime(14, 0));

    Box us(TFormatSettings::us());
    us.combo.SetTime(EncodeDateTime(2024, 5, 1, 18, 30)); // the date part is dropped
    EXPECT_EQ(us.combo.currentText(), QStringLiteral("06:30 PM"));
    // GetTime and storedTime both return only the time of day, 18:30, which the 12-hour list shows
    // as 06:30 PM.
    EXPECT_DOUBLE_EQ(us.combo.GetTime(), EncodeTime(18, 30));
    EXPECT_DOUBLE_EQ(us.combo.storedTime(), EncodeTime(18, 30));
}

TEST(TimeCombo, GetTimeFallsBackToFreeReadingThenToTheStoredTime)
{
    Box de(TFormatSettings::german());
    de.combo.SetTime(EncodeTime(8, 0));
    // Not in the display format: the free reading takes it.
    de.combo.setEditText(QStringLiteral("930"));
    // GetTime also rewrites the shown text into the display format, as the next check confirms.
    EXPECT_DOUBLE_EQ(de.combo.GetTime(), EncodeTime(9, 30));
    EXPECT_EQ(de.combo.currentText(), QStringLiteral("09:30"));
    // Not a time at all: the stored time comes back, without a message.
    de.combo.setEditText(QStringLiteral("xyz"));
    // The unreadable text is replaced by the stored 09:30, which the previous GetTime call had
    // set.
    EXPECT_DOUBLE_EQ(de.combo.GetTime(), EncodeTime(9, 30));
    EXPECT_EQ(de.combo.currentText(), QStringLiteral("09:30"));
    EXPECT_TRUE(de.messages.isEmpty());

    Box us(TFormatSettings::us());
    us.combo.setEditText(QStringLiteral("11:30 pm"));
    EXPECT_DOUBLE_EQ(us.combo.GetTime(), EncodeTime(23, 30));
    us.combo.setEditText(QStringLiteral("12:00 am"));
    // Midnight is a time of day of zero.
    EXPECT_DOUBLE_EQ(us.combo.GetTime(), 0.0);
    // One-digit hours do not line up with the format; the free reading does.
    us.combo.setEditText(QStringLiteral("9:30 am"));
    EXPECT_DOUBLE_EQ(us.combo.GetTime(), EncodeTime(9, 30));
    EXPECT_EQ(us.combo.currentText(), QStringLiteral("09:30 AM"));
}

TEST(TimeCombo, ChoosingAnItemCopiesItsText)
{
    Box de(TFormatSettings::german());
    // The spy is attached before any action, so every closedUp emission is counted.
    QSignalSpy closed(&de.combo, &TQmTimeComboBox::closedUp);
    de.combo.show();
    de.combo.SetTime(EncodeTime(9, 0));
    de.combo.setEditText(QStringLiteral("7"));
    de.combo.showPopup();
    // The list opens on the shown time; one line down is half past.
    QAbstractItemView *list = de.combo.view();
    // Row 18 is 09:00 (9 × 2 half hours), set by SetTime. The typed "7" does not move it, and one
    // Down reaches row 19, 09:30.
    EXPECT_EQ(list->currentIndex().row(), 18);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(de.combo.currentText(), QStringLiteral("09:30"));
    EXPECT_DOUBLE_EQ(de.combo.GetTime(), EncodeTime(9, 30));
    // Closing up is announced once the choice is in the text.
    ASSERT_TRUE(closed.wait(1000));
    EXPECT_EQ(closed.count(), 1);

    // Hiding the box is no closing up: the typed text stays.
    de.combo.setEditText(QStringLiteral("7"));
    de.combo.hide();
    // A short wait lets any queued handling run, so a wrongly emitted closedUp or a reset of the
    // text would show up.
    QTest::qWait(20);
    EXPECT_EQ(de.combo.currentText(), QStringLiteral("7"));
    EXPECT_EQ(closed.count(), 1);
}

// Opening the list and leaving it without a choice changes nothing: not the
// time (whatever SetTime showed before) and not the text, and the first
// opening, which rebuilds the list, is no edit either.
TEST(TimeCombo, ClosingTheListWithoutAChoiceKeepsTheTime)
{
    // Each way of closing is checked with a fresh box.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "click elsewhere");
        Box de(TFormatSettings::german());
        de.combo.show();
        de.combo.SetTime(EncodeTime(9, 0));
        de.combo.SetTime(EncodeTime(7, 0));
        // Created after the SetTime calls, so only text changes caused by opening and closing the
        // list are counted.
        QSignalSpy edits(&de.combo, &QComboBox::editTextChanged);
        QSignalSpy closed(&de.combo, &TQmTimeComboBox::closedUp);
        de.combo.showPopup();
        ASSERT_TRUE(de.combo.view()->isVisible());
        if (escape)
            QTest::keyClick(de.combo.view(), Qt::Key_Escape);
        else
            de.combo.hidePopup();
        EXPECT_FALSE(de.combo.view()->isVisible());
        EXPECT_EQ(de.combo.currentText(), QStringLiteral("07:00"));
        EXPECT_DOUBLE_EQ(de.combo.GetTime(), EncodeTime(7, 0));
        // closedUp is still emitted even though nothing was chosen.
        EXPECT_TRUE(closed.wait(1000));
        EXPECT_EQ(edits.count(), 0) << edits.value(0).value(0).toString().toStdString();
    }
}

TEST(TimeCombo, FollowsAChangeOfTheRegionalSettings)
{
    Box box(TFormatSettings::us());
    box.combo.SetTime(EncodeTime(14, 0));
    EXPECT_EQ(box.combo.currentText(), QStringLiteral("02:00 PM"));
    // Only the value behind the provider changes; the combo is not told.
    box.settings = TFormatSettings::german();
    // No call: the box notices by itself within its watch period.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.combo.itemText(0) == QStringLiteral("00:00"); }, 1500));
    EXPECT_EQ(box.combo.itemText(47), QStringLiteral("23:30"));
    // The shown time keeps its value and is redrawn in the new format.
    EXPECT_EQ(box.combo.currentText(), QStringLiteral("14:00"));

    box.settings.amString = QStringLiteral("vorm.");
    box.settings.pmString = QStringLiteral("nachm.");
    box.settings.shortTimeFormat = QStringLiteral("h:nn ampm");
    // Changing only the am/pm strings and the format also counts as a change the box picks up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.combo.currentText() == QStringLiteral("02:00 nachm."); }, 1500))
        << box.combo.currentText().toStdString();
}

TEST(TimeCombo, LeavingWithABadTimeKeepsTheFocus)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    Box box(TFormatSettings::german());
    auto *other = new QLineEdit;
    layout->addWidget(&box.combo);
    layout->addWidget(other);
    window.show();
    // Focus moves only within the active window, so the window is activated and waited for before
    // any focus step.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    box.combo.setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.combo.hasFocus(); }, 1000));
    box.combo.SetTime(EncodeTime(10, 0));
    box.combo.setEditText(QStringLiteral("25:00"));
    // Moving focus away is what makes the box read the bad text.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(box.messages, QStringList{QStringLiteral("Invalid Time Format!")});
    // The box takes the focus back, so the user stays in the field with the bad entry.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.combo.hasFocus(); }, 1000));
    EXPECT_DOUBLE_EQ(box.combo.storedTime(), EncodeTime(10, 0));

    box.combo.setEditText(QStringLiteral("1745"));
    other->setFocus(Qt::TabFocusReason);
    // A good time on leaving brings no new message. It is normalised, and focus is allowed to move
    // on.
    EXPECT_EQ(box.messages.size(), 1);
    EXPECT_EQ(box.combo.currentText(), QStringLiteral("17:45"));
    QTest::qWait(20);
    EXPECT_TRUE(other->hasFocus());
    // The combo belongs to Box, not to the window, so it is taken out of the layout and away from
    // its parent before the objects are destroyed.
    layout->removeWidget(&box.combo);
    box.combo.setParent(nullptr);
}

} // namespace
