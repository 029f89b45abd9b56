/*
 * Tests NoteStore, the editor content it saves and loads, the deletion questions and TCurrentEntry
 * over a StoreTestDb with a fixed clock. SteppedNotes wraps the store so every write it returns is
 * also handed to the calendar data list, which keeps FillDayList answers in step with the table.
 * Tests save TNoteEditorContent built from the editor's defaults, then read rows back with SQL and
 * days back through the calendar. ScriptedPrompt answers the delete questions, and some tests
 * plant triggers so a write fails partway.
 */
#include "core/recurrence/calendardatalist.h"
#include "core/store/repeatrule.h"
#include "core/store/currententry.h"
#include "core/store/deletionconfirm.h"
#include "core/store/layerlist.h"
#include "core/store/notestore.h"
#include "support/dates.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"

#include <gtest/gtest.h>

using namespace Recurrence;

namespace {

// The store with the calendar data list kept in step from what it reports,
// as the open calendar keeps it; counts the changes that refill day lists.
struct SteppedNotes
{
    NoteStore store;
    TCalendarDataList &calendar;
    int refreshes = 0;

    // Returns the write unchanged after the calendar has applied it, so failed writes pass through
    // too; only writes whose changesCopies is set add to refreshes.
    TNoteWrite apply(TNoteWrite write)
    {
        calendar.ApplyNoteWrite(write);
        if (write.changesCopies())
            ++refreshes;
        return write;
    }
    // Each wrapper routes the store's result through apply and returns just the id or the ok flag.
    int SaveNewNote(const TNoteEditorContent &c) { return apply(store.SaveNewNote(c)).id; }
    int SaveNewAlarm(const TNoteEditorContent &c) { return apply(store.SaveNewAlarm(c)).id; }
    bool SaveEditedNote(int id, const TNoteEditorContent &c) { return apply(store.SaveEditedNote(id, c)).ok; }
    bool SaveEditedAlarm(int id, const TNoteEditorContent &c) { return apply(store.SaveEditedAlarm(id, c)).ok; }
    bool DeleteNote(int id) { return apply(store.DeleteNote(id)).ok; }
    bool DeleteAlarm(int id) { return apply(store.DeleteAlarm(id)).ok; }
    bool LoadNote(int id, TNoteEditorContent &c) const { return store.LoadNote(id, c); }
    bool LoadAlarm(int id, TNoteEditorContent &c) const { return store.LoadAlarm(id, c); }
};

class NoteStoreTest : public ::testing::Test
{
protected:
    // Loads the layers so lookups by layer name work from a test's first line; tests that add
    // layers call LoadLayerList again.
    NoteStoreTest() { layers.LoadLayerList(); }

    // A timed note with the editor's defaults.
    TNoteEditorContent note(const QString &subject, TDateTime start, TDateTime end)
    {
        // The defaults are all-day, so allDay is cleared once the times are set.
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, start, D(2010, 1, 1),
                                                               "/opt/selvane/DefaultAlarm.wav");
        c.subject = subject;
        c.start = start;
        c.end = end;
        c.allDay = false;
        return c;
    }

    QVariant column(const QString &table, const QString &col, int id)
    {
        // Table and column names are spliced in from test literals; only the id is bound.
        return store.scalar(QString("SELECT %1 FROM %2 WHERE ID = ?").arg(col, table), {id});
    }

    QStringList subjects(TDateTime day)
    {
        QStringList out;
        for (const auto &line : calendar.FillDayList(day).lines)
            out << line.text;
        return out;
    }

    StoreTestDb store;
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    FixedClock clock{D(2010, 6, 1, 12)};
    TLayerList layers{store.db()};
    TCalendarDataList calendar{store.db(), layers, clock};
    SteppedNotes notes{{store.db(), layers, prompt}, calendar};
    // notes is built from the same database, layers and prompt, so it must stay declared after
    // them.
    int &refreshes = notes.refreshes;
};

} // namespace

