#include "../app/fixture.h"

#include "core/alarms/alarmrings.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/noteeditorcontent.h"
#include "ui/alarms/alarmcontroller.h"
#include "ui/alarms/alarmsform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

namespace {

TDateTime T(int year, int month, int day, int hour, int minute, int second = 0)
{
    return EncodeDateTime(year, month, day, hour, minute, second);
}

void click(QWidget &w, const char *name)
{
    auto *button = w.findChild<QPushButton *>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

} // namespace

// ------------------------------------------------------------------ the window

TEST(AlarmsForm, ShowsTheAlarmAsLaidOut)
{
    TAlarmsForm form(TFormatSettings::us());
    EXPECT_EQ(form.windowTitle(), "Selvane - Alarm");
    EXPECT_EQ(form.size(), QSize(TAlarmsForm::ClientWidth, TAlarmsForm::ClientHeight));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    for (const char *name : {"pnlTop", "pnlFlash", "richText", "btnEdit", "btnSnooze", "Label1", "spinSnooze",
                             "comboSnooze", "btnClose"})
        EXPECT_NE(form.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.findChild<QWidget *>("btnClose")->geometry(), QRect(334, 200, 57, 25));

    form.SetAlarmTime(T(2007, 9, 21, 11, 20));
    EXPECT_EQ(form.timeLine(), "Friday, September 21, 2007 - 11:20 AM");

    // The snoozed-from line, the subject, then the text's lines; empty
    // parts leave no line.
    form.SetText("bring\nthe slides");
    EXPECT_EQ(form.messageText(), "bring\nthe slides");
    form.SetSubject("Review");
    form.SetOriginalTime(T(2007, 9, 21, 11, 0));
    EXPECT_EQ(form.messageText(), "[Snoozed from Friday, September 21, 2007 11:00 AM]\nReview\nbring\nthe slides");
    // Missed rings collapsed into the window are counted under the subject.
    form.SetRings(3);
    EXPECT_EQ(form.messageText(),
              "[Snoozed from Friday, September 21, 2007 11:00 AM]\nReview\nmissed 3 times\nbring\nthe slides");
    form.SetRings(1);
    form.SetText("");
    form.SetSubject("");
    form.SetOriginalTime(0);
    EXPECT_EQ(form.messageText(), "");

    // Snooze controls: preset from the alarm, read when Snooze is pressed.
    EXPECT_EQ(form.SnoozeAmount(), 5);
    EXPECT_EQ(form.SnoozeUnit(), SnoozeMinutes);
    form.SetSnooze(99, SnoozeYears);
    EXPECT_EQ(form.findChild<QSpinBox *>("spinSnooze")->value(), 99);
    EXPECT_EQ(form.findChild<QComboBox *>("comboSnooze")->currentText(), "years");
}

TEST(AlarmsForm, FlashesWhileShownAndButtonsOnlyReportTheChoice)
{
    TAlarmsForm form(TFormatSettings::german());
    QSignalSpy chosen(&form, &TAlarmsForm::actionChosen);
    form.ShowAt(60, QSize(1024, 768));
    EXPECT_EQ(form.pos(), QPoint(60, 60));
    EXPECT_TRUE(form.flashTimer().isActive());
    EXPECT_EQ(form.flashTimer().interval(), 750);
    EXPECT_TRUE(form.flashIsRed());
    form.FlashTimerTimer();
    EXPECT_FALSE(form.flashIsRed());
    form.FlashTimerTimer();
    EXPECT_TRUE(form.flashIsRed());

    const std::pair<const char *, TAlarmAction> buttons[] = {
        {"btnEdit", TAlarmAction::Edit}, {"btnSnooze", TAlarmAction::Snooze}, {"btnClose", TAlarmAction::Close}};
    for (const auto &[name, action] : buttons) {
        form.show();
        click(form, name);
        ASSERT_EQ(chosen.count(), 1) << name;
        EXPECT_EQ(chosen.takeFirst().at(0).value<TAlarmAction>(), action) << name;
        EXPECT_FALSE(form.isVisible()) << name;
        EXPECT_FALSE(form.flashTimer().isActive()) << name;
    }
    // The title bar's close button reports nothing.
    form.show();
    form.close();
    EXPECT_TRUE(chosen.isEmpty());

    // Far down the cascade the window is moved back onto the screen.
    form.ShowAt(620, QSize(1024, 768));
    EXPECT_LT(form.x() + form.width(), 1024);
    EXPECT_LT(form.y() + form.height(), 768);
}

// ------------------------------------------------------------------ in the main window

class AlarmsInMainWindowTest : public MainFormTest
{
protected:
    // A note saved through the calendar, as the editor would.
    int saveNote(const QString &subject, TDateTime start, int alarmChoice)
    {
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, DateOf(start), DateOf(start), {});
        c.subject = subject;
        c.allDay = false;
        c.start = start;
        c.end = start + 1.0 / 24;
        c.alarmOn = true;
        c.alarmChoice = alarmChoice;
        c.playSound = false;
        const TNoteWrite w = form->calendar().SaveNewNote(c);
        EXPECT_TRUE(w.ok);
        return w.id;
    }
    QList<TAlarmsForm *> visibleAlarms() const
    {
        QList<TAlarmsForm *> shown;
        for (TAlarmsForm *f : form->alarms()->forms())
            if (f->isVisible())
                shown << f;
        return shown;
    }
    QString lastActivated(int note)
    {
        SqliteStatement q = form->calendar().database().connection().prepare(
            "SELECT A.LastActivated FROM ALARMS A JOIN NOTES N ON N.Alarm_ID = A.ID WHERE N.ID = ?");
        q.bind(1, note);
        return q.step() == SqliteStatement::Step::Row ? q.columnText(0) : QString();
    }
    void tickAt(TDateTime now)
    {
        clock.set(now);
        form->alarms()->Tick();
        QCoreApplication::processEvents();
    }
};

