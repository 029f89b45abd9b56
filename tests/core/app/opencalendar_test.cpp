/*
 * Checks TOpenCalendar, which opens the data file in a directory, loads its layers, tasks, notes
 * and calendar data list, and reports every write as one TCalendarChange through its changed
 * signal. The fixture supplies a temporary directory, a fixed clock and a scripted prompt, and
 * record() collects the announced changes so tests can count them and read the ids under notes,
 * alarms, tasks and layers. Tests check that each note command commits once or rolls back
 * completely, that views reread the file after a failed commit, that batches written elsewhere
 * show only once announced, and that read-only mirrored tasks survive task commands.
 */
#include "core/app/opencalendar.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"
#include "core/store/layersdialogstate.h"
#include "core/store/tasklist.h"
#include "support/scriptedprompt.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Every note made by note() starts and ends on this date, and most day lists are read for it.
const TDateTime Day = EncodeDate(2010, 3, 1);

class OpenCalendarTest : public ::testing::Test
{
protected:
    TNoteEditorContent note(const QString &subject)
    {
        // New-note defaults for Day with only the subject set, so tests change just the fields
        // they exercise.
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, Day, Day, {});
        c.subject = subject;
        return c;
    }

    QStringList subjects(TDateTime day)
    {
        QStringList out;
        // Lines are taken in the data list's own order, which the multi-subject checks compare
        // against.
        for (const auto &line : calendar.calendarData()->FillDayList(day).lines)
            out << line.text;
        return out;
    }

    // Records every change the calendar announces.
    void record()
    {
        // Tests call record() after their setup writes, so only the changes made by the commands
        // under test are counted.
        QObject::connect(&calendar, &TOpenCalendar::changed,
                         [this](const TCalendarChange &c) { announced.push_back(c); });
    }

    TempEnv env;
    // Any confirmation not scripted with answer() is answered yes, so deletes go ahead unless a
    // test says No first.
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    FixedClock clock{EncodeDateTime(2010, 3, 1, 12, 0)};
    // Declared after clock and prompt, so both are constructed before the calendar and destroyed
    // after it.
    TOpenCalendar calendar{clock, prompt};
    std::vector<TCalendarChange> announced;
};

QList<int> ids(std::initializer_list<int> list)
{
    return QList<int>(list);
}

} // namespace

TEST_F(OpenCalendarTest, OpensLoadsAndCloses)
{
    EXPECT_FALSE(calendar.IsOpen());
    EXPECT_EQ(calendar.layers(), nullptr);
    const TResult opened = calendar.Open(env.path(), QString());
    ASSERT_TRUE(opened) << qPrintable(opened.error());
    ASSERT_NE(calendar.layers(), nullptr);
    EXPECT_EQ(calendar.layers()->items().size(), 1u); // "Primary", made with the file
    ASSERT_NE(calendar.tasks(), nullptr);
    EXPECT_EQ(calendar.tasks()->count(), 0);

    calendar.Close();
    EXPECT_FALSE(calendar.IsOpen());
    EXPECT_FALSE(calendar.database().IsOpen());
    EXPECT_EQ(calendar.notes(), nullptr);
    // With no file open, a save reports failure instead of writing.
    EXPECT_FALSE(calendar.SaveNewNote(note("closed")).ok);
}