TEST_F(NoteStoreTest, NewNoteWithAlarmAndRule)
{
    const int work = store.addLayer("Work");
    layers.LoadLayerList();
    TNoteEditorContent c = note("Dentist", D(2010, 3, 1, 10), D(2010, 3, 1, 11));
    c.text = "bring the card";
    // The lowercase 'work' still resolves to the Work layer.
    c.layerName = "work";
    c.alarmOn = true;
    c.alarmChoice = 2; // 15 minutes
    c.snoozeValue = 10;
    c.snoozeType = 1;
    c.recurrenceOn = true;
    c.recurrence.kind = Recurrence::Weekly;
    c.recurrence.weekdayMask = MondayBit;
    c.recurrence.endMode = TRecurrenceControls::EndAfter;
    c.recurrence.endAfterText = "2";
    const int id = notes.SaveNewNote(c);
    ASSERT_GT(id, 0);
    // One refresh: the new note changes the copies the calendar shows.
    EXPECT_EQ(refreshes, 1);

    const int alarm = column("NOTES", "Alarm_ID", id).toInt();
    const int rule = column("NOTES", "Repeat_ID", id).toInt();
    ASSERT_GT(alarm, 0);
    ASSERT_GT(rule, 0);
    EXPECT_EQ(column("NOTES", "Subject", id).toString(), "Dentist");
    EXPECT_EQ(column("NOTES", "Text", id).toString(), "bring the card");
    EXPECT_EQ(column("NOTES", "Layer_ID", id).toInt(), work);
    EXPECT_EQ(column("NOTES", "AllDay", id).toString(), "False");
    EXPECT_EQ(column("NOTES", "StartDateTime", id).toString(), "2010-03-01 10:00:00.000");
    // 38 characters is the braced GUID form, and the alarm row shares the note's GUID.
    EXPECT_EQ(column("NOTES", "GUID", id).toString().size(), 38);
    EXPECT_EQ(column("ALARMS", "GUID", alarm), column("NOTES", "GUID", id));
    EXPECT_EQ(column("ALARMS", "Note_ID", alarm).toInt(), id);
    EXPECT_EQ(column("ALARMS", "Repeat_ID", alarm).toInt(), rule);
    EXPECT_EQ(column("ALARMS", "Layer_ID", alarm).toInt(), work);
    // 09:45 is 10:00 less the 15-minute choice.
    EXPECT_EQ(column("ALARMS", "StartDateTime", alarm).toString(), "2010-03-01 09:45:00.000");
    // This never-rung value is also what an edit writes back to re-arm the alarm.
    EXPECT_EQ(column("ALARMS", "LastActivated", alarm).toString(), "1899-12-30 00:00:00.000");
    EXPECT_EQ(column("ALARMS", "SnoozeValue", alarm).toInt(), 10);
    EXPECT_EQ(column("ALARMS", "SnoozeType", alarm).toInt(), 1);
    EXPECT_EQ(column("ALARMS", "PlayWAV", alarm).toString(), "True");
    EXPECT_EQ(column("ALARMS", "WAVFile", alarm).toString(), "/opt/selvane/DefaultAlarm.wav");
    EXPECT_EQ(column("REPEAT", "Note_ID", rule).toInt(), id);
    // A note's rule links to the note only, so its Alarm_ID stays 0.
    EXPECT_EQ(column("REPEAT", "Alarm_ID", rule).toInt(), 0);
    EXPECT_EQ(column("REPEAT", "RecType", rule).toInt(), Weekly);
    EXPECT_EQ(column("REPEAT", "RecParam_2", rule).toInt(), MondayBit);
    EXPECT_EQ(column("REPEAT", "EndOccurences", rule).toInt(), 2);

    // "End after" 2: two occurrences in all.
    for (int week = 0; week < 2; ++week)
        EXPECT_EQ(subjects(D(2010, 3, 1) + 7 * week), QStringList{"Dentist"});
    // 15 March would be a third Monday, but the rule ends after two.
    EXPECT_TRUE(subjects(D(2010, 3, 15)).isEmpty());
    const TLBoxNoteData *e = calendar.FindEntryById(id, EntryKind::Note);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->hasAlarm());
    EXPECT_TRUE(e->recurs());
    EXPECT_EQ(e->alarmTime, D(2010, 3, 1, 9, 45));
}

