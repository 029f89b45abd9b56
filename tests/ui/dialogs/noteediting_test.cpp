/*
 * Exercises TNoteEditing, which opens TNotesDetailsForm to create, edit and delete notes and
 * alarms in a TOpenCalendar backed by a test database. The fixture replaces the modal runs: each
 * opening of the editor pops the next Step from a queue and returns the form's result, and the
 * series-scope question is answered by a runner that presses All unless a test installs its own.
 * TNoteEditing reads the current selection and writes the current entry through hooks, so tests
 * steer it by setting selection and read back where it moved. Results are checked with SQL on the
 * NOTES, ALARMS, REPEAT and REPEAT_EXCEPTIONS tables.
 */
#include "core/app/opencalendar.h"
#include "core/store/layerlist.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"
#include "ui/dialogs/noteediting.h"
#include "ui/dialogs/notesdetailsform.h"
#include "ui/dialogs/seriesscopeform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

namespace {

// The selected day for new notes. Times are added to it as fractions of a day made with
// EncodeTime.
const TDateTime Day = EncodeDate(2024, 5, 15);

// Each opening of the editor runs the next step against the shown dialog;
// the step presses a button and the opening ends with the dialog's result.
class NoteEditingTest : public ::testing::Test
{
protected:
    using Step = std::function<void(TNotesDetailsForm &)>;

    NoteEditingTest()
    {
        work = store.addLayer("Work");
        // The layer list is loaded after Work is added, so the editor offers Work.
        layers.LoadLayerList();
        const TResult opened = calendar.Open(store.folder(), QString());
        EXPECT_TRUE(opened) << qPrintable(opened.error());
        // The settings and clock are fixed, so date texts and defaults are the same on every run.
        form.setSettingsProvider([] { return TFormatSettings::german(); });
        form.setClock(&clock);
        TNoteEditing::Hooks hooks;
        hooks.selection = [this] { return selection; };
        hooks.setCurrentEntry = [this](int note, int alarm, int layer) {
            selection.noteId = note;
            selection.alarmId = alarm;
            selection.layerId = layer;
        };
        hooks.editorSuspended = [this] { ++suspensions; };
        editing = std::make_unique<TNoteEditing>(form, calendar, prompt, hooks);
        editing->setRunner([this](TNotesDetailsForm &f) {
            // -1 marks that no button has set a result yet; the runner returns whatever result the
            // step left.
            f.setResult(-1);
            f.show();
            shownSubjects << f.findChild<QLineEdit *>("edSubject")->text();
            // An opening with no step left is reported and rejected, so an extra opening fails the
            // test instead of blocking.
            if (steps.empty()) {
                ADD_FAILURE() << "the editor opened once more than expected";
                f.reject();
            } else {
                Step step = steps.front();
                steps.pop_front();
                step(f);
            }
            // Hidden before returning, so the next opening starts from a hidden form.
            f.hide();
            return f.result();
        });
        selection.selectedDate = Day;
        // A recurring note opens as a whole unless a test answers otherwise.
        editing->setScopeRunner([](TSeriesScopeForm &q) {
            q.findChild<QPushButton *>("btnAll")->click();
            return q.result();
        });
    }

    static void press(TNotesDetailsForm &f, const char *button)
    {
        QTest::mouseClick(f.findChild<QPushButton *>(button), Qt::LeftButton);
    }
    static void type(TNotesDetailsForm &f, const QString &subject)
    {
        f.findChild<QLineEdit *>("edSubject")->setText(subject);
    }
    static QCheckBox *box(TNotesDetailsForm &f, const char *name) { return f.findChild<QCheckBox *>(name); }

    // Reads single values back from the test database for the checks.
    QVariant value(const QString &sql, const QVariantList &args = {}) { return store.scalar(sql, args); }