TEST_F(OpenCalendarTest, AFileThatIsNoDatabaseIsReported)
{
    // A file of 4096 'x' bytes under the data file's name exists but is not a SQLite database.
    QFile bad(QDir(env.path()).filePath("data.zdb"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    const TResult opened = calendar.Open(env.path(), QString());
    EXPECT_FALSE(opened);
    EXPECT_TRUE(opened.error().startsWith("The data file ")) << qPrintable(opened.error());
    EXPECT_FALSE(calendar.IsOpen());
    EXPECT_TRUE(prompt.messages.isEmpty()); // reported to the caller, not shown
}

// Every note command leaves the data list as the file is, and says so once.
TEST_F(OpenCalendarTest, NoteCommandsKeepTheDataListInStep)
{
    ASSERT_TRUE(calendar.Open(env.path(), QString()));
    record();

    TNoteEditorContent c = note("Dentist");
    const int id = calendar.SaveNewNote(c).id;
    ASSERT_GT(id, 0);
    EXPECT_EQ(subjects(Day), QStringList{"Dentist"});
    ASSERT_EQ(announced.size(), 1u);
    // A save is announced once, with the new id under notes.added only.
    EXPECT_EQ(announced[0].notes.added, ids({id}));
    EXPECT_TRUE(announced[0].notes.changed.isEmpty());

    c.subject = "Dentist, weekly";
    c.alarmOn = true;
    c.recurrenceOn = true;
    c.recurrence.kind = Recurrence::Weekly;
    // Day is a Monday, so a weekly Monday rule puts the note on Day + 7 as well.
    c.recurrence.weekdayMask = Recurrence::MondayBit;
    ASSERT_TRUE(calendar.SaveEditedNote(id, c).ok);
    EXPECT_EQ(subjects(Day + 7), QStringList{"Dentist, weekly"});
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1].notes.changed, ids({id}));
    EXPECT_TRUE(announced[1].notes.added.isEmpty() && announced[1].notes.removed.isEmpty());
    const TLBoxNoteData *entry = calendar.calendarData()->FindEntryById(id, EntryKind::Note);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->hasAlarm());

    // Deleting the note's alarm: the note stays, without its alarm mark.
    SqliteStatement q = calendar.database().connection().prepare("SELECT Alarm_ID FROM NOTES WHERE ID = ?");
    q.bind(1, id);
    ASSERT_EQ(q.step(), SqliteStatement::Step::Row);
    const int alarmId = q.columnInt(0);
    // Reset so the statement no longer holds its read when the delete runs on the same connection.
    q.reset();
    const TNoteWrite removed = calendar.DeleteAlarm(alarmId);
    EXPECT_TRUE(removed.ok);
    EXPECT_EQ(removed.stale.size(), 1u);
    EXPECT_EQ(removed.reread.size(), 1u);
    entry = calendar.calendarData()->FindEntryById(id, EntryKind::Note);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->hasAlarm());
    ASSERT_EQ(announced.size(), 3u);
    EXPECT_EQ(announced[2].notes.changed, ids({id})) << "a note's alarm is part of the note";
    EXPECT_TRUE(announced[2].alarms.isEmpty());

    ASSERT_TRUE(calendar.DeleteNote(id).ok);
    EXPECT_TRUE(subjects(Day).isEmpty());
    ASSERT_EQ(announced.size(), 4u);
    EXPECT_EQ(announced[3].notes.removed, ids({id}));
    EXPECT_TRUE(announced[3].notes.added.isEmpty() && announced[3].notes.changed.isEmpty());
    EXPECT_TRUE(announced[3].tasks.isEmpty() && announced[3].layers.isEmpty());

    // The user says No: nothing is written and nothing announced.
    const int kept = calendar.SaveNewNote(note("Kept")).id;
    // Scripts the next confirmation as No; the delete fails, the day list keeps Kept, and the
    // count stays at five: four earlier announcements plus Kept's save.
    prompt.answer(false);
    EXPECT_FALSE(calendar.DeleteNote(kept).ok);
    EXPECT_EQ(subjects(Day), QStringList{"Kept"});
    EXPECT_EQ(announced.size(), 5u);

    // An alarm without a note is counted as an alarm.
    const int alarm = calendar.SaveNewAlarm(TNoteEditorContent::DefaultsFor(TEditorMode::NewAlarm, Day, Day, {})).id;
    ASSERT_GT(alarm, 0);
    ASSERT_EQ(announced.size(), 6u);
    EXPECT_EQ(announced[5].alarms.added, ids({alarm}));
    EXPECT_TRUE(announced[5].notes.isEmpty());
}

TEST_F(OpenCalendarTest, ReloadingLayersFollowsTheirVisibility)
{
    ASSERT_TRUE(calendar.Open(env.path(), QString()));
    const int work = calendar.layers()->AddLayer("Work");
    TNoteEditorContent c = note("Report");
    c.layerName = "Work";
    // The layer list is reloaded after AddLayer and before the save that names the new layer.
    calendar.layers()->LoadLayerList();
    ASSERT_GT(calendar.SaveNewNote(c).id, 0);
    record();

    calendar.layers()->SetLayerVisible(work, false);
    // Hiding the layer and reloading drops its note from the day list and announces the layer id
    // in layersRewritten.
    calendar.ReloadLayers();
    EXPECT_TRUE(subjects(Day).isEmpty());
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_TRUE(announced[0].layersRewritten.contains(work));
}

