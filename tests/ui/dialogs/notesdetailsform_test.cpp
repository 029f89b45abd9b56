/*
 * Tests drive TNotesDetailsForm only through its child widgets, found by object name, against a
 * test database, a scripted prompt and a fixed clock. The EditorTest fixture builds a store with a
 * "Work" layer and a hidden layer, loads the layer list and wires German format settings, a clock
 * at noon on 10 May 2024 and a default sound file into the form. Each test calls open(), which
 * sets the editor mode with Wednesday 15 May 2024 as the selected date unless given and shows the
 * form. The test then changes widgets and reads back the result through Content(), widget text,
 * enabled flags, prompt messages or the result code that closeResult() leaves. The last test runs
 * the form modally with real message boxes and timed key clicks to check that typing into a
 * recurring note's subject is not taken by any box.
 */
#include "core/store/layerlist.h"
#include "core/store/notestore.h"
#include "core/store/repeatrule.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"
#include "ui/app/prompt.h"
#include "ui/controls/qmtimecombobox.h"
#include "ui/dialogs/notesdetailsform.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// 15 May 2024 falls on a Wednesday, which the recurrence defaults below rely on: weekday bit,
// ordinal week and day kind.
const TDateTime Wednesday = EncodeDate(2024, 5, 15);

// Members are built in declaration order. store, layers and prompt come before form because the
// form's constructor takes the layer list and prompt, and layers reads store.db().
class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
    {
        // work holds the new layer's id for the tests that pick or compare it. The second layer is
        // added with false and never appears in the layer combo.
        work = store.addLayer("Work");
        store.addLayer("Hidden", false);
        layers.LoadLayerList();
        // The provider returns fs by value on each call, so a test can assign fs and open the form
        // again to switch locale.
        form.setSettingsProvider([this] { return fs; });
        form.setClock(&clock);
        form.setDefaultSoundFile("/res/DefaultAlarm.wav");
    }

    // Uses EXPECT rather than ASSERT, so a missing widget records a failure naming it and the
    // helper returns null.
    template <typename T = QWidget>
    T *w(const char *name)
    {
        T *found = form.findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void open(TEditorMode mode, TNotesDetailsForm::Context context = {})
    {
        // A zero selected date counts as unset and becomes Wednesday, so every opening has a fixed
        // reference day.
        if (context.selectedDate == 0)
            context.selectedDate = Wednesday;
        form.SetEditorMode(mode, context);
        form.show();
    }
    void click(const char *name) { QTest::mouseClick(w<QPushButton>(name), Qt::LeftButton); }
    bool enabled(const char *name) { return w(name)->isEnabled(); }
    QString date(const char *picker) { return w<QDateEdit>(picker)->date().toString(Qt::ISODate); }
    QString time(const char *box) { return w<TQmTimeComboBox>(box)->currentText(); }
    // Setting -1 first means a click that keeps the form open, such as a rejected save, reads as
    // -1 rather than a result left over from an earlier close.
    int closeResult(const char *button)
    {
        form.setResult(-1);
        click(button);
        return form.isVisible() ? -1 : form.result();
    }

    StoreTestDb store;
    // Every message the form shows through the prompt is recorded in prompt.messages as title and
    // text joined by a bar, which later tests compare.
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    TLayerList layers{store.db()};
    FixedClock clock{EncodeDateTime(2024, 5, 10, 12, 0)};
    TFormatSettings fs = TFormatSettings::german();
    TNotesDetailsForm form{layers, prompt};
    int work = 0;
};

