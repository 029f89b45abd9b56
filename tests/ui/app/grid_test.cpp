/*
 * Drives the calendar grid of the main window on the fixture's fixed time, 29 February 2008 at
 * 14:05:30, with German formats. The tests cover the header and status texts, the cell colours,
 * keyboard and mouse navigation, the sign bar, the calendar definition menu, and how the day lists
 * follow changes to the data. GridTest adds shownForm for the tests that need real focus and key
 * events, and reads the selected cell from TVisibleDays and the focused TDayListBox from
 * QApplication. Changes made through calendar(), actions(), gridPresenter() or the clock are
 * checked in view() straight away, and settings are read back after Exit.
 */
#include "fixture.h"

#include "core/app/opencalendar.h"
#include "core/calendar/colorscheme.h"
#include "core/calendar/visibledays.h"
#include "ui/app/gridpresenter.h"
#include "ui/calendar/daybutton.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/dayline.h"
#include "ui/calendar/daylistbox.h"
#include "ui/calendar/signbar.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {
class GridTest : public MainFormTest
{
protected:
    // Shows and activates the window and waits until it is active, because the key tests need a
    // focus widget; the wait uses EXPECT because an ASSERT cannot return from a function that
    // returns a reference.
    TMainForm &shownForm()
    {
        TMainForm &f = makeForm();
        f.show();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
    int selectedCell(TMainForm &f) { return f.calendar().days().SelectedCell(); }
    TDayListBox *focusedList()
    {
        // Null when the focus is on anything other than a day list.
        return qobject_cast<TDayListBox *>(QApplication::focusWidget());
    }
};
} // namespace

TEST_F(GridTest, StartShowsTodaysSignWithHeaderAndStatus)
{
    TMainForm &f = makeForm();
    // 29 February 2008 lies in the computed Pisces of zodiac year 2007.
    EXPECT_EQ(f.calendar().days().CurrentSign(), 11);
    EXPECT_TRUE(f.view().signBar()->signButton(11)->isChecked());
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 2, 29));
    EXPECT_EQ(f.HeaderText(),
              QStringLiteral("Today is Freitag, 29. Februar 2008 - Pisces - Current time: 14:05"));
    EXPECT_EQ(f.view().header()->text(), f.HeaderText());
    EXPECT_EQ(f.view().statusPanel(0)->text(), QStringLiteral("Selected date: 29.02.08"));
    // 29 February is day 31 + 29 = 60 of the 366 days of the leap year 2008.
    EXPECT_EQ(f.view().statusPanel(1)->text(), QStringLiteral("60/366"));
    EXPECT_EQ(f.view().statusPanel(2)->text(), QStringLiteral("JDN: 2454527"));
    EXPECT_EQ(f.view().statusPanel(3)->text(), QStringLiteral("Selected date sign: Pisces"));
    EXPECT_EQ(f.view().selectedDayCaption()->text(), QStringLiteral("Today"));
    EXPECT_EQ(f.view().pages()->currentIndex(), 0);

    // Pisces runs from 19 February to 19 March 2008; with Monday weeks cell 0
    // is Monday 18 February, outside the period.
    const TVisibleDays &days = f.calendar().days();
    EXPECT_EQ(days.Day(0).date, EncodeDate(2008, 2, 18));
    EXPECT_FALSE(days.Day(0).inPeriod);
    // The button caption uses the German day-and-month format.
    EXPECT_EQ(f.view().grid()->button(0)->text(), QStringLiteral("18. Februar"));
    EXPECT_EQ(f.view().grid()->weekdayPanel(0)->text(), QStringLiteral("Montag"));
    EXPECT_EQ(f.view().signBar()->header()->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("2007"));
    // The boundary falls inside Capricorn's button: (31 - 20) * 40 / 30 + 9 * 40 + 2.
    EXPECT_EQ(f.view().signBar()->firstSectionWidth(), 376);
    // The second section takes the rest of the twelve 40-pixel buttons plus 42: 482 - 376 + 42 =
    // 148.
    EXPECT_EQ(f.view().signBar()->secondSectionWidth(), 12 * 40 + 2 - 376 + 42);
}