// A save of a counted rule writes the rows and the rule's end as the data
// list works it out in one commit: the user waits for one flush of the disk.
// A store command that fails half way leaves nothing behind.
TEST_F(OpenCalendarTest, ANoteCommandIsOneCommitOrNothing)
{
    ASSERT_TRUE(calendar.Open(env.path(), QString()));
    SqliteDatabase &db = calendar.database().connection();
    int commits = 0;
    // The hook counts every commit on the calendar's connection; returning 0 lets each commit go
    // through.
    sqlite3_commit_hook(
        db.handle(),
        [](void *count) {
            ++*static_cast<int *>(count);
            return 0;
        },
        &commits);

    TNoteEditorContent c = note("Three runs");
    c.recurrenceOn = true;
    c.recurrence.kind = Recurrence::Daily;
    c.recurrence.endMode = TRecurrenceControls::EndAfter;
    // Daily from Day ending after three runs gives Day, Day + 1 and Day + 2, so the stored end is
    // Day + 2.
    c.recurrence.endAfterText = "3";
    const TNoteWrite saved = calendar.SaveNewNote(c);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(commits, 1);
    SqliteStatement end = db.prepare("SELECT R.EndDateTime FROM REPEAT R JOIN NOTES N ON N.Repeat_ID = R.ID WHERE N.ID = ?");
    end.bind(1, saved.id);
    ASSERT_EQ(end.step(), SqliteStatement::Step::Row);
    EXPECT_EQ(DateOf(StoredTextToDateTime(end.columnText(0))), Day + 2); // the third day, written back
    end.reset();
    // No transaction is left open after the save.
    EXPECT_FALSE(db.inTransaction());

    commits = 0;
    c.subject = "Four runs";
    // Four runs reach Day + 3, shown on that day after the edit.
    c.recurrence.endAfterText = "4";
    ASSERT_TRUE(calendar.SaveEditedNote(saved.id, c).ok);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(subjects(Day + 3), QStringList{"Four runs"});

    // The rule row cannot be written: the note row written before it goes too.
    ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON REPEAT BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    commits = 0;
    prompt.messages.clear();
    // A note without a rule writes no REPEAT row and is saved.
    ASSERT_TRUE(calendar.SaveNewNote(note("Half")).ok); // no rule: nothing refused
    // The copy keeps c's counted rule, so its REPEAT insert is refused after the NOTES row; the
    // zero count shows that row rolled back too.
    TNoteEditorContent half = c;
    half.subject = "Half written";
    const TNoteWrite refused = calendar.SaveNewNote(half);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.startsWith("The note could not be saved.")) << qPrintable(refused.message);
    EXPECT_TRUE(prompt.messages.isEmpty()); // the window shows it
    SqliteStatement count = db.prepare("SELECT count(*) FROM NOTES WHERE Subject = 'Half written'");
    ASSERT_EQ(count.step(), SqliteStatement::Step::Row);
    EXPECT_EQ(count.columnInt(0), 0);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(subjects(Day), (QStringList{"Four runs", "Half"}));
    // The hook is removed before commits, the local it writes to, goes out of scope.
    sqlite3_commit_hook(db.handle(), nullptr, nullptr);
}