    StoreTestDb store;
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    TLayerList layers{store.db()};
    FixedClock clock{EncodeDateTime(2024, 5, 10, 12, 0)};
    TOpenCalendar calendar{clock, prompt};
    TNotesDetailsForm form{layers, prompt};
    std::unique_ptr<TNoteEditing> editing;
    TNoteEditing::Selection selection;
    std::deque<Step> steps;
    QStringList shownSubjects;
    int suspensions = 0;
    int work = 0;
};

TEST_F(NoteEditingTest, NewNoteWithAlarmIsStored)
{
    steps.push_back([](TNotesDetailsForm &f) {
        type(f, "Dentist");
        // The layer is chosen by its shown name.
        f.findChild<QComboBox *>("cmbLayer")->setCurrentText("Work");
        box(f, "ckboxAllDay")->setChecked(false);
        box(f, "ckboxAlarm")->setChecked(true);
        press(f, "btnSave");
    });
    editing->NewNote();
    ASSERT_EQ(store.count("NOTES"), 1);
    EXPECT_EQ(value("SELECT Subject FROM NOTES").toString(), "Dentist");
    EXPECT_EQ(value("SELECT Layer_ID FROM NOTES").toInt(), work);
    // With AllDay off, the new note starts at 09:00 on the selected day. Times are stored as text
    // with milliseconds, and AllDay is stored as "False".
    EXPECT_EQ(value("SELECT StartDateTime FROM NOTES").toString(), "2024-05-15 09:00:00.000");
    EXPECT_EQ(value("SELECT AllDay FROM NOTES").toString(), "False");
    ASSERT_EQ(store.count("ALARMS"), 1);
    // The default alarm is at 08:45, 15 minutes before the 09:00 start, and the note points to it
    // through Alarm_ID.
    EXPECT_EQ(value("SELECT StartDateTime FROM ALARMS").toString(), "2024-05-15 08:45:00.000");
    EXPECT_EQ(value("SELECT Alarm_ID FROM NOTES").toInt(), value("SELECT ID FROM ALARMS").toInt());
    EXPECT_EQ(store.count("REPEAT"), 0);
    EXPECT_TRUE(steps.empty());
}

TEST_F(NoteEditingTest, SaveAndNewOpensAFreshEditor)
{
    steps.push_back([](TNotesDetailsForm &f) {
        type(f, "first");
        press(f, "btnSaveNew");
    });
    steps.push_back([](TNotesDetailsForm &f) {
        type(f, "second");
        press(f, "btnSaveNew");
    });
    // The third opening, after two Save & New presses, is cancelled, so two notes are stored.
    steps.push_back([](TNotesDetailsForm &f) { press(f, "btnCancel"); });
    editing->NewNote();
    EXPECT_EQ(shownSubjects, (QStringList{"", "", ""})) << "each new note starts empty";
    EXPECT_EQ(store.count("NOTES"), 2);
    EXPECT_TRUE(steps.empty());
}

// A save that fails (a full disk, a damaged file) must not lose what was
// typed: the editor comes back with it, and the message says why.
TEST_F(NoteEditingTest, AFailedSaveKeepsTheEditorOpenWithItsContent)
{
    struct Case { const char *damage; const char *repair; bool saveAndNew; const char *reason; };
    // Each case damages the database so that one write fails: a trigger aborts every insert into
    // NOTES, or REPEAT is renamed so that writing the recurrence fails. The repair undoes the
    // damage.
    const Case cases[] = {
        {"CREATE TRIGGER full BEFORE INSERT ON NOTES BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
         "DROP TRIGGER full", false, "database or disk is full"},
        {"ALTER TABLE REPEAT RENAME TO REPEAT_OLD", "ALTER TABLE REPEAT_OLD RENAME TO REPEAT", true,
         "no such table: REPEAT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.damage);
        // For each case, the damage is applied and the collected messages and subjects are
        // cleared.
        ASSERT_TRUE(store.db().exec(c.damage));
        prompt.messages.clear();
        shownSubjects.clear();
        const char *button = c.saveAndNew ? "btnSaveNew" : "btnSave";
        steps.push_back([button](TNotesDetailsForm &f) {
            type(f, "Кириллица typed");
            f.findChild<QPlainTextEdit *>("memoText")->setPlainText("a long body");
            box(f, "ckboxRecurrence")->setChecked(true);
            press(f, button);
        });
        // The second opening must show what was typed, even after Save & New. The repair is made
        // inside this step, so this save succeeds.
        steps.push_back([this, c](TNotesDetailsForm &f) {
            EXPECT_EQ(f.findChild<QPlainTextEdit *>("memoText")->toPlainText(), "a long body");
            EXPECT_TRUE(box(f, "ckboxRecurrence")->isChecked());
            // The disk has room again: the second try is written.
            ASSERT_TRUE(store.db().exec(c.repair));
            press(f, "btnSave");
        });
        editing->NewNote();
        // The first opening was empty, and the second came back with the typed subject.
        EXPECT_EQ(shownSubjects, (QStringList{"", "Кириллица typed"}));
        ASSERT_EQ(prompt.messages.size(), 1);
        EXPECT_TRUE(prompt.messages[0].contains(c.reason)) << qPrintable(prompt.messages[0]);
        // The newest note by ID is the one the retry wrote.
        EXPECT_EQ(value("SELECT Subject FROM NOTES ORDER BY ID DESC").toString(), "Кириллица typed");
        EXPECT_TRUE(steps.empty());
    }

    // An edited note deleted meanwhile: told so, and the text stays in view.
    const int note = store.addNote("Gone", Day + EncodeTime(9, 0), Day + EncodeTime(10, 0), work);
    selection.noteId = note;
    prompt.messages.clear();
    steps.push_back([this, note](TNotesDetailsForm &f) {
        // The row is deleted while its editor is open, so the save finds it gone.
        store.scalar("DELETE FROM NOTES WHERE ID = ?", {note});
        type(f, "Edited");
        press(f, "btnSave");
    });
    steps.push_back([](TNotesDetailsForm &f) {
        EXPECT_EQ(f.findChild<QLineEdit *>("edSubject")->text(), "Edited");
        press(f, "btnCancel");
    });
    editing->Edit();
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains("deleted")) << qPrintable(prompt.messages[0]);
    EXPECT_TRUE(steps.empty());
}

TEST_F(NoteEditingTest, EditingSwitchesRecurrenceAndAlarmOnAndOff)
{
    const int note = store.addNote("Yoga", Day + EncodeTime(18, 0), Day + EncodeTime(19, 0), work);
    selection.noteId = note;
    selection.layerId = work;

    steps.push_back([](TNotesDetailsForm &f) {
        EXPECT_EQ(f.findChild<QLineEdit *>("edSubject")->text(), "Yoga");
        type(f, "Yoga class");
        box(f, "ckboxRecurrence")->setChecked(true);
        f.findChild<QRadioButton *>("rbDaily")->click();
        box(f, "ckboxAlarm")->setChecked(true);
        press(f, "btnSave");
    });
    editing->Edit();
    EXPECT_EQ(value("SELECT Subject FROM NOTES").toString(), "Yoga class");
    ASSERT_EQ(store.count("REPEAT"), 1);
    // Daily is stored as RecType 0, and the note links to its rule through Repeat_ID.
    EXPECT_EQ(value("SELECT RecType FROM REPEAT").toInt(), 0);
    EXPECT_EQ(value("SELECT Repeat_ID FROM NOTES").toInt(), value("SELECT ID FROM REPEAT").toInt());
    EXPECT_EQ(store.count("ALARMS"), 1);

    // Opening it again warns once that the whole series changes.
    QString warning;
    steps.push_back([&warning](TNotesDetailsForm &f) {
        EXPECT_TRUE(box(f, "ckboxRecurrence")->isChecked());
        box(f, "ckboxRecurrence")->setChecked(false);
        box(f, "ckboxAlarm")->setChecked(false);
        auto *label = f.findChild<QLabel *>("labSeriesWarning");
        // The warning is read only when the label exists and is visible.
        warning = label && label->isVisible() ? label->text() : QString();
        press(f, "btnSave");
    });
    editing->Edit();
    // The series warning appears in the editor, not as a prompt message.
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_TRUE(warning.contains("recurring note set on 15.05.24")) << qPrintable(warning);
    EXPECT_EQ(store.count("REPEAT"), 0);
    EXPECT_EQ(store.count("ALARMS"), 0);
    // Turning both off deletes the rule and alarm rows and sets the note's links to 0.
    EXPECT_EQ(value("SELECT Repeat_ID FROM NOTES").toInt(), 0);
    EXPECT_EQ(value("SELECT Alarm_ID FROM NOTES").toInt(), 0);
}

TEST_F(NoteEditingTest, SavingKeepsTheAlarmOfAnImportedNote)
{
    // Imported notes start a millisecond after the minute; their alarm
    // still shows its choice (saved from the editor's start, which has no
    // milliseconds), and an alarm that fits no choice is saved as it was
    // instead of moving to the start.
    struct Case
    {
        const char *name;
        TDateTime alarm;
        int shownChoice;       // -1: no choice shown
        const char *savedAlarm;
    };
    // The start is one millisecond past 10:00.
    const TDateTime start = Day + EncodeTime(10, 0, 0, 1);
    // Trace: an alarm at 09:00 lies one hour before the 10:00 start, shows choice 4 and is saved
    // as 09:00. An alarm on the previous day at 10:00:42 still shows choice 8 and is saved at
    // 10:00:00.000 of that day, measured from the start without its millisecond. Alarms at 09:20
    // and 10:30 match no choice and are saved unchanged.
    const Case cases[] = {
        {"one hour before", Day + EncodeTime(9, 0), 4, "2024-05-15 09:00:00.000"},
        {"a day before, seconds off", Day - 1 + EncodeTime(10, 0, 42), 8, "2024-05-14 10:00:00.000"},
        {"forty minutes before", Day + EncodeTime(9, 20), -1, "2024-05-15 09:20:00.000"},
        {"after the start", Day + EncodeTime(10, 30), -1, "2024-05-15 10:30:00.000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int note = store.addNote("Imported", start, start + EncodeTime(1, 0), work);
        const int alarm = store.addAlarm("Imported", c.alarm, work, note);
        store.linkAlarm(note, alarm);
        selection.noteId = note;
        selection.layerId = work;
        // c is captured by reference; the step runs inside this iteration's Edit, while c is still
        // alive.
        steps.push_back([&c](TNotesDetailsForm &f) {
            EXPECT_TRUE(box(f, "ckboxAlarm")->isChecked());
            EXPECT_EQ(f.findChild<QComboBox *>("cmbAlarmTime")->currentIndex(), c.shownChoice);
            type(f, "Imported, edited");
            press(f, "btnSave");
        });
        editing->Edit();
        EXPECT_EQ(value("SELECT Subject FROM NOTES WHERE ID = ?", {note}).toString(), "Imported, edited");
        EXPECT_EQ(value("SELECT A.StartDateTime FROM ALARMS A JOIN NOTES N ON N.Alarm_ID = A.ID WHERE N.ID = ?",
                        {note})
                      .toString()
                      .toStdString(),
                  c.savedAlarm);
    }
    EXPECT_TRUE(steps.empty());
}

TEST_F(NoteEditingTest, DeleteAsksAndRemovesTheNote)
{
    const int note = store.addNote("Old", Day, Day, work);
    selection.noteId = note;
    // The first delete question is answered No and the second, unscripted, Yes.
    prompt.answer(false);
    steps.push_back([](TNotesDetailsForm &f) { press(f, "btnDelete"); });
    editing->Edit();
    EXPECT_EQ(store.count("NOTES"), 1) << "No keeps the note";
    steps.push_back([](TNotesDetailsForm &f) { press(f, "btnDelete"); });
    editing->Edit();
    EXPECT_EQ(store.count("NOTES"), 0);
    EXPECT_EQ(prompt.questions.size(), 2);
    // Each question is recorded as its two parts joined by |.
    EXPECT_EQ(prompt.questions.value(0), "Deleting note|Are you sure you want to delete this note?");

    // Nothing selected or the row gone: no editor.
    editing->Edit();
    selection.noteId = 0;
    editing->Edit();
    // The deleted note, and then an empty selection, open no editor, so only the two earlier
    // openings are counted.
    EXPECT_TRUE(shownSubjects.size() == 2);
}

TEST_F(NoteEditingTest, StandaloneAlarms)
{
    steps.push_back([](TNotesDetailsForm &f) {
        type(f, "Call back");
        press(f, "btnSave");
    });
    editing->NewAlarm();
    ASSERT_EQ(store.count("ALARMS"), 1);
    EXPECT_EQ(store.count("NOTES"), 0);
    // A standalone alarm is stored with Note_ID 0 and no note row.
    EXPECT_EQ(value("SELECT Note_ID FROM ALARMS").toInt(), 0);
    const int alarm = value("SELECT ID FROM ALARMS").toInt();

    selection.alarmId = alarm;
    steps.push_back([](TNotesDetailsForm &f) {
        EXPECT_EQ(f.findChild<QLineEdit *>("edSubject")->text(), "Call back");
        type(f, "Call back now");
        press(f, "btnSaveNew");
    });
    steps.push_back([](TNotesDetailsForm &f) {
        // Save & New from an edited alarm opens a new alarm, not a new note.
        EXPECT_EQ(f.mode(), TEditorMode::NewAlarm);
        press(f, "btnCancel");
    });
    editing->Edit();
    EXPECT_EQ(value("SELECT Subject FROM ALARMS").toString(), "Call back now");
    EXPECT_TRUE(steps.empty());
}

TEST_F(NoteEditingTest, AnInterruptedEditorComesBack)
{
    const int first = store.addNote("first", Day, Day, work);
    const int second = store.addNote("second", Day, Day, store.primaryId());
    selection.noteId = first;
    selection.layerId = work;
    steps.push_back([this](TNotesDetailsForm &f) {
        type(f, "first, half changed");
        // Suspending leaves the form without a result. The hook is called, and nothing is saved.
        f.SuspendEditor(work);
    });
    editing->Edit();
    EXPECT_EQ(suspensions, 1);
    EXPECT_EQ(value("SELECT Subject FROM NOTES WHERE ID = ?", {first}).toString(), "first");

    // The alarm window opens the editor for its note; when that closes, the
    // interrupted one is shown again with what was typed.
    selection.noteId = second;
    selection.layerId = store.primaryId();
    // First the second note's editor opens and is cancelled; then the suspended editor for the
    // first note returns and is saved.
    steps.push_back([](TNotesDetailsForm &f) { press(f, "btnCancel"); });
    steps.push_back([](TNotesDetailsForm &f) {
        EXPECT_EQ(f.findChild<QLineEdit *>("edSubject")->text(), "first, half changed");
        EXPECT_EQ(f.editedId(), f.editedId());
        press(f, "btnSave");
    });
    editing->Edit();
    // The selection is moved back to the first note and its layer through setCurrentEntry.
    EXPECT_EQ(selection.noteId, first);
    EXPECT_EQ(selection.layerId, work);
    EXPECT_EQ(value("SELECT Subject FROM NOTES WHERE ID = ?", {first}).toString(), "first, half changed");
    EXPECT_EQ(value("SELECT Subject FROM NOTES WHERE ID = ?", {second}).toString(), "second");
    EXPECT_FALSE(form.HasSuspended());
    EXPECT_TRUE(steps.empty());
}

// Opening or deleting an occurrence of a weekly note asks how far the
// change reaches, by keys alone: Esc cancels and nothing changes; Return
// takes "Only this occurrence" (focused first); Tab moves on to "This and
// all following".
TEST_F(NoteEditingTest, AnOccurrenceAsksHowFarByKeys)
{
    const TDateTime start = Day + 18.0 / 24; // Wednesday 15 May 2024
    // 18/24 of a day is 18:00, and 1/24 of a day is one hour.
    const int weekly = store.addNote("Choir", start, start + 1.0 / 24, store.primaryId());
    store.addRule(weekly, true, Recurrence::Weekly, 0, 1, Recurrence::WednesdayBit, 0, Recurrence::NoEnd, start,
                  start + 1.0 / 24);
    // All NOTES rows are joined into one text, so a change to any row shows up as a difference.
    const QString rowsBefore = value("SELECT group_concat(ID || Subject || StartDateTime) FROM NOTES").toString();
    std::deque<std::function<void(TSeriesScopeForm &)>> keys;
    QStringList asked;
    editing->setScopeRunner([&](TSeriesScopeForm &q) {
        // Before answering, the runner checks that the first button has the focus and that the
        // second carries its accessible name.
        q.setResult(-1);
        q.show();
        asked << q.windowTitle() + ": " + q.findChild<QLabel *>("labQuestion")->text();
        EXPECT_EQ(q.focusWidget(), q.findChild<QPushButton *>("btnOnlyThis"));
        EXPECT_EQ(q.findChild<QPushButton *>("btnFollowing")->accessibleName(), "This and all following");
        if (keys.empty()) {
            ADD_FAILURE() << "asked once more than expected";
            q.reject();
        } else {
            keys.front()(q);
            keys.pop_front();
        }
        q.hide();
        return q.result();
    });
    selection.noteId = weekly;
    selection.selectedDate = Day + 14; // the third Wednesday

    // Escape on the dialog, and next on its focused button, both cancel: no editor opens, and
    // DeleteSelected returns false.
    keys.push_back([](TSeriesScopeForm &q) { QTest::keyClick(&q, Qt::Key_Escape); });
    editing->Edit(); // no editor step: it must not open
    keys.push_back([](TSeriesScopeForm &q) { QTest::keyClick(q.focusWidget(), Qt::Key_Escape); });
    EXPECT_FALSE(editing->DeleteSelected());
    EXPECT_EQ(value("SELECT group_concat(ID || Subject || StartDateTime) FROM NOTES").toString(), rowsBefore);
    EXPECT_EQ(value("SELECT count(*) FROM REPEAT_EXCEPTIONS").toInt(), 0);
    ASSERT_EQ(asked.size(), 2);
    // The question names the selected occurrence, two weeks after Day, in the form's short date
    // text.
    EXPECT_EQ(asked[0], "Open Recurring Note: \"Choir\" recurs. Which occurrences do you want to change, starting "
                        "with the one on "
                            + form.ShortDateText(Day + 14) + "?");
    EXPECT_TRUE(asked[1].startsWith("Delete Recurring Note: ")) << qPrintable(asked[1]);

    // Only this occurrence: the editor shows its day; saved, it is a note of
    // its own and the day leaves the series.
    keys.push_back([](TSeriesScopeForm &q) { QTest::keyClick(q.focusWidget(), Qt::Key_Return); });
    steps.push_back([](TNotesDetailsForm &f) {
        EXPECT_EQ(f.findChild<QDateEdit *>("pickStartDate")->date(), QDate(2024, 5, 29));
        EXPECT_FALSE(box(f, "ckboxRecurrence")->isChecked());
        type(f, "Choir, other room");
        press(f, "btnSave");
    });
    editing->Edit();
    // The occurrence saved on its own is recorded as an exception pointing to its new note.
    EXPECT_EQ(value("SELECT count(*) FROM REPEAT_EXCEPTIONS WHERE Note_ID > 0").toInt(), 1);
    EXPECT_EQ(value("SELECT date(StartDateTime) FROM NOTES WHERE Subject = 'Choir, other room'").toString(),
              "2024-05-29");
    EXPECT_EQ(calendar.UndoText(), "Undo Occurrence Change");
    // Undo brings the NOTES rows back to what they were.
    ASSERT_TRUE(calendar.UndoOccurrence().ok);
    EXPECT_EQ(value("SELECT group_concat(ID || Subject || StartDateTime) FROM NOTES").toString(), rowsBefore);

    // Tab, then Space: this and all following, deleted from that day on.
    keys.push_back([](TSeriesScopeForm &q) {
        QTest::keyClick(q.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(q.focusWidget(), q.findChild<QPushButton *>("btnFollowing"));
        QTest::keyClick(q.focusWidget(), Qt::Key_Space);
    });
    EXPECT_TRUE(editing->DeleteSelected());
    // Deleting from an occurrence onward ends the rule by date on that occurrence's day.
    EXPECT_EQ(value("SELECT EndOccurences FROM REPEAT WHERE Note_ID = ?", {weekly}).toInt(), Recurrence::EndByDate);
    EXPECT_EQ(value("SELECT date(EndDateTime) FROM REPEAT WHERE Note_ID = ?", {weekly}).toString(), "2024-05-29");
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(steps.empty());
}

} // namespace