TEST_F(GridTest, DefaultColoursOfTheCells)
{
    TMainForm &f = makeForm();
    // On start the selected cell is today's.
    const int today = selectedCell(f);
    ASSERT_GE(today, 0);
    // The selected day's list is light yellow; a day outside the period grey;
    // today, once not selected, light steel blue.
    EXPECT_EQ(f.view().grid()->list(today)->Color(), QColor(255, 255, 153));
    EXPECT_EQ(f.view().grid()->list(0)->Color(), QColor(210, 210, 210));
    // 3 March 2008 lies in the same period, so the grid stays and only the selection moves away
    // from today.
    f.calendar().days().SelectDate(EncodeDate(2008, 3, 3));
    EXPECT_EQ(f.view().grid()->list(today)->Color(), QColor(156, 185, 216));
}

TEST_F(GridTest, KeysMoveTheFocusAcrossTheGrid)
{
    TMainForm &f = shownForm();
    const int start = selectedCell(f);
    ASSERT_EQ(focusedList(), f.view().grid()->list(start));

    // Right from 29 February selects 1 March in the next cell, and the focus moves with it.
    QTest::keyClick(focusedList(), Qt::Key_Right);
    EXPECT_EQ(selectedCell(f), start + 1);
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 3, 1));
    EXPECT_EQ(focusedList(), f.view().grid()->list(start + 1));

    QTest::keyClick(focusedList(), Qt::Key_Down);
    // Down moves one week on, from 1 to 8 March.
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 3, 8));
    QTest::keyClick(focusedList(), Qt::Key_Up, Qt::ControlModifier);
    // Ctrl+Up goes to the top row of the same column, so the cell equals its column index, (start
    // + 1) % 7.
    EXPECT_EQ(selectedCell(f), (start + 1) % 7);
    QTest::keyClick(focusedList(), Qt::Key_Left, Qt::ControlModifier);
    // Ctrl+Left goes to column 0 of the row, which on the top row is cell 0.
    EXPECT_EQ(selectedCell(f), 0);
    QTest::keyClick(focusedList(), Qt::Key_Left);   // column 0: stays
    EXPECT_EQ(selectedCell(f), 0);
    QTest::keyClick(focusedList(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(selectedCell(f), 41);

    // Ctrl+End: the last day of the period, 19 March 2008.
    QTest::keyClick(focusedList(), Qt::Key_End, Qt::ControlModifier);
    // Ctrl+Home below then goes to the first day of the period, 19 February.
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 3, 19));
    QTest::keyClick(focusedList(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 2, 19));

    // Ctrl+Page Down: the next sign, Aries of the next zodiac year.
    QTest::keyClick(focusedList(), Qt::Key_PageDown, Qt::ControlModifier);
    // Sign 0 is Aries, and the header's year moves on to 2008 because Aries starts the next zodiac
    // year.
    EXPECT_EQ(f.calendar().days().CurrentSign(), 0);
    EXPECT_TRUE(f.view().signBar()->signButton(0)->isChecked());
    EXPECT_EQ(f.view().signBar()->header()->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("2008"));
    // The focus must survive the page change, or the next key would reach no list.
    ASSERT_NE(focusedList(), nullptr);
    QTest::keyClick(focusedList(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(f.calendar().days().CurrentSign(), 11);

    // Home: back to today.
    QTest::keyClick(focusedList(), Qt::Key_Down);
    QTest::keyClick(focusedList(), Qt::Key_Home);
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 2, 29));

    // Keys the grid does not take are the list's: plain End and Page Up move
    // to its last and first line, and the day stays.
    TDayListBox *list = focusedList();
    // Three lines in the focused list give End and Page Up room to move within it.
    QVector<TDayLine> lines(3);
    for (int i = 0; i < lines.size(); ++i) {
        lines[i].entry = {i + 1, EntryKind::Note};
        lines[i].subject = QStringLiteral("Line %1").arg(i + 1);
    }
    list->setLines(lines);
    list->selectRow(0);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->selectedRow(), 2);
    QTest::keyClick(list, Qt::Key_PageUp);
    EXPECT_EQ(list->selectedRow(), 0);
    EXPECT_EQ(focusedList(), list);
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 2, 29));
}