TEST_F(EditorTest, NewNoteDefaults)
{
    open(TEditorMode::NewNote);
    EXPECT_EQ(form.windowTitle(), "Editing Note");
    EXPECT_EQ(date("pickStartDate"), "2024-05-15");
    EXPECT_EQ(date("pickEndDate"), "2024-05-15");
    EXPECT_EQ(time("tcmbStartTime"), "09:00");
    EXPECT_EQ(time("tcmbEndTime"), "09:30");
    EXPECT_TRUE(w<QCheckBox>("ckboxAllDay")->isChecked());
    EXPECT_FALSE(w("tcmbStartTime")->isVisible());
    EXPECT_FALSE(w("tcmbEndTime")->isVisible());

    auto *layer = w<QComboBox>("cmbLayer");
    EXPECT_EQ(layer->currentText(), "Primary");
    // The two entries are the store's "Primary" layer and "Work". The layer added with false is
    // left out.
    EXPECT_EQ(layer->count(), 2) << "hidden layers are not offered";

    EXPECT_FALSE(w<QCheckBox>("ckboxAlarm")->isChecked());
    EXPECT_TRUE(enabled("ckboxAlarm"));
    // Twelve alarm lead times are offered, and a new note starts at "15 minutes".
    EXPECT_EQ(w<QComboBox>("cmbAlarmTime")->currentText(), "15 minutes");
    EXPECT_EQ(w<QComboBox>("cmbAlarmTime")->count(), 12);
    EXPECT_EQ(w<QSpinBox>("spinSnooze")->value(), 5);
    EXPECT_EQ(w<QComboBox>("cmbSnoozeUnit")->currentText(), "minutes");
    EXPECT_TRUE(w<QCheckBox>("ckboxPlaySound")->isChecked());

    const TNoteEditorContent state = form.Content();
    EXPECT_EQ(state.soundFile, "/res/DefaultAlarm.wav");
    EXPECT_FALSE(state.recurrenceOn);
    EXPECT_EQ(state.recurrence.kind, Recurrence::Weekly);
    EXPECT_EQ(state.recurrence.weekdayMask, Recurrence::WednesdayBit);
    EXPECT_EQ(state.recurrence.monthlyDay, 15);
    // The ordinal is zero based: days 15 to 21 form the third week, index 2.
    EXPECT_EQ(state.recurrence.monthlyOrdinal, 2) << "the 15th is in the third week";
    // Day kinds start with Sunday at index 3 in either locale (see WeekdayBoxesFollowTheLocale),
    // so index 6 is Wednesday.
    EXPECT_EQ(state.recurrence.monthlyDayKind, 6) << "Wednesday";
    // Months are zero based, as "März" at index 2 shows, so 4 is May.
    EXPECT_EQ(state.recurrence.yearlyMonth, 4);
    EXPECT_EQ(state.recurrence.endMode, TRecurrenceControls::NoEndDate);
    EXPECT_EQ(state.recurrence.endAfterText, "2");
    // The end-by date comes from the fixed clock (10 May), not from the selected date (15 May).
    EXPECT_EQ(date("pickEndBy"), "2024-05-10") << "end-by starts at today";
    EXPECT_EQ(state.start, Wednesday + EncodeTime(9, 0));
    EXPECT_EQ(state.end, Wednesday + EncodeTime(9, 30));

    // Nothing typed yet: nothing to save; a new note cannot be deleted.
    EXPECT_FALSE(enabled("btnSave"));
    EXPECT_FALSE(enabled("btnSaveNew"));
    EXPECT_FALSE(enabled("btnDelete"));
    // Without an active window, as in a headless run, focus cannot be checked, so that case
    // passes.
    EXPECT_TRUE(w("edSubject")->hasFocus() || !QApplication::activeWindow());
}

// Input stops where the store would cut, in the store's measure (UTF-8
// bytes), so what the editor shows is what is saved.
TEST_F(EditorTest, TypedTextIsNeverCutOnSave)
{
    open(TEditorMode::NewNote);
    const QString cyrillic = QStringLiteral("Жизнь");
    // Typed letter by letter (key events carrying the text, as an input method sends them).
    for (const QChar c : cyrillic.repeated(40)) { // 200 letters
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w<QLineEdit>("edSubject"), &press);
    }
    w<QPlainTextEdit>("memoText")->insertPlainText(cyrillic.repeated(80)); // 400, pasted
    const QString subject = w<QLineEdit>("edSubject")->text();
    const QString text = w<QPlainTextEdit>("memoText")->toPlainText();
    // Each Cyrillic letter is two UTF-8 bytes. 127 letters take 254 bytes, and the 128th would
    // reach 256, past the 255 that plain ASCII reaches below.
    EXPECT_EQ(subject, cyrillic.repeated(40).left(127));
    // 256 letters are exactly 512 bytes, the text limit, so the paste is cut there.
    EXPECT_EQ(text, cyrillic.repeated(80).left(256));
    EXPECT_EQ(w<QLabel>("labRoom")->text(), "Subject: 254 of 256 bytes, text: 512 of 512 bytes");

    // Saving through the real store and reading the columns back shows that no further cut happens
    // between editor and database.
    NoteStore notes(store.db(), layers, prompt);
    const int id = notes.SaveNewNote(form.Content()).id;
    ASSERT_GT(id, 0);
    EXPECT_EQ(store.scalar("SELECT Subject FROM NOTES WHERE ID = ?", {id}).toString(), subject);
    EXPECT_EQ(store.scalar("SELECT Text FROM NOTES WHERE ID = ?", {id}).toString(), text);

    // Plain ASCII reaches the subject's limit of the storage cut.
    w<QLineEdit>("edSubject")->clear();
    QTest::keyClicks(w<QLineEdit>("edSubject"), QString(300, QLatin1Char('a')));
    EXPECT_EQ(w<QLineEdit>("edSubject")->text().size(), 255);
}