// Each task command is one announced change naming the tasks it wrote; tasks
// of a read-only layer are never among them.
TEST_F(OpenCalendarTest, TaskCommandsAnnounceTheTasksTheyWrote)
{
    ASSERT_TRUE(calendar.Open(env.path(), QString()));
    const int mirror = calendar.layers()->AddLayer(TLayerList::OutlookName(), 1);
    calendar.ReloadLayers();
    // After ReloadLayers the layer named by OutlookName() reports itself as a read-only mirror fed
    // by sources and not synced, while Primary has the default capabilities.
    EXPECT_TRUE(calendar.Capabilities(mirror).readOnlyMirror);
    EXPECT_TRUE(calendar.Capabilities(mirror).fedBySources);
    EXPECT_FALSE(calendar.Capabilities(mirror).synced);
    EXPECT_EQ(calendar.Capabilities(calendar.layers()->LayerIdByName("Primary")), TLayerCapabilities{});
    TaskList &tasks = *calendar.tasks();
    record();

    const int a = calendar.AddTask("A", QString());
    const int b = calendar.AddTask("B", QString());
    ASSERT_GT(a, 0);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].tasks.added, ids({a}));
    EXPECT_EQ(announced[1].tasks.added, ids({b}));
    // A blank subject yields id 0 and no announcement.
    EXPECT_EQ(calendar.AddTask("   ", QString()), 0);
    EXPECT_EQ(announced.size(), 2u) << "nothing written, nothing announced";

    // A mirrored task, written the way a pass writes it.
    SqliteStatement insert = calendar.database().connection().prepare(
        "INSERT INTO TASKS (GUID, Subject, Layer_ID, Done, No) VALUES ('{X}', 'Mirrored', ?, 'False', 9) RETURNING ID");
    insert.bind(1, mirror);
    const int mirrored = int(insert.execReturningId());
    insert.reset();
    TCalendarChange pass;
    pass.tasks.added = {mirrored};
    calendar.Announce(pass);
    ASSERT_EQ(tasks.count(), 3);
    ASSERT_EQ(announced.size(), 3u);

    // Rows shift as tasks move or go, so each command looks up the row of an id only when it runs;
    // -1 means absent.
    const auto rowOf = [&](int id) {
        for (int row = 0; row < tasks.count(); ++row)
            if (tasks.items()[size_t(row)].id == id)
                return row;
        return -1;
    };
    struct Step
    {
        const char *what;
        std::function<void()> command;
        // Pointer to member choosing which id list of the announced task change, added, changed or
        // removed, the step checks.
        QList<int> TCalendarChange::Ids::*slot;
        QList<int> expected;
    };
    const std::vector<Step> steps = {
        {"edit", [&] { calendar.ApplyTaskEdit(a, "A, edited", 0); }, &TCalendarChange::Ids::changed, ids({a})},
        {"done",
         [&] {
             // The mirrored task is selected too, but only a is announced as changed.
             tasks.setSelection({rowOf(a), rowOf(mirrored)});
             calendar.SetTaskAsDone();
         },
         &TCalendarChange::Ids::changed, ids({a})},
        {"move",
         [&] {
             tasks.setSelection({rowOf(b)});
             calendar.MoveTask(TOpenCalendar::TaskMove::Top);
         },
         &TCalendarChange::Ids::changed, ids({b, mirrored})}, // sort keys 0 and 2; A keeps 1
        {"delete",
         [&] {
             // Both are selected; only b is removed, the mirrored task is kept.
             tasks.setSelection({rowOf(b), rowOf(mirrored)});
             calendar.DeleteTask();
         },
         &TCalendarChange::Ids::removed, ids({b})},
        {"delete all", [&] { calendar.DeleteAllTasks(); }, &TCalendarChange::Ids::removed, ids({a})},
    };
    for (const Step &step : steps) {
        const size_t before = announced.size();
        step.command();
        ASSERT_EQ(announced.size(), before + 1) << step.what;
        QList<int> got = announced.back().tasks.*step.slot;
        // Both lists are sorted, so only which ids are named is compared, not their order.
        std::sort(got.begin(), got.end());
        QList<int> expected = step.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << step.what;
        // A task command names nothing under notes or layers.
        EXPECT_TRUE(announced.back().notes.isEmpty() && announced.back().layers.isEmpty()) << step.what;
    }
    ASSERT_EQ(tasks.count(), 1);
    EXPECT_EQ(tasks.items()[0].id, mirrored) << "the mirrored task stays";
}

// What the layers dialog wrote is one change: added, renamed or re-checked,
// removed, cleared.
TEST_F(OpenCalendarTest, ALayersDialogOpeningIsOneChange)
{
    ASSERT_TRUE(calendar.Open(env.path(), QString()));
    TLayerList &layers = *calendar.layers();
    const int old = layers.AddLayer("Old");
    const int full = layers.AddLayer("Full");
    TNoteEditorContent c = note("In Full");
    c.layerName = "Full";
    calendar.ReloadLayers();
    ASSERT_GT(calendar.SaveNewNote(c).id, 0);
    record();

    // The dialog works on the calendar's own layer list; what ApplyOk returns is handed to
    // LayersEdited, which makes one announcement of it.
    TLayersDialogState dialog(layers, prompt);
    dialog.Show();
    // dialog.AddLayer returns an index into layers.items(), from which the new layer's id is read.
    const int added = layers.items()[size_t(dialog.AddLayer("New"))].id;
    dialog.RenameLayer(layers.indexOfId(full), "Fuller");
    ASSERT_TRUE(dialog.ClearLayerData(layers.indexOfId(full)));
    ASSERT_TRUE(dialog.RemoveLayer(layers.indexOfId(old)));
    ASSERT_TRUE(dialog.CanClose());
    calendar.LayersEdited(dialog.ApplyOk());

    ASSERT_EQ(announced.size(), 1u);
    const TCalendarChange &change = announced[0];
    EXPECT_EQ(change.layers.added, ids({added}));
    EXPECT_EQ(change.layers.removed, ids({old}));
    EXPECT_TRUE(change.layers.changed.contains(full));
    // Only the cleared layer counts as rewritten, not the renamed-only, added or removed ones.
    EXPECT_EQ(change.layersRewritten, ids({full}));
    EXPECT_TRUE(subjects(Day).isEmpty()) << "the cleared layer's note left the day lists";
    // The removed layer's name no longer resolves and gives id 0.
    EXPECT_EQ(layers.LayerIdByName("Old"), 0);
}