TEST_F(GridTest, EnterMakesANewNoteWhenNothingIsSelected)
{
    TMainForm &f = shownForm();
    QSignalSpy newNote(f.actions().NewNote, &QAction::triggered);
    QSignalSpy edit(f.actions().EditNoteAlarm, &QAction::triggered);
    // No line is selected on start, so Return triggers NewNote and not EditNoteAlarm.
    QTest::keyClick(focusedList(), Qt::Key_Return);
    EXPECT_EQ(newNote.size(), 1);
    EXPECT_EQ(edit.size(), 0);
}

TEST_F(GridTest, SecondClickOnTheSameDayButtonMakesANewNote)
{
    TMainForm &f = shownForm();
    QSignalSpy newNote(f.actions().NewNote, &QAction::triggered);
    TDayButton *a = f.view().grid()->button(10);
    TDayButton *b = f.view().grid()->button(11);

    // A click on a day button selects its cell and moves the focus to its list.
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_EQ(selectedCell(f), 10);
    EXPECT_EQ(focusedList(), f.view().grid()->list(10));
    QTest::mouseClick(b, Qt::LeftButton);   // another button: no new note
    EXPECT_EQ(newNote.size(), 0);
    QTest::mouseClick(b, Qt::LeftButton);   // same button, within the time
    EXPECT_EQ(newNote.size(), 1);

    QTest::mouseClick(a, Qt::LeftButton);
    // Moves the fixed clock on by the double-click interval plus 50 ms, expressed as a fraction of
    // a day, so the next click on a counts as too late; the button's timing reads the fixture's
    // clock and not real time.
    clock.set(clock.now() + (QApplication::doubleClickInterval() + 50) / double(MsPerDay));
    QTest::mouseClick(a, Qt::LeftButton);   // too late
    EXPECT_EQ(newNote.size(), 1);
}

TEST_F(GridTest, NavigationButtonsAndSignButtons)
{
    TMainForm &f = makeForm();
    QTest::mouseClick(f.view().navButton(3), Qt::LeftButton);   // Next Sign
    EXPECT_EQ(f.calendar().days().CurrentSign(), 0);
    // Previous Year keeps the sign, Aries, and shows zodiac year 2007.
    QTest::mouseClick(f.view().navButton(0), Qt::LeftButton);   // Previous Year
    EXPECT_EQ(f.calendar().days().CurrentSign(), 0);
    EXPECT_EQ(f.calendar().days().ShownZodiacYear(), 2007);
    QTest::mouseClick(f.view().navButton(2), Qt::LeftButton);   // Go to Today
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 2, 29));
    QTest::mouseClick(f.view().signBar()->signButton(4), Qt::LeftButton);   // Leo
    EXPECT_EQ(f.calendar().days().CurrentSign(), 4);
    // Leo of zodiac year 2007 starts on 23 July 2007.
    EXPECT_EQ(f.calendar().days().PeriodStart(), EncodeDate(2007, 7, 23));
    EXPECT_EQ(f.view().navButton(3)->toolTip(), QStringLiteral("Next Sign"));
}

TEST_F(GridTest, TimerTickRewritesOnlyTheHeader)
{
    TMainForm &f = makeForm();
    // Both the reset signal and the layout signal are spied, since either one would mean the day
    // list was rebuilt.
    QSignalSpy resets(f.view().grid()->list(5)->lineModel(), &QAbstractItemModel::modelReset);
    QSignalSpy layoutResets(f.view().grid()->list(5)->lineModel(), &QAbstractItemModel::layoutChanged);
    clock.set(EncodeDateTime(2008, 2, 29, 14, 6, 0));
    // Calls the timer's slot directly instead of waiting for the timer to fire.
    f.AlarmTimerTimer();
    EXPECT_TRUE(f.view().header()->text().endsWith(QStringLiteral("14:06")));
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(layoutResets.size(), 0);
}

