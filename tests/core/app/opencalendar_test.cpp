#include "core/app/opencalendar.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "support/scriptedprompt.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

const TDateTime Day = EncodeDate(2010, 3, 1);

class OpenCalendarTest : public ::testing::Test
{
protected:
    TNoteEditorContent note(const QString &subject)
    {
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, Day, Day, {});
        c.subject = subject;
        return c;
    }

    QStringList subjects(TDateTime day)
    {
        QStringList out;
        for (const auto &line : calendar.calendarData()->FillDayList(day).lines)
            out << line.text;
        return out;
    }

    TempEnv env;
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    FixedClock clock{EncodeDateTime(2010, 3, 1, 12, 0)};
    TOpenCalendar calendar{clock, prompt};
};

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
    EXPECT_FALSE(calendar.SaveNewNote(note("closed")).ok);
}

TEST_F(OpenCalendarTest, AFileThatIsNoDatabaseIsReported)
{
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
    QSignalSpy changed(&calendar, &TOpenCalendar::notesChanged);

    TNoteEditorContent c = note("Dentist");
    const int id = calendar.SaveNewNote(c).id;
    ASSERT_GT(id, 0);
    EXPECT_EQ(subjects(Day), QStringList{"Dentist"});

    c.subject = "Dentist, weekly";
    c.alarmOn = true;
    c.recurrenceOn = true;
    c.recurrence.kind = Recurrence::Weekly;
    c.recurrence.weekdayMask = Recurrence::MondayBit;
    ASSERT_TRUE(calendar.SaveEditedNote(id, c).ok);
    EXPECT_EQ(subjects(Day + 7), QStringList{"Dentist, weekly"});
    const TLBoxNoteData *entry = calendar.calendarData()->FindEntryById(id, EntryKind::Note);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->hasAlarm());

    // Deleting the note's alarm: the note stays, without its alarm mark.
    SqliteStatement q = calendar.database().connection().prepare("SELECT Alarm_ID FROM NOTES WHERE ID = ?");
    q.bind(1, id);
    ASSERT_EQ(q.step(), SqliteStatement::Step::Row);
    const int alarmId = q.columnInt(0);
    q.reset();
    const TNoteWrite removed = calendar.DeleteAlarm(alarmId);
    EXPECT_TRUE(removed.ok);
    EXPECT_EQ(removed.stale.size(), 1u);
    EXPECT_EQ(removed.reread.size(), 1u);
    entry = calendar.calendarData()->FindEntryById(id, EntryKind::Note);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->hasAlarm());

    ASSERT_TRUE(calendar.DeleteNote(id).ok);
    EXPECT_TRUE(subjects(Day).isEmpty());
    EXPECT_EQ(changed.count(), 4);

    // The user says No: nothing is written and nothing announced.
    const int kept = calendar.SaveNewNote(note("Kept")).id;
    prompt.answer(false);
    EXPECT_FALSE(calendar.DeleteNote(kept).ok);
    EXPECT_EQ(subjects(Day), QStringList{"Kept"});
    EXPECT_EQ(changed.count(), 5);
}

TEST_F(OpenCalendarTest, ReloadingLayersFollowsTheirVisibility)
{
    ASSERT_TRUE(calendar.Open(env.path(), QString()));
    const int work = calendar.layers()->AddLayer("Work");
    TNoteEditorContent c = note("Report");
    c.layerName = "Work";
    calendar.layers()->LoadLayerList();
    ASSERT_GT(calendar.SaveNewNote(c).id, 0);
    QSignalSpy reloaded(&calendar, &TOpenCalendar::layersChanged);

    calendar.layers()->SetLayerVisible(work, false);
    calendar.ReloadLayers();
    EXPECT_TRUE(subjects(Day).isEmpty());
    EXPECT_EQ(reloaded.count(), 1);
}

// A save of a counted rule writes the rows and the rule's end as the data
// list works it out in one commit: the user waits for one flush of the disk.
// A store command that fails half way leaves nothing behind.
TEST_F(OpenCalendarTest, ANoteCommandIsOneCommitOrNothing)
{
    ASSERT_TRUE(calendar.Open(env.path(), QString()));
    SqliteDatabase &db = calendar.database().connection();
    int commits = 0;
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
    c.recurrence.endAfterText = "3";
    const TNoteWrite saved = calendar.SaveNewNote(c);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(commits, 1);
    SqliteStatement end = db.prepare("SELECT R.EndDateTime FROM REPEAT R JOIN NOTES N ON N.Repeat_ID = R.ID WHERE N.ID = ?");
    end.bind(1, saved.id);
    ASSERT_EQ(end.step(), SqliteStatement::Step::Row);
    EXPECT_EQ(DateOf(StoredTextToDateTime(end.columnText(0))), Day + 2); // the third day, written back
    end.reset();
    EXPECT_FALSE(db.inTransaction());

    commits = 0;
    c.subject = "Four runs";
    c.recurrence.endAfterText = "4";
    ASSERT_TRUE(calendar.SaveEditedNote(saved.id, c).ok);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(subjects(Day + 3), QStringList{"Four runs"});

    // The rule row cannot be written: the note row written before it goes too.
    ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON REPEAT BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    commits = 0;
    prompt.messages.clear();
    ASSERT_TRUE(calendar.SaveNewNote(note("Half")).ok); // no rule: nothing refused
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
    sqlite3_commit_hook(db.handle(), nullptr, nullptr);
}