// A batch written on another connection is announced once, as given, and
// the loaded entries and tasks follow it.
TEST_F(OpenCalendarTest, AnAnnouncedBatchIsOneChange)
{
    ASSERT_TRUE(calendar.Open(env.path(), QString()));
    record();
    SqliteDatabase other;
    // A second connection to the same file, so the calendar sees none of these writes until they
    // are announced.
    ASSERT_TRUE(other.open(QDir(env.path()).filePath("data.zdb"), SqliteDatabase::Mode::ReadWrite));
    TCalendarChange batch;
    {
        SqliteTransaction tx(other);
        SqliteStatement q =
            other.prepare("INSERT INTO NOTES (GUID, Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, "
                          "StartDateTime, EndDateTime) "
                          "VALUES ('{G}', ?, '', (SELECT ID FROM LAYERS WHERE Name = 'Primary'), 0, 0, 'False', "
                          "'2010-03-01 10:00:00.000', '2010-03-01 11:00:00.000') RETURNING ID");
        for (const char *subject : {"Imported 1", "Imported 2", "Imported 3"}) {
            q.bind(1, QString::fromLatin1(subject));
            // Each inserted id is collected, so the batch names exactly the three rows the
            // transaction commits.
            batch.notes.added.append(int(q.execReturningId()));
            q.reset();
        }
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_TRUE(subjects(Day).isEmpty()) << "not read before it is announced";
    calendar.Announce(batch);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].notes.added, batch.notes.added);
    EXPECT_EQ(subjects(Day), (QStringList{"Imported 1", "Imported 2", "Imported 3"}));

    // A change with no ids is not passed on to listeners.
    calendar.Announce(TCalendarChange{});
    EXPECT_EQ(announced.size(), 1u) << "an empty batch is no change";
}

// A save whose commit fails is rolled back; the change announced then makes
// every view read the file again, so none shows the lost note.
TEST_F(OpenCalendarTest, AFailedCommitBringsTheViewsBackToTheFile)
{
    ASSERT_TRUE(calendar.Open(env.path(), QString()));
    ASSERT_GT(calendar.SaveNewNote(note("Stored")).id, 0);
    record();
    SqliteDatabase &db = calendar.database().connection();
    sqlite3_commit_hook(
        db.handle(), [](void *) { return 1; }, nullptr); // every commit fails
    prompt.messages.clear();
    const TNoteWrite lost = calendar.SaveNewNote(note("Lost"));
    // Removed right after the failing save so later statements in the test commit normally.
    sqlite3_commit_hook(db.handle(), nullptr, nullptr);

    EXPECT_FALSE(lost.ok);
    EXPECT_TRUE(prompt.messages.isEmpty()); // the window shows it
    EXPECT_TRUE(lost.message.startsWith(QStringLiteral("The note could not be saved.")));
    // The rolled-back note is gone from the day list and the earlier note is still shown.
    EXPECT_EQ(subjects(Day), QStringList{"Stored"});
    ASSERT_EQ(announced.size(), 1u);
    const int primary = calendar.layers()->LayerIdByName("Primary");
    // The announcement marks Primary, the layer the lost note was saved to, as rewritten so every
    // view reads it from the file again.
    EXPECT_TRUE(announced[0].layersRewritten.contains(primary));
    SqliteStatement count = db.prepare("SELECT count(*) FROM NOTES WHERE Subject = 'Lost'");
    ASSERT_EQ(count.step(), SqliteStatement::Step::Row);
    EXPECT_EQ(count.columnInt(0), 0);
}