TEST_F(EditorTest, WeekdayBoxesFollowTheLocale)
{
    open(TEditorMode::NewNote);
    // German settings put Monday first. dayBit maps a box position to its weekday bit, so the
    // order can change without changing the stored mask.
    EXPECT_EQ(form.dayBox(0)->text(), "Montag");
    EXPECT_EQ(form.dayBit(0), Recurrence::MondayBit);
    EXPECT_EQ(form.dayBox(6)->text(), "Sonntag");
    EXPECT_EQ(form.dayBit(6), Recurrence::SundayBit);
    EXPECT_TRUE(form.dayBox(2)->isChecked()) << "Mittwoch";
    EXPECT_EQ(w<QRadioButton>("rbDailyWeekday")->text(), "Every weekday (Mo-Fr)");
    EXPECT_EQ(w<QRadioButton>("rbDailyWeekend")->text(), "Every weekend day (Sa-So)");
    EXPECT_EQ(w<QComboBox>("cmbMonthlyDayKind")->itemText(3), "Sonntag");
    EXPECT_EQ(w<QComboBox>("cmbYearlyMonth")->itemText(2), "März");

    fs = TFormatSettings::us();
    open(TEditorMode::NewNote);
    // US settings start the week on Sunday, so Wednesday moves from box 2 to box 3 and times use
    // AM/PM.
    EXPECT_EQ(form.dayBox(0)->text(), "Sunday");
    EXPECT_EQ(form.dayBit(0), Recurrence::SundayBit);
    EXPECT_TRUE(form.dayBox(3)->isChecked()) << "Wednesday";
    EXPECT_EQ(w<QComboBox>("cmbMonthlyDayKind")->itemText(9), "Saturday");
    EXPECT_EQ(time("tcmbStartTime"), "09:00 AM");
}

TEST_F(EditorTest, EnablingRules)
{
    open(TEditorMode::NewNote);
    QTest::keyClicks(w("edSubject"), "Dentist");
    EXPECT_TRUE(enabled("btnSave"));
    EXPECT_TRUE(enabled("btnSaveNew"));
    w<QLineEdit>("edSubject")->clear();
    EXPECT_FALSE(enabled("btnSave"));
    w<QPlainTextEdit>("memoText")->setPlainText("text only");
    // A text alone, without a subject, is enough to enable saving.
    EXPECT_TRUE(enabled("btnSave"));

    w<QCheckBox>("ckboxAllDay")->setChecked(false);
    EXPECT_TRUE(w("tcmbStartTime")->isVisible());
    EXPECT_TRUE(w("tcmbEndTime")->isVisible());
    w<QCheckBox>("ckboxAllDay")->setChecked(true);
    EXPECT_FALSE(w("tcmbStartTime")->isVisible());

    // Alarm.
    for (const char *name : {"cmbAlarmTime", "spinSnooze", "cmbSnoozeUnit", "ckboxPlaySound", "btnPlay", "btnBrowse"})
        EXPECT_FALSE(enabled(name)) << name;
    w<QCheckBox>("ckboxAlarm")->setChecked(true);
    for (const char *name : {"cmbAlarmTime", "spinSnooze", "cmbSnoozeUnit", "ckboxPlaySound", "btnPlay", "btnBrowse"})
        EXPECT_TRUE(enabled(name)) << name;
    // Only the sound controls follow the play-sound box. The other alarm controls stay enabled.
    w<QCheckBox>("ckboxPlaySound")->setChecked(false);
    EXPECT_FALSE(enabled("btnPlay"));
    EXPECT_FALSE(enabled("btnBrowse"));

    // Recurrence: kinds, pages, variants, range.
    EXPECT_FALSE(enabled("rbDaily"));
    EXPECT_FALSE(enabled("ckboxDay1"));
    EXPECT_FALSE(enabled("rbNoEnd"));
    w<QCheckBox>("ckboxRecurrence")->setChecked(true);
    EXPECT_TRUE(enabled("rbDaily"));
    EXPECT_TRUE(enabled("ckboxDay1"));
    EXPECT_TRUE(enabled("spinWeeklyEvery"));
    EXPECT_TRUE(enabled("rbNoEnd"));
    // "No end" is the default range, so both other range inputs stay disabled until their radio
    // button is chosen.
    EXPECT_FALSE(enabled("edEndAfter"));
    EXPECT_FALSE(enabled("pickEndBy"));

    w<QRadioButton>("rbMonthly")->click();
    // Each recurrence kind shows its own page of the stacked widget, and within a page the radio
    // buttons enable only their own inputs.
    EXPECT_EQ(w<QStackedWidget>("pagesRecurrence")->currentWidget()->objectName(), "pageMonthly");
    EXPECT_TRUE(enabled("spinMonthlyDay"));
    EXPECT_FALSE(enabled("cmbMonthlyOrdinal"));
    w<QRadioButton>("rbMonthlyThe")->click();
    EXPECT_FALSE(enabled("spinMonthlyDay"));
    EXPECT_TRUE(enabled("cmbMonthlyOrdinal"));
    EXPECT_TRUE(enabled("spinMonthlyTheEvery"));

    w<QRadioButton>("rbYearly")->click();
    EXPECT_TRUE(enabled("cmbYearlyMonth"));
    EXPECT_FALSE(enabled("cmbYearlyTheMonth"));

    w<QRadioButton>("rbDaily")->click();
    EXPECT_TRUE(enabled("spinDailyEvery"));
    w<QRadioButton>("rbDailyWeekday")->click();
    EXPECT_FALSE(enabled("spinDailyEvery"));

    w<QRadioButton>("rbEndAfter")->click();
    EXPECT_TRUE(enabled("edEndAfter"));
    EXPECT_TRUE(enabled("labOccurrences"));
    EXPECT_FALSE(enabled("pickEndBy"));
    // End by: a date before the start moves up to the start date.
    w<QRadioButton>("rbEndBy")->click();
    EXPECT_TRUE(enabled("pickEndBy"));
    EXPECT_FALSE(enabled("edEndAfter"));
    // The end-by date was 10 May, before the 15 May start, so choosing "end by" moves it up to the
    // start.
    EXPECT_EQ(date("pickEndBy"), "2024-05-15");

    w<QCheckBox>("ckboxRecurrence")->setChecked(false);
    EXPECT_FALSE(enabled("rbDailyWeekday"));
    EXPECT_FALSE(enabled("pickEndBy"));
}