TEST_F(NoteStoreTest, AlarmOffsets)
{
    struct Case { TDateTime start; int choice; const char *stored; };
    // The two 31 March cases differ only in year, yet store 3 March 2010 and 2 March 2008, so
    // choice 10 steps back by the calendar and February's length sets how far. Choice 0 and no
    // choice keep the start time; choice 8 from 1 March lands on 28 February.
    const Case cases[] = {
        {D(2010, 3, 31, 10), 10, "2010-03-03 10:00:00.000"},
        {D(2008, 3, 31, 10), 10, "2008-03-02 10:00:00.000"},
        {D(2010, 3, 1, 10), 0, "2010-03-01 10:00:00.000"},
        {D(2010, 3, 1, 10), TNoteEditorContent::NoAlarmChoice, "2010-03-01 10:00:00.000"},
        {D(2010, 3, 1, 10), 8, "2010-02-28 10:00:00.000"},
    };
    for (const Case &c : cases) {
        TNoteEditorContent content = note("x", c.start, c.start + 0.01);
        content.alarmOn = true;
        content.alarmChoice = c.choice;
        const int id = notes.SaveNewNote(content);
        EXPECT_EQ(column("ALARMS", "StartDateTime", column("NOTES", "Alarm_ID", id).toInt()).toString(), c.stored)
            << c.choice;
    }
}

TEST_F(NoteStoreTest, EditingSwitchesRuleAndAlarmOffAndRearmsTheAlarm)
{
    TNoteEditorContent c = note("Gym", D(2010, 3, 1, 18), D(2010, 3, 1, 19));
    c.alarmOn = true;
    c.recurrenceOn = true;
    c.recurrence.kind = Recurrence::Daily;
    c.recurrence.dailyEvery = 1;
    c.recurrence.endMode = TRecurrenceControls::EndAfter;
    c.recurrence.endAfterText = "3";
    const int id = notes.SaveNewNote(c);
    const int alarm = column("NOTES", "Alarm_ID", id).toInt();
    const int rule = column("NOTES", "Repeat_ID", id).toInt();
    // Marks the alarm as already rung at 17:45 on 1 March.
    store.scalar("UPDATE ALARMS SET LastActivated = '2010-03-01 17:45:00.000' WHERE ID = ?", {alarm});

    // Saved again unchanged: same rows, the alarm can ring again.
    TNoteEditorContent loaded = note("", 0, 0);
    ASSERT_TRUE(notes.LoadNote(id, loaded));
    EXPECT_EQ(loaded.subject, "Gym");
    EXPECT_TRUE(loaded.recurrenceOn);
    EXPECT_EQ(loaded.recurrence.kind, Recurrence::Daily);
    EXPECT_EQ(loaded.recurrence.endAfterText, "3");
    // The stored alarm is 15 minutes before the start, which loads back as choice 2.
    EXPECT_EQ(loaded.alarmChoice, 2);
    ASSERT_TRUE(notes.SaveEditedNote(id, loaded));
    // Unchanged ids mean the rows were updated in place, not replaced.
    EXPECT_EQ(column("NOTES", "Alarm_ID", id).toInt(), alarm);
    EXPECT_EQ(column("NOTES", "Repeat_ID", id).toInt(), rule);
    EXPECT_EQ(column("ALARMS", "LastActivated", alarm).toString(), "1899-12-30 00:00:00.000");
    EXPECT_EQ(subjects(D(2010, 3, 3)), QStringList{"Gym"});
    // Three daily occurrences: 1 to 3 March.
    EXPECT_TRUE(subjects(D(2010, 3, 4)).isEmpty());

    loaded.recurrenceOn = false;
    loaded.alarmOn = false;
    loaded.subject = "Gym (cancelled)";
    ASSERT_TRUE(notes.SaveEditedNote(id, loaded));
    // Turning both off deletes the ALARMS and REPEAT rows outright and zeroes the note's links to
    // them.
    EXPECT_EQ(column("NOTES", "Alarm_ID", id).toInt(), 0);
    EXPECT_EQ(column("NOTES", "Repeat_ID", id).toInt(), 0);
    EXPECT_EQ(store.count("ALARMS"), 0);
    EXPECT_EQ(store.count("REPEAT"), 0);
    EXPECT_EQ(subjects(D(2010, 3, 1)), QStringList{"Gym (cancelled)"});
    EXPECT_TRUE(subjects(D(2010, 3, 4)).isEmpty());
    EXPECT_FALSE(calendar.FindEntryById(id, EntryKind::Note)->hasAlarm());

    // An unknown id fails the save.
    EXPECT_FALSE(notes.SaveEditedNote(9999, loaded));
}

