/*
 * Notes are tested in the main window's day grid and its note commands. A fixture subclass saves
 * notes directly through the calendar and reads back the lines of a day cell's list model. Each
 * test then drives clicks, keys or actions and checks the selected date, the grid presenter's
 * current entry, which actions are enabled, and what the prompt recorder caught. Find and Go to
 * date open modal forms, so the test's input is queued with a zero timer and runs inside each
 * form's own event loop.
 */
#include "fixture.h"

#include "core/calendar/visibledays.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/noteeditorcontent.h"
#include "core/store/notestore.h"
#include "core/app/opencalendar.h"
#include "ui/app/gridpresenter.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/daylistbox.h"
#include "ui/dialogs/findnoteform.h"
#include "ui/dialogs/gotodateform.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
class NotesTest : public MainFormTest
{
protected:
    // A note on a day, timed or all day, with or without an alarm.
    int addNote(TMainForm &f, TDateTime start, TDateTime end, const QString &subject,
                bool alarm = false, bool allDay = false)
    {
        // DefaultsFor fills in a new note for the start's day. The fields the test cares about are
        // then overwritten, and the id of the saved note is returned.
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote,
                                                               DateOf(start), clock.today(), {});
        c.allDay = allDay;
        c.start = start;
        c.end = end;
        c.subject = subject;
        c.text = subject + QStringLiteral(" details");
        c.alarmOn = alarm;
        return f.calendar().SaveNewNote(c).id;
    }
    TDayListBox *cellOf(TMainForm &f, TDateTime date)
    {
        // CellOfDate turns the date into the index of its grid cell, and that cell's list box is
        // returned.
        return f.view().grid()->list(f.calendar().days().CellOfDate(date));
    }
    QStringList linesOf(TDayListBox *list)
    {
        QStringList result;
        for (const TDayLine &l : list->lineModel()->lines())
            result << l.subject;
        return result;
    }
};
} // namespace

TEST_F(NotesTest, DayListsShowTheNotesInDayOrder)
{
    TMainForm &f = makeForm();
    const TDateTime day = EncodeDate(2008, 3, 4);
    // Notes are added out of order on purpose. The list must sort them: the all-day note at
    // midnight first, then 09:00, then 15:00.
    addNote(f, day + EncodeTime(15, 0), day + EncodeTime(16, 0), QStringLiteral("Dentist"), true);
    addNote(f, day + EncodeTime(9, 0), day + EncodeTime(9, 30), QStringLiteral("Standup"));
    addNote(f, day, day, QStringLiteral("Holiday"), false, true);

    TDayListBox *list = cellOf(f, day);
    EXPECT_EQ(linesOf(list), (QStringList{"Holiday", "Standup", "Dentist"}));
    // Index 2 is "Dentist", the only note that was added with an alarm.
    EXPECT_TRUE(list->lineModel()->lines()[2].hasAlarm);

    // Selecting the day fills the window's selected-day list with the same three lines.
    f.calendar().days().SelectDate(day);
    const QVector<TDayLine> &selected = f.view().selectedDayList()->lineModel()->lines();
    ASSERT_EQ(selected.size(), 3);
    // An all-day note is shown as spanning 00:00 to 24:00.
    EXPECT_EQ(selected[0].timeText, QStringLiteral("00:00 - 24:00"));
    EXPECT_EQ(selected[1].timeText, QStringLiteral("09:00 - 09:30"));
    // The hint of a line: subject and text on two lines.
    EXPECT_EQ(list->hintProvider(selected[1]), QStringLiteral("Standup\nStandup details"));
}