TEST_F(EditorTest, AlarmModes)
{
    // A new alarm locks the date and time controls and forces the alarm on. No lead time is
    // selected (index -1), and snoozing stays editable.
    open(TEditorMode::NewAlarm);
    for (const char *name : {"pickStartDate", "pickEndDate", "tcmbStartTime", "tcmbEndTime", "ckboxAllDay",
                             "labStartDate", "labEndDate"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(w<QCheckBox>("ckboxAlarm")->isChecked());
    EXPECT_FALSE(enabled("ckboxAlarm"));
    EXPECT_EQ(w<QComboBox>("cmbAlarmTime")->currentIndex(), -1);
    EXPECT_TRUE(enabled("spinSnooze"));

    // The next note opening enables everything again.
    open(TEditorMode::NewNote);
    EXPECT_TRUE(enabled("pickStartDate"));
    EXPECT_TRUE(enabled("ckboxAlarm"));
}

TEST_F(EditorTest, OutlookNotesAreReadOnly)
{
    // A layer named "[OUTLOOK]" is added and loaded so that the note placed on it below is shown
    // read only.
    const int outlook = store.addLayer("[OUTLOOK]", true, 1);
    layers.LoadLayerList();
    TNotesDetailsForm::Context context;
    context.editedId = 7;
    context.currentLayerId = outlook;
    open(TEditorMode::EditNote, context);
    TNoteEditorContent row = form.Content();
    row.subject = "Board meeting";
    row.start = Wednesday + EncodeTime(14, 0);
    row.end = Wednesday + EncodeTime(15, 0);
    row.allDay = false;
    row.alarmOn = true;
    row.layerName = "[OUTLOOK]";
    // The row is placed with SetContent rather than loaded from the store, so no database row with
    // id 7 is needed.
    form.SetContent(row);

    EXPECT_EQ(form.windowTitle(), "Outlook Note (Read Only)");
    EXPECT_TRUE(form.isOutlookNote());
    auto *layer = w<QComboBox>("cmbLayer");
    // In read-only mode the layer combo offers only the note's own layer and is locked on it.
    EXPECT_EQ(layer->count(), 1);
    EXPECT_EQ(layer->currentText(), "[OUTLOOK]");
    EXPECT_FALSE(layer->isEnabled());
    EXPECT_FALSE(enabled("labLayer"));
    for (const char *name : {"pickStartDate", "pickEndDate", "tcmbStartTime", "tcmbEndTime", "ckboxAllDay",
                             "ckboxRecurrence", "ckboxAlarm", "btnSave", "btnSaveNew", "btnDelete"})
        EXPECT_FALSE(enabled(name)) << name;
    // Although the row sets alarmOn, the read-only form shows the alarm box unchecked.
    EXPECT_FALSE(w<QCheckBox>("ckboxAlarm")->isChecked());
    EXPECT_EQ(w<QLineEdit>("edSubject")->text(), "Board meeting");
    EXPECT_EQ(time("tcmbStartTime"), "14:00");

    // Another layer's note in the same program is editable.
    context.currentLayerId = work;
    open(TEditorMode::EditNote, context);
    EXPECT_EQ(form.windowTitle(), "Editing Note");
    EXPECT_TRUE(enabled("btnDelete"));
    EXPECT_EQ(w<QComboBox>("cmbLayer")->count(), 2);
}

TEST_F(EditorTest, LoadingANoteWithAlarmAndRule)
{
    const TDateTime start = Wednesday + EncodeTime(10, 0);
    const int note = store.addNote("Standup", start, Wednesday + EncodeTime(10, 15), work, false, "daily");
    // The alarm is one hour before the note's start, which the form shows as the "1 hour" lead
    // time.
    const int alarm = store.addAlarm("Standup", start - EncodeTime(1, 0), work, note);
    store.linkAlarm(note, alarm);
    // The rule is monthly by ordinal with values 4, 8, 3 and 5. The assertions below read them
    // back as ordinal "Last", day kind index 8 (Friday, counting from Sunday at 3), every 3 months
    // and an end after 5 occurrences.
    store.addRule(note, true, Recurrence::Monthly, Recurrence::ByOrdinal, 4, 8, 3, 5, start, start);
    NoteStore notes(store.db(), layers, prompt);

    TNotesDetailsForm::Context context;
    context.editedId = note;
    open(TEditorMode::EditNote, context);
    // LoadFromStore reads the row whose id the context named in SetEditorMode and returns false
    // when no such row exists.
    ASSERT_TRUE(form.LoadFromStore(notes));

    EXPECT_EQ(w<QComboBox>("cmbLayer")->currentText(), "Work");
    EXPECT_EQ(w<QLineEdit>("edSubject")->text(), "Standup");
    EXPECT_EQ(w<QPlainTextEdit>("memoText")->toPlainText(), "daily");
    EXPECT_FALSE(w<QCheckBox>("ckboxAllDay")->isChecked());
    EXPECT_TRUE(w("tcmbStartTime")->isVisible());
    EXPECT_EQ(time("tcmbEndTime"), "10:15");
    EXPECT_TRUE(w<QCheckBox>("ckboxAlarm")->isChecked());
    EXPECT_EQ(w<QComboBox>("cmbAlarmTime")->currentText(), "1 hour");
    EXPECT_TRUE(w<QCheckBox>("ckboxRecurrence")->isChecked());
    EXPECT_TRUE(w<QRadioButton>("rbMonthlyThe")->isChecked());
    EXPECT_EQ(w<QComboBox>("cmbMonthlyOrdinal")->currentText(), "Last");
    EXPECT_EQ(w<QComboBox>("cmbMonthlyDayKind")->currentText(), "Freitag");
    EXPECT_EQ(w<QSpinBox>("spinMonthlyTheEvery")->value(), 3);
    EXPECT_TRUE(w<QRadioButton>("rbEndAfter")->isChecked());
    EXPECT_EQ(w<QLineEdit>("edEndAfter")->text(), "5");
    EXPECT_TRUE(enabled("btnDelete"));
    EXPECT_EQ(form.Content().editedId, note);
    // The loaded layer id, not the fixture's default, reaches Content().
    EXPECT_EQ(form.Content().layerId, work);

    // A row deleted meanwhile is not found.
    context.editedId = note + 100;
    open(TEditorMode::EditNote, context);
    EXPECT_FALSE(form.LoadFromStore(notes));
}

TEST_F(EditorTest, SeriesWarningOncePerOpening)
{
    TNotesDetailsForm::Context context;
    context.editedId = 3;
    open(TEditorMode::EditNote, context);
    TNoteEditorContent row = form.Content();
    row.subject = "Yoga";
    row.start = EncodeDateTime(2024, 4, 2, 18, 0);
    row.end = EncodeDateTime(2024, 4, 2, 19, 0);
    row.recurrenceOn = true;
    row.allDay = false;
    form.SetContent(row);
    form.FormShow();
    auto *warning = w<QLabel>("labSeriesWarning");
    // Filling the form with SetContent and showing it does not count as a change, so the series
    // warning stays hidden.
    EXPECT_FALSE(warning->isVisible()) << "loading is no change";

    // Opening a time list and closing it without a choice is no change
    // either, and the time stays.
    auto *startBox = w<TQmTimeComboBox>("tcmbStartTime");
    startBox->showPopup();
    QTest::keyClick(startBox->view(), Qt::Key_Escape);
    // The short wait lets the closed popup settle before the boxes and the changed flag are read.
    QTest::qWait(10);
    EXPECT_EQ(time("tcmbStartTime"), "18:00");
    EXPECT_EQ(time("tcmbEndTime"), "19:00");
    EXPECT_FALSE(form.changed());
    EXPECT_FALSE(warning->isVisible());

    QTest::keyClicks(w("edSubject"), "!");
    EXPECT_TRUE(warning->isVisible());
    // The series start date is written in the German short date format chosen by the fixture.
    EXPECT_EQ(warning->text(), "Warning!\nThis note is an instance of a recurring note set on "
                               "02.04.24.\nAny adjustment you make will affect the whole series.");
    w<QSpinBox>("spinSnooze")->setValue(9);
    EXPECT_TRUE(form.changed());
    // The warning is only the label. Nothing goes through the prompt.
    EXPECT_TRUE(prompt.messages.isEmpty()) << "no message box";

    // A new opening starts without the warning and warns again at the first
    // change; a note without recurrence never warns.
    form.FormShow();
    EXPECT_FALSE(warning->isVisible());
    w<QCheckBox>("ckboxAllDay")->toggle();
    EXPECT_TRUE(warning->isVisible());
    open(TEditorMode::EditNote, context);
    row.recurrenceOn = false;
    form.SetContent(row);
    form.FormShow();
    QTest::keyClicks(w("edSubject"), "!");
    // With recurrence off, the same edit leaves the warning hidden.
    EXPECT_FALSE(warning->isVisible());
}

TEST_F(EditorTest, SavingChecksTheInterval)
{
    open(TEditorMode::NewNote);
    w<QLineEdit>("edSubject")->setText("Meeting");
    w<QCheckBox>("ckboxAllDay")->setChecked(false);
    w<TQmTimeComboBox>("tcmbStartTime")->SetTime(EncodeTime(10, 0));
    w<TQmTimeComboBox>("tcmbEndTime")->SetTime(EncodeTime(8, 0));
    // The end (08:00) lies before the start (10:00), so saving is refused, the form stays open and
    // the end becomes the start plus 30 minutes.
    EXPECT_EQ(closeResult("btnSave"), -1);
    EXPECT_EQ(prompt.messages, QStringList{"Selvane|Invalid Time Interval!"});
    EXPECT_EQ(time("tcmbEndTime"), "10:30");
    EXPECT_EQ(date("pickEndDate"), "2024-05-15");

    // An end date of the 14th before the start on the 15th is refused with a different message,
    // and the end date is set back to the start date while the time stays.
    w<QDateEdit>("pickEndDate")->setDate(QDate(2024, 5, 14));
    EXPECT_EQ(closeResult("btnSaveNew"), -1);
    EXPECT_EQ(prompt.messages.last(), "Selvane|Invalid Date Format!");
    EXPECT_EQ(date("pickEndDate"), "2024-05-15");
    EXPECT_EQ(time("tcmbEndTime"), "10:30");

    // Late in the evening the half hour carries into the next day.
    w<TQmTimeComboBox>("tcmbStartTime")->SetTime(EncodeTime(23, 45));
    w<TQmTimeComboBox>("tcmbEndTime")->SetTime(EncodeTime(23, 0));
    EXPECT_EQ(closeResult("btnSave"), -1);
    EXPECT_EQ(date("pickEndDate"), "2024-05-16");
    EXPECT_EQ(time("tcmbEndTime"), "00:15");

    // The corrected interval now saves. Each close button maps to its own result code, and the
    // form is shown again between checks because a successful close hides it.
    EXPECT_EQ(closeResult("btnSave"), TNotesDetailsForm::ResultSave);
    form.show();
    EXPECT_EQ(closeResult("btnSaveNew"), TNotesDetailsForm::ResultSaveAndNew);
    form.show();
    EXPECT_EQ(closeResult("btnCancel"), TNotesDetailsForm::ResultCancel);
}

TEST_F(EditorTest, StartMovedPastTheEnd)
{
    open(TEditorMode::NewNote);
    w<QCheckBox>("ckboxAllDay")->setChecked(false);
    w<TQmTimeComboBox>("tcmbStartTime")->SetTime(EncodeTime(11, 0));
    // With the start moved to 11:00 and the end still at 09:30, the end becomes the start plus
    // half an hour.
    form.StartMovedPastEnd();
    EXPECT_EQ(time("tcmbEndTime"), "11:30");
    w<QDateEdit>("pickStartDate")->setDate(QDate(2024, 5, 20));
    // A start date of the 20th after the end date of the 15th carries the end date along. 11:30
    // still follows 11:00, so the time stays, and no message is shown.
    form.StartMovedPastEnd();
    EXPECT_EQ(date("pickEndDate"), "2024-05-20");
    EXPECT_EQ(time("tcmbEndTime"), "11:30");
    EXPECT_TRUE(prompt.messages.isEmpty());

    // An end after the start stays.
    w<QDateEdit>("pickEndDate")->setDate(QDate(2024, 5, 22));
    form.StartMovedPastEnd();
    EXPECT_EQ(date("pickEndDate"), "2024-05-22");

    // Enter in the start time box runs the rule.
    w<TQmTimeComboBox>("tcmbStartTime")->setEditText("23:10");
    w<QDateEdit>("pickEndDate")->setDate(QDate(2024, 5, 20));
    w<TQmTimeComboBox>("tcmbEndTime")->SetTime(EncodeTime(8, 0));
    // Enter commits the typed start of 23:10 on the 20th, which lies after the 08:00 end on the
    // same day, so the end becomes 23:40 and no day is carried.
    QTest::keyClick(w("tcmbStartTime"), Qt::Key_Return);
    EXPECT_EQ(date("pickEndDate"), "2024-05-20");
    EXPECT_EQ(time("tcmbEndTime"), "23:40");
}

TEST_F(EditorTest, RecurrenceThatCannotBeKeptIsDroppedOnSave)
{
    struct Case
    {
        const char *what;
        std::function<void()> set;
        bool kept;
    };
    // Each case runs on a fresh weekly default whose only checked day is Wednesday. Saving still
    // closes the form, and the test checks whether recurrence survived in the content.
    const Case cases[] = {
        {"weekly without days", [&] { for (int i = 0; i < 7; ++i) form.dayBox(i)->setChecked(false); }, false},
        {"weekly on Monday", [&] { form.dayBox(0)->setChecked(true); }, true},
        {"30 February", [&] {
             w<QRadioButton>("rbYearly")->click();
             // Months are zero based, so index 1 is February. The 30th never exists, while the
             // 29th does in leap years and is kept.
             w<QComboBox>("cmbYearlyMonth")->setCurrentIndex(1);
             w<QSpinBox>("spinYearlyDay")->setValue(30);
         }, false},
        {"29 February", [&] {
             w<QRadioButton>("rbYearly")->click();
             w<QComboBox>("cmbYearlyMonth")->setCurrentIndex(1);
             w<QSpinBox>("spinYearlyDay")->setValue(29);
         }, true},
        {"31 April", [&] {
             w<QRadioButton>("rbYearly")->click();
             // Index 3 is April, which has 30 days, so a rule on the 31st is dropped.
             w<QComboBox>("cmbYearlyMonth")->setCurrentIndex(3);
             w<QSpinBox>("spinYearlyDay")->setValue(31);
         }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(TEditorMode::NewNote);
        w<QLineEdit>("edSubject")->setText("x");
        w<QCheckBox>("ckboxRecurrence")->setChecked(true);
        c.set();
        EXPECT_EQ(closeResult("btnSave"), TNotesDetailsForm::ResultSave);
        EXPECT_EQ(form.Content().recurrenceOn, c.kept);
    }

    // An end-by date before the start becomes the start date.
    open(TEditorMode::NewNote);
    w<QLineEdit>("edSubject")->setText("x");
    w<QCheckBox>("ckboxRecurrence")->setChecked(true);
    w<QRadioButton>("rbEndBy")->setChecked(true);
    w<QDateEdit>("pickEndBy")->setDate(QDate(2024, 1, 1));
    EXPECT_EQ(closeResult("btnSave"), TNotesDetailsForm::ResultSave);
    // The end-by date of 1 January lay before the 15 May start, and the save moved it to the start
    // date.
    EXPECT_EQ(date("pickEndBy"), "2024-05-15");
}

TEST_F(EditorTest, SuspendAndRestore)
{
    TNotesDetailsForm::Context context;
    context.editedId = 12;
    open(TEditorMode::EditNote, context);
    // Index 1 of the editable layer list is "Work", which the restore below shows again.
    w<QComboBox>("cmbLayer")->setCurrentIndex(1);
    w<QLineEdit>("edSubject")->setText("half written");
    w<QCheckBox>("ckboxAllDay")->setChecked(false);
    w<TQmTimeComboBox>("tcmbStartTime")->SetTime(EncodeTime(13, 30));
    w<QCheckBox>("ckboxRecurrence")->setChecked(true);
    w<QRadioButton>("rbDaily")->click();
    w<QSpinBox>("spinDailyEvery")->setValue(3);
    w<QCheckBox>("ckboxAlarm")->setChecked(true);
    // Index 8 of the lead times is "1 day", checked after the restore.
    w<QComboBox>("cmbAlarmTime")->setCurrentIndex(8);
    const TNoteEditorContent before = form.Content();

    // Suspending hides the form with ResultSuspend and keeps its content, tagged with the given
    // layer id, until PopSuspended takes it.
    form.SuspendEditor(work);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), TNotesDetailsForm::ResultSuspend);
    ASSERT_TRUE(form.HasSuspended());

    // Another note is edited in between.
    open(TEditorMode::NewNote);
    w<QLineEdit>("edSubject")->setText("other");
    click("btnCancel");

    // PopSuspended empties the stack, so HasSuspended turns false.
    const TNoteEditorContent record = form.PopSuspended();
    EXPECT_FALSE(form.HasSuspended());
    EXPECT_EQ(record.layerId, work);
    EXPECT_EQ(record.editedId, 12);
    context.currentLayerId = record.layerId;
    // The mode must be set before RestoreState, since SetEditorMode resets the widgets that the
    // restore then fills.
    form.SetEditorMode(record.mode, context);
    form.RestoreState(record);
    form.show();
    EXPECT_EQ(w<QLineEdit>("edSubject")->text(), "half written");
    EXPECT_EQ(w<QComboBox>("cmbLayer")->currentText(), "Work");
    EXPECT_EQ(time("tcmbStartTime"), "13:30");
    EXPECT_TRUE(w("tcmbStartTime")->isVisible());
    EXPECT_TRUE(w<QRadioButton>("rbDaily")->isChecked());
    EXPECT_EQ(w<QSpinBox>("spinDailyEvery")->value(), 3);
    EXPECT_TRUE(enabled("spinDailyEvery"));
    EXPECT_EQ(w<QComboBox>("cmbAlarmTime")->currentText(), "1 day");
    TNoteEditorContent after = form.Content();
    // The changed flag and layer id are copied from the earlier content, so the comparison covers
    // only the recurrence and the start.
    after.changed = before.changed;
    after.layerId = before.layerId;
    EXPECT_EQ(after.recurrence, before.recurrence);
    EXPECT_EQ(after.start, before.start);
    EXPECT_EQ(form.editedId(), 12);
}

TEST_F(EditorTest, SoundFileAndPreview)
{
    QString offered;
    // The chooser stands in for a file dialog. It records the file it was offered and returns its
    // own choice.
    form.setSoundFileChooser([&](const QString &current) {
        offered = current;
        return QString("/sounds/gong.wav");
    });
    open(TEditorMode::NewNote);
    w<QCheckBox>("ckboxAlarm")->setChecked(true);
    click("btnBrowse");
    EXPECT_EQ(offered, "/res/DefaultAlarm.wav");
    EXPECT_EQ(form.Content().soundFile, "/sounds/gong.wav");

    // A file that does not exist is not played.
    click("btnPlay");
    // The button text is back at "&Play" right after the click, since a file that does not exist
    // is not played.
    EXPECT_EQ(w<QPushButton>("btnPlay")->text(), "&Play");

    // The real chime: playing or not (no audio device is no error), the
    // button always comes back to "Play".
    form.setSoundFileChooser([](const QString &) { return buildResourcePath("DefaultAlarm.wav"); });
    click("btnBrowse");
    click("btnPlay");
    // Waits up to 5 seconds for the button to return to "&Play" after real playback or a failed
    // start.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w<QPushButton>("btnPlay")->text() == "&Play"; }, 5000));
}

TEST_F(EditorTest, DeleteAndHelp)
{
    TNotesDetailsForm::Context context;
    context.editedId = 4;
    open(TEditorMode::EditAlarm, context);
    int help = 0;
    // Counts helpRequested signals, which the help button emits instead of opening help itself.
    QObject::connect(&form, &TNotesDetailsForm::helpRequested, [&] { ++help; });
    click("btnHelp");
    EXPECT_EQ(help, 1);
    // An edited alarm with an id can be deleted, and deleting closes the form with ResultDelete.
    EXPECT_EQ(closeResult("btnDelete"), TNotesDetailsForm::ResultDelete);
}

} // namespace