TEST_F(NoteStoreTest, AlarmTimeMatchingNoOffsetLoadsWithoutChoiceAndIsKept)
{
    TNoteEditorContent c = note("odd", D(2010, 3, 1, 10), D(2010, 3, 1, 11));
    c.alarmOn = true;
    const int id = notes.SaveNewNote(c);
    const int alarm = column("NOTES", "Alarm_ID", id).toInt();
    // 09:52 is eight minutes before the start, a lead time no choice stands for.
    store.scalar("UPDATE ALARMS SET StartDateTime = '2010-03-01 09:52:00.000' WHERE ID = ?", {alarm});
    TNoteEditorContent loaded = note("", 0, 0);
    ASSERT_TRUE(notes.LoadNote(id, loaded));
    EXPECT_EQ(loaded.alarmChoice, TNoteEditorContent::NoAlarmChoice);
    notes.SaveEditedNote(id, loaded);
    // The save keeps the odd time instead of snapping it to a choice.
    EXPECT_EQ(column("ALARMS", "StartDateTime", alarm).toString(), "2010-03-01 09:52:00.000");
    // Moved a day later, the note takes its alarm along.
    loaded.start += 1;
    loaded.end += 1;
    notes.SaveEditedNote(id, loaded);
    // The same eight-minute lead, one day later.
    EXPECT_EQ(column("ALARMS", "StartDateTime", alarm).toString(), "2010-03-02 09:52:00.000");
}

TEST_F(NoteStoreTest, StoredTextsKeepTheirLimits)
{
    struct Case { QString subject; int chars; };
    // Plain letters keep 255 characters; é, two bytes each, keeps 127, or 254 bytes; the
    // ideograph, three bytes each, keeps 85, or 255 bytes. The cut keeps whole characters within
    // the byte limit, and the 44-character quoted string is stored whole.
    const Case cases[] = {
        {QString(300, 'a'), 255},
        {QString(300, QChar(0xE9)), 127},        // two units each
        {QString(300, QChar(0x65E5)), 85},       // three UTF-8 bytes each: the column holds 256 bytes
        {"O'Neil \"quoted\" 100% '; DROP TABLE NOTES; --", 44},
    };
    for (const Case &c : cases) {
        TNoteEditorContent content = note(c.subject, D(2010, 3, 1, 10), D(2010, 3, 1, 11));
        content.text = QString(600, 'x');
        const int id = notes.SaveNewNote(content);
        const QString stored = column("NOTES", "Subject", id).toString();
        EXPECT_EQ(stored.size(), c.chars);
        // In each case the stored value is a prefix of what was typed: cut, never altered.
        EXPECT_TRUE(c.subject.startsWith(stored));
        EXPECT_LE(stored.toUtf8().size(), 256);
        // Text is cut at 512 characters.
        EXPECT_EQ(column("NOTES", "Text", id).toString().size(), 512);
    }
}