TEST_F(NotesTest, SelectingALineEnablesEditAndDeleteAsksFirst)
{
    TMainForm &f = makeForm();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const TDateTime day = EncodeDate(2008, 3, 4);
    addNote(f, day + EncodeTime(10, 0), day + EncodeTime(11, 0), QStringLiteral("Review"));
    TDayListBox *list = cellOf(f, day);
    ASSERT_EQ(list->lineModel()->rowCount(), 1);

    // The centre of the first row's rectangle is in viewport coordinates, so the click is sent to
    // the viewport and not to the list widget.
    const QPoint line = list->visualRect(list->lineModel()->index(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line);
    EXPECT_EQ(f.calendar().days().SelectedDate(), day);
    // A selected line makes the current entry a note with an id above zero; after the delete
    // below, the id falls back to 0.
    EXPECT_GT(f.gridPresenter().currentEntry().noteId, 0);
    EXPECT_TRUE(f.actions().EditNoteAlarm->isEnabled());
    EXPECT_TRUE(f.actions().DeleteNoteAlarm->isEnabled());

    // Delete asks; No keeps the note.
    prompt.answers = {false};
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(prompt.kinds.size(), 1u);
    EXPECT_EQ(prompt.questions, QStringList{QStringLiteral("Deleting note|Are you sure you want to delete this note?")});
    EXPECT_EQ(list->lineModel()->rowCount(), 1);

    prompt.answers = {true};
    // The second delete goes through the action rather than the key, so both routes are covered.
    f.actions().DeleteNoteAlarm->trigger();
    EXPECT_EQ(list->lineModel()->rowCount(), 0);
    EXPECT_EQ(f.gridPresenter().currentEntry().noteId, 0);
    // After the delete no entry is current, so the delete action is disabled again.
    EXPECT_FALSE(f.actions().DeleteNoteAlarm->isEnabled());
}

TEST_F(NotesTest, DoubleClicksEditALineOrMakeANewNote)
{
    TMainForm &f = makeForm();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const TDateTime day = EncodeDate(2008, 3, 5);
    addNote(f, day + EncodeTime(10, 0), day + EncodeTime(11, 0), QStringLiteral("Call"));
    QSignalSpy edit(f.actions().EditNoteAlarm, &QAction::triggered);
    QSignalSpy newNote(f.actions().NewNote, &QAction::triggered);

    TDayListBox *list = cellOf(f, day);
    const QPoint line = list->visualRect(list->lineModel()->index(0)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line);
    EXPECT_EQ(edit.size(), 1);
    EXPECT_GT(f.gridPresenter().currentEntry().noteId, 0);

    // This point is near the bottom of the viewport, below the only line, so the double-click
    // lands on empty space and starts a new note.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    EXPECT_EQ(newNote.size(), 1);

    // The next day has no notes. Double-clicking it selects that day and also starts a new note,
    // so the count reaches 2.
    TDayListBox *empty = cellOf(f, day + 1);
    QTest::mouseDClick(empty->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(newNote.size(), 2);
    EXPECT_EQ(f.calendar().days().SelectedDate(), day + 1);
}

TEST_F(NotesTest, RightPressSelectsTheLineBeforeThePopUp)
{
    TMainForm &f = makeForm();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const TDateTime day = EncodeDate(2008, 3, 6);
    addNote(f, day + EncodeTime(8, 0), day + EncodeTime(9, 0), QStringLiteral("Gym"));
    TDayListBox *list = cellOf(f, day);
    const QPoint line = list->visualRect(list->lineModel()->index(0)).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, line);
    EXPECT_EQ(f.calendar().days().SelectedDate(), day);
    EXPECT_EQ(list->selectedRow(), 0);
    EXPECT_GT(f.gridPresenter().currentEntry().noteId, 0);
    // The pop-up is closed so that no menu stays open once the test ends.
    f.actions().notesPopup()->close();
}

TEST_F(NotesTest, FindGoesToTheNoteAndFindNextReportsTheEnd)
{
    TMainForm &f = makeForm();
    addNote(f, EncodeDateTime(2008, 6, 2, 10, 0), EncodeDateTime(2008, 6, 2, 11, 0),
            QStringLiteral("Team Meeting"));
    addNote(f, EncodeDateTime(2008, 9, 9, 10, 0), EncodeDateTime(2008, 9, 9, 11, 0),
            QStringLiteral("meeting notes"));

    QLineEdit *edit = f.findNoteForm()->findChild<QLineEdit *>("edText");
    // The find form's modal loop runs this queued input. "MEET" matches both subjects whatever
    // their case, and the earlier one in June is found first.
    QTimer::singleShot(0, f.findNoteForm(), [&] {
        edit->setText(QStringLiteral("MEET"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    f.actions().Find->trigger();
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 6, 2));
    EXPECT_EQ(f.calendar().days().CurrentSign(), 2);   // Gemini of 2008
    EXPECT_GT(f.gridPresenter().currentEntry().noteId, 0);

    // FindNext moves on to the September match with no message. A third search finds nothing and
    // reports it once through the recorder.
    f.actions().FindNext->trigger();
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2008, 9, 9));
    EXPECT_TRUE(prompt.kinds.empty());
    f.actions().FindNext->trigger();
    EXPECT_EQ(prompt.kinds.size(), 1u);
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Selvane|No more matching Notes.")});
}

TEST_F(NotesTest, GoToDateShowsThePickedDay)
{
    TMainForm &f = makeForm();
    // The form is used as the timer's context, so the date is set and accepted inside its modal
    // loop.
    QTimer::singleShot(0, f.goToDateForm(), [&] {
        f.goToDateForm()->setDate(EncodeDate(2010, 1, 10));
        f.goToDateForm()->accept();
    });
    f.actions().GoToDate->trigger();
    EXPECT_EQ(f.calendar().days().SelectedDate(), EncodeDate(2010, 1, 10));
    EXPECT_EQ(f.calendar().days().CurrentSign(), 9);   // Capricorn, begun in December 2009
    // The period begins at the sign's start in December, not on the picked day.
    EXPECT_EQ(f.calendar().days().PeriodStart(), EncodeDate(2009, 12, 21));
}