TEST_F(GridTest, StatusPanelsWidenButNeverNarrow)
{
    TMainForm &f = makeForm();
    QLabel *sign = f.view().statusPanel(3);
    const int before = sign->minimumWidth();
    f.calendar().days().SelectDate(EncodeDate(2008, 3, 10));
    EXPECT_GE(sign->minimumWidth(), before);
    const int wide = sign->minimumWidth();
    // The short text "x" must leave the minimum width where it has grown to.
    f.view().showDateStatus({"1", "2", "3", "x"});
    EXPECT_EQ(sign->text(), "x");
    EXPECT_EQ(sign->minimumWidth(), wide);
}

TEST_F(GridTest, CalendarMenuSwitchesTheDefinition)
{
    TMainForm &f = makeForm();
    QStringList items;
    QString checked;
    for (QAction *a : f.actions().calendarMenu()->actions()) {
        items << a->iconText();
        if (a->isChecked())
            checked = a->iconText();
    }
    EXPECT_EQ(items, (QStringList{"Months", "Tropical", "Zodiac"}));
    EXPECT_EQ(checked, QStringLiteral("Zodiac"));

    // The first item, Months, makes the period the calendar month; sign index 1 is then February.
    f.actions().calendarMenu()->actions().first()->trigger();   // Months
    EXPECT_EQ(f.view().navButton(1)->toolTip(), QStringLiteral("Previous Month"));
    EXPECT_EQ(f.view().navButton(3)->toolTip(), QStringLiteral("Next Month"));
    EXPECT_EQ(f.calendar().days().CurrentSign(), 1);   // February
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 2, 29));
    EXPECT_EQ(f.calendar().days().PeriodStart(), EncodeDate(2008, 2, 1));

    // The chosen definition is read back from the settings store after Exit.
    f.actions().Exit->trigger();
    EXPECT_EQ(settings.ReadText("Calendar", QString()), QStringLiteral("Months"));
}

TEST_F(GridTest, DefinitionChangeKeepsTheSelectedDateInItsPeriod)
{
    TMainForm &f = makeForm();
    f.calendar().days().ShowSignOfDate(EncodeDate(2008, 1, 10));
    ASSERT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 1, 10));

    // Tropical's Capricorn runs from 22 December to 19 January.
    f.actions().calendarMenu()->actions().at(1)->trigger();
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 1, 10));
    // 10 January lies in that Capricorn, so the selection stays and the period starts on 22
    // December 2007.
    EXPECT_EQ(f.calendar().days().PeriodStart(), EncodeDate(2007, 12, 22));
}

TEST_F(GridTest, NewColourSchemeRecoloursTheGrid)
{
    TMainForm &f = makeForm();
    TSLVColorScheme scheme;
    scheme.CopyFrom(f.gridPresenter().colorScheme());
    scheme.SetColor(CalSelectedBackColor, 0x00336699);   // 0x00BBGGRR
    scheme.SetColor(TabSelectedBackColor2, 0x00010203);
    f.gridPresenter().SetColorScheme(scheme);
    // 0x00336699 read as 0x00BBGGRR gives red 0x99, green 0x66 and blue 0x33.
    EXPECT_EQ(f.view().grid()->list(f.calendar().days().SelectedCell())->Color(), QColor(0x99, 0x66, 0x33));
    // 0x00010203 likewise gives red 3, green 2 and blue 1.
    EXPECT_EQ(f.view().selectedDayList()->StripeColor(), QColor(3, 2, 1));
    f.actions().Exit->trigger();
    EXPECT_EQ(settings.ReadInteger("CalSelectedBackColor", 0), 0x00336699);
}