TEST_F(NoteStoreTest, DeletingARecurringNoteAsksAndTakesTheSeries)
{
    TNoteEditorContent c = note("Series", D(2010, 3, 1, 10), D(2010, 3, 1, 11));
    c.alarmOn = true;
    c.recurrenceOn = true;
    c.recurrence.kind = Recurrence::Daily;
    const int id = notes.SaveNewNote(c);
    const int other = notes.SaveNewNote(note("Other", D(2010, 3, 2, 8), D(2010, 3, 2, 9)));

    // The next question is answered no, so the series stays.
    prompt.answer(false);
    EXPECT_FALSE(notes.DeleteNote(id));
    EXPECT_EQ(prompt.questions.last(),
              "Deleting note|You are about to delete recurring note.\nAre you sure you want to delete the whole series?");
    EXPECT_EQ(store.count("NOTES"), 2);

    EXPECT_TRUE(notes.DeleteNote(id));
    EXPECT_EQ(store.count("NOTES"), 1);
    EXPECT_EQ(store.count("ALARMS"), 0);
    EXPECT_EQ(store.count("REPEAT"), 0);
    // Forty days from the start turn up no copy of the series.
    for (int d = 0; d < 40; ++d)
        EXPECT_FALSE(subjects(D(2010, 3, 1) + d).contains("Series"));
    EXPECT_EQ(subjects(D(2010, 3, 2)), QStringList{"Other"});

    EXPECT_TRUE(notes.DeleteNote(other));
    EXPECT_EQ(prompt.questions.last(), "Deleting note|Are you sure you want to delete this note?");
    EXPECT_FALSE(notes.DeleteNote(other)); // gone: nothing asked
    // Three questions: the refused and the accepted series delete, then the plain one.
    EXPECT_EQ(prompt.questions.size(), 3);
}

TEST_F(NoteStoreTest, StandaloneAlarms)
{
    TNoteEditorContent c =
        TNoteEditorContent::DefaultsFor(TEditorMode::NewAlarm, D(2010, 3, 1), D(2010, 1, 1), "");
    c.subject = "Take pills";
    c.layerName.clear();
    c.recurrenceOn = true;
    c.recurrence.kind = Recurrence::Daily;
    c.recurrence.endMode = TRecurrenceControls::EndAfter;
    c.recurrence.endAfterText = "2";
    const int id = notes.SaveNewAlarm(c);
    ASSERT_GT(id, 0);
    const int rule = column("ALARMS", "Repeat_ID", id).toInt();
    EXPECT_EQ(column("ALARMS", "Note_ID", id).toInt(), 0);
    EXPECT_EQ(column("ALARMS", "Layer_ID", id).toInt(), store.primaryId());
    // The midnight start date becomes 09:00 from the defaults.
    EXPECT_EQ(column("ALARMS", "StartDateTime", id).toString(), "2010-03-01 09:00:00.000");
    EXPECT_EQ(column("REPEAT", "Alarm_ID", rule).toInt(), id);
    EXPECT_EQ(column("REPEAT", "Note_ID", rule).toInt(), 0);
    // End after 2, daily: 1 and 2 March.
    EXPECT_EQ(subjects(D(2010, 3, 2)), QStringList{"Take pills"});

    TNoteEditorContent loaded = c;
    ASSERT_TRUE(notes.LoadAlarm(id, loaded));
    // A standalone alarm loads with its start equal to its end and no offset choice.
    EXPECT_EQ(loaded.start, loaded.end);
    EXPECT_EQ(loaded.alarmChoice, TNoteEditorContent::NoAlarmChoice);
    EXPECT_EQ(loaded.layerName, "Primary");
    loaded.recurrenceOn = false;
    loaded.subject = "Take pills once";
    const QString guid = column("ALARMS", "GUID", id).toString();
    ASSERT_TRUE(notes.SaveEditedAlarm(id, loaded));
    // The edit keeps the GUID and drops the rule row.
    EXPECT_EQ(column("ALARMS", "GUID", id).toString(), guid);
    EXPECT_EQ(store.count("REPEAT"), 0);
    EXPECT_EQ(subjects(D(2010, 3, 1)), QStringList{"Take pills once"});
    EXPECT_TRUE(subjects(D(2010, 3, 2)).isEmpty());

    EXPECT_TRUE(notes.DeleteAlarm(id));
    EXPECT_EQ(prompt.questions.last(), "Deleting alarm|Are you sure you want to delete this alarm?");
    EXPECT_EQ(store.count("ALARMS"), 0);
    EXPECT_TRUE(subjects(D(2010, 3, 1)).isEmpty());
}