TEST_F(AlarmsInMainWindowTest, ANewUsersAlarmThatFellDueRingsAtTheFirstTick)
{
    makeForm();
    ASSERT_TRUE(form->StartedUp());
    ASSERT_NE(form->alarms(), nullptr);
    // Saved before the first tick: 14:10 with "15 minutes", due 13:55.
    const int note = saveNote("Standup", T(2008, 2, 29, 14, 10), 2);
    tickAt(T(2008, 2, 29, 14, 5, 31));
    const QList<TAlarmsForm *> shown = visibleAlarms();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->windowTitle(), "Selvane - Alarm");
    EXPECT_EQ(shown[0]->messageText(), "Standup");
    EXPECT_EQ(shown[0]->timeLine(), "Freitag, 29. Februar 2008 - 13:55");
    EXPECT_EQ(lastActivated(note), "2008-02-29 14:05:31.000");

    // Close: the window goes, nothing else changes.
    click(*shown[0], "btnClose");
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->alarms()->forms().isEmpty());
    EXPECT_EQ(lastActivated(note), "2008-02-29 14:05:31.000");
}

// Saved in the program with "1 day" before, after that time: today's note
// rings at the next minute change.
TEST_F(AlarmsInMainWindowTest, TodaysNoteWhoseAlarmFellYesterdayRingsAtTheNextMinute)
{
    makeForm();
    ASSERT_TRUE(form->StartedUp());
    tickAt(T(2008, 2, 29, 14, 5, 31));
    ASSERT_TRUE(visibleAlarms().isEmpty());
    clock.set(T(2008, 2, 29, 14, 5, 40));
    const int note = saveNote("Review", T(2008, 2, 29, 16, 0), 8);
    tickAt(T(2008, 2, 29, 14, 6, 0));
    const QList<TAlarmsForm *> shown = visibleAlarms();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->timeLine(), "Donnerstag, 28. Februar 2008 - 16:00");
    EXPECT_EQ(lastActivated(note), "2008-02-29 14:06:00.000");
}