// The user types on into the subject of a recurring note: the series
// warning must not take the keys that follow the first one. The editor runs
// modally with the program's own message boxes, and every key goes to
// whatever has the keyboard focus at that moment, as a user's keys do.
TEST(NoteEditorSeriesWarning, TypingIsNeverLost)
{
    StoreTestDb store;
    TLayerList layers{store.db()};
    layers.LoadLayerList();
    // Real message boxes replace the scripted prompt, so any box the form opens would be a
    // top-level window that takes focus.
    TMessageBoxPrompt boxes;
    TNotesDetailsForm form{layers, boxes};
    const TFormatSettings fs = TFormatSettings::german();
    FixedClock clock{EncodeDateTime(2024, 5, 10, 12, 0)};
    form.setSettingsProvider([&fs] { return fs; });
    form.setClock(&clock);
    form.setDefaultSoundFile("/res/DefaultAlarm.wav");
    TNotesDetailsForm::Context context;
    context.editedId = 3;
    context.selectedDate = Wednesday;
    form.SetEditorMode(TEditorMode::EditNote, context);
    TNoteEditorContent row = form.Content();
    row.subject = "Yoga";
    row.start = EncodeDateTime(2024, 4, 2, 18, 0);
    row.end = EncodeDateTime(2024, 4, 2, 19, 0);
    row.allDay = false;
    row.recurrenceOn = true;
    form.SetContent(row);

    auto *subject = form.findChild<QLineEdit *>("edSubject");
    ASSERT_NE(subject, nullptr);
    const QString typed = QStringLiteral(" (alto)");
    QString subjectWhileOpen;
    QStringList boxesSeen;
    // The timers fire in order while exec() runs: End at 0 ms, then one character every 30 ms up
    // to 210 ms for the 7 characters.
    QTimer::singleShot(0, &form, [&] { QTest::keyClick(subject, Qt::Key_End); });
    for (int i = 0; i < typed.size(); ++i) {
        QTimer::singleShot(30 * (i + 1), &form, [&typed, i] {
            // Each key goes to whatever holds focus when it fires. A box that opened after the
            // first key would swallow the rest.
            QWidget *focus = QApplication::focusWidget();
            if (focus)
                QTest::keyClick(focus, typed.at(i).toLatin1());
        });
    }
    // At 30 × 9 = 270 ms the subject is read, any open box is rejected and counted, and 30 ms
    // later the form itself is rejected to end exec().
    QTimer::singleShot(30 * (typed.size() + 2), &form, [&] {
        subjectWhileOpen = subject->text();
        // Whatever box is open goes, so the editor can close.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                boxesSeen << box->text();
                box->reject();
            }
        QTimer::singleShot(30, &form, [&form] { form.reject(); });
    });
    form.exec();

    EXPECT_EQ(subjectWhileOpen, "Yoga (alto)");
    EXPECT_TRUE(boxesSeen.isEmpty()) << "no box stands in the way of the typing";
    // The typing still marks the form as changed, even though the form was closed by reject.
    EXPECT_TRUE(form.changed());
}