TEST_F(NoteStoreTest, DeletingANotesAlarmKeepsNoteAndRule)
{
    TNoteEditorContent c = note("Weekly call", D(2010, 3, 1, 10), D(2010, 3, 1, 11));
    c.alarmOn = true;
    c.recurrenceOn = true;
    // kind keeps the Weekly default from note(), here on Mondays.
    c.recurrence.weekdayMask = MondayBit;
    const int id = notes.SaveNewNote(c);
    const int alarm = column("NOTES", "Alarm_ID", id).toInt();
    // A standalone alarm whose id equals the note's must not be touched.
    const int lone = store.addAlarm("lone", D(2010, 3, 1, 7), store.primaryId());
    calendar.AddAlarmToCalendar(lone, 0);

    // Deleting a note's alarm by its ALARMS id clears the note's link but keeps the rule.
    EXPECT_TRUE(notes.DeleteAlarm(alarm));
    EXPECT_EQ(column("NOTES", "Alarm_ID", id).toInt(), 0);
    EXPECT_EQ(store.count("REPEAT"), 1);
    const TLBoxNoteData *e = calendar.FindEntryById(id, EntryKind::Note);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->hasAlarm());
    // 8 March: the weekly copy outlives the alarm.
    EXPECT_EQ(subjects(D(2010, 3, 8)), QStringList{"Weekly call"});
    EXPECT_NE(calendar.FindEntryById(lone, EntryKind::Alarm), nullptr);
}