TEST_F(AlarmsInMainWindowTest, EditInterruptsTheEditorOfAnotherNoteWhichComesBackAfterwards)
{
    makeForm();
    ASSERT_TRUE(form->StartedUp());
    const int other = saveNote("Other", T(2008, 3, 3, 9, 0), 2);
    const int ringing = saveNote("Ringing", T(2008, 2, 29, 14, 0), 0);
    tickAt(T(2008, 2, 29, 14, 5, 31));
    ASSERT_EQ(visibleAlarms().size(), 1);
    TAlarmsForm *alarm = visibleAlarms()[0];

    std::deque<std::function<int(TNotesDetailsForm &)>> steps;
    std::vector<int> editedIds;
    form->editing()->noteEditing()->setRunner([&](TNotesDetailsForm &f) {
        editedIds.push_back(f.editedId());
        if (steps.empty())
            return int(TNotesDetailsForm::ResultCancel);
        auto step = std::move(steps.front());
        steps.pop_front();
        return step(f);
    });
    // The user edits "Other" and, with the editor open, presses Edit on the
    // alarm window.
    steps.push_back([&](TNotesDetailsForm &f) {
        f.findChild<QLineEdit *>("edSubject")->setText("Other, half typed");
        f.show();
        click(*alarm, "btnEdit");
        QCoreApplication::processEvents();
        EXPECT_FALSE(f.isVisible());
        return f.result();
    });
    form->gridPresenter().SetCurrentEntry(other, 0, 0);
    form->actions().EditNoteAlarm->trigger();
    QCoreApplication::processEvents();
    // "Other", then the alarm's note, then "Other" again with what was typed.
    EXPECT_EQ(editedIds, (std::vector<int>{other, ringing, other}));
    EXPECT_TRUE(form->alarms()->forms().isEmpty());
    EXPECT_EQ(form->editing()->notesForm()->Content().subject, "Other, half typed");
}

// A click as the window system delivers it, which a modal window can block.
void clickThroughWindow(QWidget *button)
{
    QWidget *top = button->window();
    const QPoint at = button->mapTo(top, button->rect().center());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
}

// The alarm window takes clicks while a modal dialog (the note editor) is
// open, and blocks no other window itself.
TEST(AlarmsForm, UsableBesideAModalDialogAndBlocksNothing)
{
    QWidget other;
    auto *otherButton = new QPushButton("other", &other);
    other.show();
    QDialog editor; // as exec() shows it
    editor.setWindowModality(Qt::ApplicationModal);
    editor.show();
    TAlarmsForm form(TFormatSettings::us());
    QSignalSpy chosen(&form, &TAlarmsForm::actionChosen);
    form.ShowAt(10, QSize(1024, 768));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    clickThroughWindow(form.findChild<QPushButton *>("btnClose"));
    EXPECT_EQ(chosen.count(), 1);

    editor.close();
    form.show();
    QSignalSpy clicked(otherButton, &QPushButton::clicked);
    clickThroughWindow(otherButton);
    EXPECT_EQ(clicked.count(), 1);
}

// An alarm window already on screen when the note editor opens stays usable
// beside it; the main window behind the editor does not.
TEST_F(AlarmsInMainWindowTest, AlarmWindowShownBeforeTheEditorTakesClicksWhileItIsOpen)
{
    makeForm();
    ASSERT_TRUE(form->StartedUp());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    saveNote("Standup", T(2008, 2, 29, 14, 10), 2);
    tickAt(T(2008, 2, 29, 14, 5, 31));
    ASSERT_EQ(visibleAlarms().size(), 1);
    TAlarmsForm *alarm = visibleAlarms()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alarm));
    QSignalSpy chosen(alarm, &TAlarmsForm::actionChosen);

    // A button in the main window, to see that the main window stays blocked.
    auto *probe = new QPushButton(QStringLiteral("probe"), form.get());
    probe->setGeometry(0, 0, 80, 30);
    probe->show();
    probe->raise();
    QSignalSpy mainClicked(probe, &QPushButton::clicked);
    clickThroughWindow(probe);
    ASSERT_EQ(mainClicked.count(), 1);

    bool ran = false;
    int runs = 0;
    form->editing()->noteEditing()->setRunner([&](TNotesDetailsForm &f) {
        if (++runs > 1)
            return int(QDialog::Rejected); // a second editor would be a fault
        // As the program runs it: modal, in its own loop.
        QTimer::singleShot(0, &f, [&] {
            ran = true;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
            clickThroughWindow(probe);
            clickThroughWindow(alarm->findChild<QPushButton *>("btnClose"));
            QCoreApplication::processEvents();
            f.reject();
        });
        return f.exec();
    });
    form->actions().NewNote->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(ran);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_TRUE(form->alarms()->forms().isEmpty());
    // The editor still keeps the main window to itself.
    EXPECT_EQ(mainClicked.count(), 1);
}