TEST_F(GridTest, HoveredYearSectionTintsItsSignButtons)
{
    TMainForm &f = shownForm();
    TSignBar *bar = f.view().signBar();
    QWidget *header = bar->header()->viewport();
    // x = 20 lies in the first section, which is 376 pixels wide on this date.
    QTest::mouseMove(header, QPoint(20, 5));
    EXPECT_EQ(bar->hoveredSection(), 0);
    EXPECT_EQ(bar->tintRect().x(), 0);
    EXPECT_EQ(bar->tintRect().width(), 376);
    QTest::mouseMove(header, QPoint(400, 5));
    EXPECT_EQ(bar->hoveredSection(), 1);
    // The second section's tint starts at 374, two pixels left of the 376-pixel boundary.
    EXPECT_EQ(bar->tintRect().x(), 374);
    // The Leave event is sent directly, so the hover clears without moving the real pointer.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(header, &leave);
    EXPECT_EQ(bar->hoveredSection(), -1);
    EXPECT_TRUE(bar->tintRect().isEmpty());
}

TEST_F(GridTest, MinimisingHidesToTheTray)
{
    TMainForm &f = shownForm();
    f.showMinimized();
    // Polled, since the window may hide only after showMinimized has returned; the fixture makes
    // the tray available by default.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }));
    f.ShowCalendar();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isMinimized());
}

// The day lists follow the calendar's changes, whoever wrote them: a batch
// written on another connection shows once it is announced, and a save
// through the calendar shows without any reload by hand.
TEST_F(GridTest, DayListsFollowTheCalendarsChanges)
{
    TMainForm &f = makeForm();
    TOpenCalendar &calendar = f.calendar();
    const TDateTime today = EncodeDate(2008, 2, 29);
    const TDateTime later = EncodeDate(2008, 3, 3);
    // Returns the list of the cell that shows date, or null when the date is not in the grid.
    auto cellOf = [&](TDateTime date) {
        for (int i = 0; i < TDayGrid::CellCount; ++i)
            if (calendar.days().Day(i).date == date)
                return f.view().grid()->list(i);
        return static_cast<TDayListBox *>(nullptr);
    };
    auto subjects = [](const TDayListBox *list) {
        QStringList out;
        for (const TDayLine &line : list->lineModel()->lines())
            out << line.subject;
        return out;
    };
    ASSERT_NE(cellOf(today), nullptr);
    ASSERT_NE(cellOf(later), nullptr);

    // A second connection to the same database file writes a note that the calendar has not seen.
    SqliteDatabase other;
    ASSERT_TRUE(other.open(calendar.database().connection().path(), SqliteDatabase::Mode::ReadWrite));
    SqliteStatement insert = other.prepare(
        "INSERT INTO NOTES (GUID, Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime) "
        "VALUES ('{G}', 'Imported', '', (SELECT ID FROM LAYERS WHERE Name = 'Primary'), 0, 0, 'False', "
        "'2008-02-29 10:00:00.000', '2008-02-29 11:00:00.000') RETURNING ID");
    // The batch names the new note's id, as any other writer would announce it.
    TCalendarChange batch;
    batch.notes.added.append(int(insert.execReturningId()));
    insert.reset();
    // Nothing shows before Announce, so the list does not pick up the file's changes by itself.
    EXPECT_TRUE(subjects(cellOf(today)).isEmpty());
    calendar.Announce(batch);
    EXPECT_EQ(subjects(cellOf(today)), QStringList{"Imported"});
    // Today is the selected day, so the selected-day list shows the note as well.
    EXPECT_EQ(subjects(f.view().selectedDayList()), QStringList{"Imported"});

    TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, later, today, {});
    c.subject = "Dentist";
    // No Announce follows the save: the list must update from SaveNewNote alone.
    const int id = calendar.SaveNewNote(c).id;
    ASSERT_GT(id, 0);
    EXPECT_EQ(subjects(cellOf(later)), QStringList{"Dentist"});
    EXPECT_EQ(subjects(cellOf(today)), QStringList{"Imported"});

    // Moved to another day: gone from the old day's list, shown on the new one.
    c.start = today + EncodeTime(8, 0);
    c.end = today + EncodeTime(9, 0);
    ASSERT_TRUE(calendar.SaveEditedNote(id, c).ok);
    EXPECT_TRUE(subjects(cellOf(later)).isEmpty());
    // Two lines: Imported and the moved Dentist.
    EXPECT_EQ(subjects(cellOf(today)).size(), 2);
    EXPECT_EQ(subjects(f.view().selectedDayList()).size(), 2);
}