TEST_F(NoteStoreTest, AFailedWriteLeavesNothingAndSaysSo)
{
    // Every insert into ALARMS now aborts, so the note's alarm is the step that fails.
    ASSERT_TRUE(store.db().exec(
        "CREATE TRIGGER full BEFORE INSERT ON ALARMS BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    TNoteEditorContent c = note("Lost?", D(2010, 3, 1, 10), D(2010, 3, 1, 11));
    c.alarmOn = true;
    c.recurrenceOn = true;
    const TNoteWrite failed = notes.apply(notes.store.SaveNewNote(c));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.id, 0);
    // No note or rule row survives the failed save.
    EXPECT_EQ(store.count("NOTES"), 0);
    EXPECT_EQ(store.count("REPEAT"), 0);
    // The write says why; the window, not the store, shows it.
    EXPECT_EQ(failed.message, "The note could not be saved.\ndatabase or disk is full");
    EXPECT_TRUE(prompt.messages.isEmpty());
    // No transaction is left open after the failure.
    EXPECT_FALSE(store.db().inTransaction());

    // An edit that fails keeps the stored note and its place in the lists.
    c.alarmOn = false;
    // Without an alarm the save avoids the trigger and succeeds.
    const int id = notes.SaveNewNote(c);
    c.alarmOn = true;
    c.subject = "Changed";
    // Turning the alarm on hits the trigger again.
    EXPECT_FALSE(notes.SaveEditedNote(id, c));
    EXPECT_EQ(column("NOTES", "Subject", id).toString(), "Lost?");
    // 8 March: the weekly copy from the defaults' Monday rule is still listed under the old
    // subject.
    EXPECT_EQ(subjects(D(2010, 3, 8)), QStringList{"Lost?"});
}

TEST(DeletionQuestion, Table)
{
    // info marks the Outlook tasks case, a notice with nothing to confirm.
    struct Case { DeletionKind kind; bool recurring; const char *caption; const char *text; bool info; };
    const Case cases[] = {
        {DeletionKind::Note, false, "Deleting note", "Are you sure you want to delete this note?", false},
        {DeletionKind::Alarm, true, "Deleting alarm",
         "You are about to delete recurring alarm.\nAre you sure you want to delete the whole series?", false},
        {DeletionKind::Task, false, "Deleting task", "Are you sure you want to delete this task?", false},
        {DeletionKind::SelectedTasks, false, "Deleting tasks", "Are you sure you want to delete selected tasks?", false},
        {DeletionKind::AllTasks, false, "Deleting tasks", "Are you sure you want to delete all tasks?", false},
        {DeletionKind::OutlookTasks, false, "Deleting Outlook Tasks",
         "It is not possible to delete Outlook Tasks.\nYou can only remove or hide them by removing or hiding "
         "Outlook Layer from Layers Dialog.",
         true},
    };
    for (const Case &c : cases) {
        const DeletionQuestion q = DeletionQuestionFor(c.kind, c.recurring);
        EXPECT_EQ(q.caption, c.caption);
        EXPECT_EQ(q.text, c.text);
        EXPECT_EQ(q.informationOnly, c.info);
    }
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    // The Outlook tasks notice is shown as information and returns false without asking anything.
    EXPECT_FALSE(ConfirmDeletion(prompt, DeletionKind::OutlookTasks));
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_EQ(prompt.kinds.back(), ScriptedPrompt::Kind::Information);
}

TEST(EditorContent, SaveChecks)
{
    const TDateTime start = D(2010, 3, 10, 9);
    struct Case {
        const char *what;
        int kind;
        int mask, month, day;
        bool expectOn;
    };
    // Months count from 0 here: 1 is February, 5 June and 6 July. An impossible date, or weekly
    // with no day, switches recurrence off instead of failing the checks.
    const Case cases[] = {
        {"weekly without days", Recurrence::Weekly, 0, 0, 1, false},
        {"weekly with a day", Recurrence::Weekly, MondayBit, 0, 1, true},
        {"30 February", Recurrence::Yearly, 0, 1, 30, false},
        {"29 February", Recurrence::Yearly, 0, 1, 29, true},
        {"31 June", Recurrence::Yearly, 0, 5, 31, false},
        {"31 July", Recurrence::Yearly, 0, 6, 31, true},
    };
    for (const Case &c : cases) {
        TNoteEditorContent content;
        content.start = start;
        content.end = start + 0.1;
        content.recurrenceOn = true;
        content.recurrence.kind = c.kind;
        content.recurrence.weekdayMask = c.mask;
        content.recurrence.yearlyMonth = c.month;
        content.recurrence.yearlyDay = c.day;
        EXPECT_TRUE(content.ApplySaveChecks());
        EXPECT_EQ(content.recurrenceOn, c.expectOn) << c.what;
    }
    // An end-by date before the start is moved up to the start's date; when the end precedes the
    // start the checks fail and leave that date alone.
    TNoteEditorContent endBy;
    endBy.start = start;
    endBy.end = start + 0.1;
    endBy.recurrence.endMode = TRecurrenceControls::EndBy;
    endBy.recurrence.endByDate = D(2010, 3, 1);
    EXPECT_TRUE(endBy.ApplySaveChecks());
    EXPECT_EQ(endBy.recurrence.endByDate, D(2010, 3, 10));
    endBy.end = start - 0.1;
    endBy.recurrence.endByDate = D(2010, 3, 1);
    EXPECT_FALSE(endBy.ApplySaveChecks());
    EXPECT_EQ(endBy.recurrence.endByDate, D(2010, 3, 1));
}

TEST(EditorContent, NewNoteDefaults)
{
    // Thursday 25 March 2010.
    const auto c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, D(2010, 3, 25, 15),
                                                   D(2010, 3, 20), "/x/DefaultAlarm.wav");
    // Defaults start at 09:00 on the given day, last 30 minutes and are all-day, whatever the hour
    // passed.
    EXPECT_EQ(c.start, D(2010, 3, 25, 9));
    EXPECT_EQ(c.end, D(2010, 3, 25, 9, 30));
    EXPECT_TRUE(c.allDay);
    EXPECT_EQ(c.layerName, "Primary");
    EXPECT_FALSE(c.alarmOn);
    EXPECT_EQ(c.alarmChoice, 2);
    EXPECT_EQ(c.snoozeValue, 5);
    EXPECT_EQ(c.snoozeType, TNoteEditorContent::Minutes);
    EXPECT_TRUE(c.playSound);
    EXPECT_EQ(c.soundFile, "/x/DefaultAlarm.wav");
    EXPECT_FALSE(c.recurrenceOn);
    EXPECT_EQ(c.recurrence.kind, Recurrence::Weekly);
    // The weekday mask follows the start's weekday.
    EXPECT_EQ(c.recurrence.weekdayMask, ThursdayBit);
    const auto a = TNoteEditorContent::DefaultsFor(TEditorMode::NewAlarm, D(2010, 3, 25), D(2010, 3, 20), "");
    EXPECT_TRUE(a.alarmOn);
    // A new alarm has its alarm on and no offset choice.
    EXPECT_EQ(a.alarmChoice, TNoteEditorContent::NoAlarmChoice);
}

TEST_F(NoteStoreTest, CurrentEntryFollowsTheSelectedLine)
{
    const int outlook = store.addLayer("[OUTLOOK]", true, 1);
    const int note = store.addNote("mine", D(2010, 3, 1, 9), D(2010, 3, 1, 10), store.primaryId());
    const int synced = store.addNote("synced", D(2010, 3, 1, 11), D(2010, 3, 1, 12), outlook);
    const int alarm = store.addAlarm("alarm", D(2010, 3, 1, 8), store.primaryId());
    layers.LoadLayerList();
    calendar.LoadVisibleLayers();

    auto select = [&](TCurrentEntry &current, const TLBoxNoteData *entry) {
        ASSERT_NE(entry, nullptr);
        current.Select(entry->ref(), entry->layerId);
    };
    TCurrentEntry current;
    select(current, calendar.FindEntryById(note, EntryKind::Note));
    EXPECT_EQ(current.noteId, note);
    EXPECT_EQ(current.alarmId, 0);
    // A note on Primary can be deleted, as that layer's capabilities allow.
    EXPECT_TRUE(current.DeleteEnabled(layers.Capabilities(current.layerId)));
    select(current, calendar.FindEntryById(alarm, EntryKind::Alarm));
    EXPECT_EQ(current.noteId, 0);
    EXPECT_EQ(current.alarmId, alarm);
    select(current, calendar.FindEntryById(synced, EntryKind::Note));
    // An entry on the Outlook layer can still be edited but not deleted.
    EXPECT_TRUE(current.EditEnabled());
    EXPECT_FALSE(current.DeleteEnabled(layers.Capabilities(current.layerId)));
    // An empty ref selects nothing: editing is off and the layer id drops to 0.
    current.Select({}, outlook);
    EXPECT_FALSE(current.EditEnabled());
    EXPECT_EQ(current.layerId, 0);
}
