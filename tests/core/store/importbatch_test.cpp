/*
 * Tests TImportBatch and TLayerNoteKeys against a test store, covering five cases: replacing a
 * found note with its dependent rows, discarding an uncommitted or failed batch, undo to a mark,
 * stored forms of long or quoted texts, and finding notes by key within one layer. Each test
 * builds its own StoreTestDb and seeds rows through its helpers. It then drives a batch through
 * Begin, writes and Commit, and checks the tables with plain SQL counts and scalars.
 */
#include "core/store/importbatch.h"
#include "support/dates.h"
#include "support/storetestdb.h"

#include <gtest/gtest.h>

namespace {

// Returns whatever single value the query yields as an int. It also serves queries that select an
// id rather than a count, and a NULL or missing value reads as 0.
int countWhere(StoreTestDb &store, const QString &sql, const QVariantList &values = {})
{
    return store.scalar(sql, values).toInt();
}

// A note of `layer` with an alarm that has its own rule, a rule of the note
// and a snooze of the alarm: every row a replaced note must take with it.
struct NoteWithEverything
{
    // Ids stay 0 until the constructor fills them from the store helpers.
    int note = 0, alarm = 0, noteRule = 0, alarmRule = 0;

    NoteWithEverything(StoreTestDb &store, int layer, const QString &subject)
    {
        // The note comes first so the alarm and both rules can carry its id, and linkAlarm runs
        // only once the alarm exists.
        note = store.addNote(subject, D(2008, 1, 7, 19), D(2008, 1, 7, 21), layer);
        noteRule = store.addRule(note, true, 1, 0, 2, 2, 0, 10, D(2008, 1, 7, 19), D(2008, 1, 7, 21));
        alarm = store.addAlarm(subject, D(2008, 1, 7, 18), layer, note);
        store.linkAlarm(note, alarm);
        alarmRule = store.addRule(alarm, false, 1, 0, 2, 2, 0, 10, D(2008, 1, 7, 18), D(2008, 1, 7, 18));
        // The SNOOZE row gets only Alarm_ID, which is enough to show whether a replace removes it.
        EXPECT_TRUE(store.db().exec(QStringLiteral("INSERT INTO SNOOZE (Alarm_ID) VALUES (%1)").arg(alarm)));
    }
};

} // namespace

// Writing over a found note takes its alarm, both rules and the snooze with
// it, and nothing of another note; the new rows link both ways.
TEST(ImportBatch, AReplacedNoteTakesItsAlarmRulesAndSnoozesWithIt)
{
    StoreTestDb store;
    const int layer = store.addLayer(QStringLiteral("Work"));
    const NoteWithEverything old(store, layer, QStringLiteral("Choir"));
    const NoteWithEverything other(store, layer, QStringLiteral("Other"));

    TImportBatch batch(store.db());
    ASSERT_TRUE(batch.Begin(true, true).ok());
    QString guid;
    // The GUID is read back so the test can check that FindNoteByGuid returns the same note and
    // copies the GUID into guid.
    const QString oldGuid = store.scalar(QStringLiteral("SELECT GUID FROM NOTES WHERE ID = ?"), {old.note}).toString();
    ASSERT_EQ(batch.FindNoteByGuid(oldGuid, guid), old.note);
    EXPECT_EQ(guid, oldGuid);
    // Writing with an existing id returns that same id instead of a new one.
    EXPECT_EQ(batch.WriteNote(old.note, guid, QStringLiteral("Choir, new"), QStringLiteral("text"), layer, false,
                              D(2008, 2, 1, 19), D(2008, 2, 1, 20)),
              old.note);
    TRepeatRule rule;
    rule.recType = 0;
    rule.recParam1 = 3;
    rule.startDateTime = D(2008, 2, 1, 19);
    // The new rule's id feeds both the alarm's ruleId and Link below.
    const int ruleId = batch.WriteRule(old.note, rule);
    TImportedAlarm alarm;
    alarm.subject = QStringLiteral("Choir, new");
    alarm.layerId = layer;
    alarm.noteId = old.note;
    alarm.ruleId = ruleId;
    alarm.alarmTime = D(2008, 2, 1, 18);
    alarm.guid = guid;
    const int alarmId = batch.WriteAlarm(alarm);
    batch.Link(old.note, ruleId, alarmId);
    // Checked before Commit so the batch's own error text is printed.
    ASSERT_FALSE(batch.failed()) << qPrintable(batch.error());
    ASSERT_TRUE(batch.Commit().ok());

    for (const int gone : {old.noteRule, old.alarmRule})
        EXPECT_EQ(countWhere(store, QStringLiteral("SELECT COUNT(*) FROM REPEAT WHERE ID = ?"), {gone}), 0) << gone;
    EXPECT_EQ(countWhere(store, QStringLiteral("SELECT COUNT(*) FROM ALARMS WHERE ID = ?"), {old.alarm}), 0);
    EXPECT_EQ(countWhere(store, QStringLiteral("SELECT COUNT(*) FROM SNOOZE WHERE Alarm_ID = ?"), {old.alarm}), 0);
    // The other note keeps every row.
    EXPECT_EQ(countWhere(store, QStringLiteral("SELECT COUNT(*) FROM REPEAT WHERE ID IN (?, ?)"),
                         {other.noteRule, other.alarmRule}),
              2);
    EXPECT_EQ(countWhere(store, QStringLiteral("SELECT COUNT(*) FROM SNOOZE WHERE Alarm_ID = ?"), {other.alarm}), 1);
    // The note keeps its GUID and points at its new rows, which point back.
    EXPECT_EQ(store
                  .scalar(QStringLiteral("SELECT Subject || '|' || GUID || '|' || Repeat_ID || '|' || Alarm_ID "
                                         "FROM NOTES WHERE ID = ?"),
                          {old.note})
                  .toString(),
              QStringLiteral("Choir, new|%1|%2|%3").arg(oldGuid).arg(ruleId).arg(alarmId));
    // countWhere here returns the selected Note_ID, not a count.
    EXPECT_EQ(countWhere(store, QStringLiteral("SELECT Note_ID FROM ALARMS WHERE ID = ?"), {alarmId}), old.note);
    EXPECT_EQ(countWhere(store, QStringLiteral("SELECT Note_ID FROM REPEAT WHERE ID = ?"), {ruleId}), old.note);
}

// A batch that fails or is dropped leaves no row, not even its new layer;
// an undo to the mark keeps what came before it, queued notes included.
TEST(ImportBatch, AFailedBatchLeavesNothingAndAnUndoKeepsWhatCameBeforeTheMark)
{
    StoreTestDb store;
    // The store may already hold layers, such as the primary one, so the check compares against
    // this starting count instead of zero.
    const int layersBefore = store.count(QStringLiteral("LAYERS"));
    {
        TImportBatch batch(store.db());
        ASSERT_TRUE(batch.Begin(false, false).ok());
        const int layer = batch.AddLayer(QStringLiteral("Imported"));
        ASSERT_GT(layer, 0);
        EXPECT_EQ(batch.LayerExists(layer), std::optional<bool>(true));
        // Padding i to twelve digits gives each queued note a distinct GUID; i = 7 ends in
        // 000000000007.
        for (int i = 0; i < 70; ++i)
            batch.QueuePlainNote(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i, 12, 10, QLatin1Char('0')),
                                 QStringLiteral("n%1").arg(i), QString(), layer, false, D(2008, 1, 1), D(2008, 1, 1));
        batch.FlushPlainNotes();
        const std::optional<int> next = batch.NextTaskNumber();
        ASSERT_TRUE(next);
        EXPECT_GT(batch.WriteTask(QStringLiteral("Pay rent"), layer, *next, false, D(2008, 1, 1)), 0);
        ASSERT_FALSE(batch.failed()) << qPrintable(batch.error());
        // The uncommitted rows are visible through the same connection, yet they are gone once the
        // batch is destroyed without Commit.
        EXPECT_EQ(store.count(QStringLiteral("NOTES")), 70) << "the connection sees its own batch";
        // Not committed.
    }
    EXPECT_EQ(store.count(QStringLiteral("NOTES")), 0);
    EXPECT_EQ(store.count(QStringLiteral("TASKS")), 0);
    EXPECT_EQ(store.count(QStringLiteral("LAYERS")), layersBefore);
    // Destroying the batch must also end its transaction, or the blocks below would run inside it.
    EXPECT_FALSE(store.db().inTransaction());

    // A statement that fails marks the batch; its commit fails and keeps nothing.
    ASSERT_TRUE(store.db().exec(
        QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON TASKS BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    {
        TImportBatch batch(store.db());
        ASSERT_TRUE(batch.Begin(false, false).ok());
        const int layer = batch.AddLayer(QStringLiteral("Imported"));
        batch.WriteNote(0, QStringLiteral("{00000000-0000-4000-8000-000000000001}"), QStringLiteral("kept?"), QString(),
                        layer, false, D(2008, 1, 1), D(2008, 1, 1));
        // The trigger aborts every insert into TASKS, so WriteTask returns 0 and the batch records
        // the trigger's message.
        EXPECT_EQ(batch.WriteTask(QStringLiteral("t"), layer, 1, false, 0), 0);
        EXPECT_TRUE(batch.failed());
        EXPECT_TRUE(batch.error().contains(QLatin1String("disk full"))) << qPrintable(batch.error());
        const TResult committed = batch.Commit();
        EXPECT_FALSE(committed.ok());
    }
    // The note written before the failing task is gone too, since the whole batch is dropped.
    EXPECT_EQ(store.count(QStringLiteral("NOTES")), 0);
    EXPECT_EQ(store.count(QStringLiteral("LAYERS")), layersBefore);

    // Undo to the mark: the notes before it stay, queued ones after it go.
    {
        // The trigger from above is still in place, but this block writes no task, so it is not
        // affected.
        TImportBatch batch(store.db());
        ASSERT_TRUE(batch.Begin(false, false).ok());
        // The existing primary layer is used so no layer row depends on the outcome.
        const int layer = store.primaryId();
        batch.WriteNote(0, QStringLiteral("{00000000-0000-4000-8000-000000000002}"), QStringLiteral("before"),
                        QString(), layer, false, D(2008, 1, 1), D(2008, 1, 1), false);
        ASSERT_TRUE(batch.Mark().ok());
        for (int i = 0; i < 100; ++i)
            batch.QueuePlainNote(QStringLiteral("{00000000-0000-4000-9000-%1}").arg(i, 12, 10, QLatin1Char('0')),
                                 QStringLiteral("after"), QString(), layer, false, D(2008, 1, 1), D(2008, 1, 1));
        // KeepSinceMark follows the undo, and the flush after it must write none of the 100 queued
        // notes.
        ASSERT_TRUE(batch.UndoToMark().ok());
        ASSERT_TRUE(batch.KeepSinceMark().ok());
        batch.FlushPlainNotes(); // nothing queued survives the undo
        ASSERT_TRUE(batch.Commit().ok());
    }
    EXPECT_EQ(store.count(QStringLiteral("NOTES")), 1);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT Subject FROM NOTES")).toString(), QStringLiteral("before"));
}

// Stored forms: texts cut to their columns, the layer name too, values bound
// as they are (quotes and all).
TEST(ImportBatch, RowsAreStoredInTheirStoredForms)
{
    StoreTestDb store;
    TImportBatch batch(store.db());
    ASSERT_TRUE(batch.Begin(false, false).ok());
    // A 300-character name is expected back shorter, and StoredLayerNames must list the shortened
    // form.
    const int layer = batch.AddLayer(QString(300, QLatin1Char('L')));
    // Quotes and SQL text in the subject must be stored literally; only the start is compared
    // because the 300-character tail is cut.
    const QString subject = QStringLiteral("O'Brien \"quoted\"; DROP TABLE NOTES; --") + QString(300, QLatin1Char('x'));
    // 65 rows means a full statement holds 64.
    for (int i = 0; i < 65; ++i) // one full statement of queued rows and one row alone
        batch.QueuePlainNote(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i, 12, 10, QLatin1Char('0')), subject,
                             QStringLiteral("text"), layer, true, D(2008, 1, 5), D(2008, 1, 6));
    batch.FlushPlainNotes();
    ASSERT_TRUE(batch.Commit().ok()) << qPrintable(batch.error());

    EXPECT_EQ(store.count(QStringLiteral("NOTES")), 65);
    const QString layerName = store.scalar(QStringLiteral("SELECT Name FROM LAYERS WHERE ID = ?"), {layer}).toString();
    EXPECT_LT(layerName.size(), 300);
    EXPECT_TRUE(StoredLayerNames(store.db()).contains(layerName));
    EXPECT_EQ(countWhere(store, QStringLiteral("SELECT COUNT(DISTINCT Subject) FROM NOTES")), 1);
    EXPECT_TRUE(store.scalar(QStringLiteral("SELECT Subject FROM NOTES LIMIT 1"))
                    .toString()
                    .startsWith(QLatin1String("O'Brien \"quoted\"; DROP TABLE NOTES; --")));
    // AllDay is stored as the text True, and dates as text with milliseconds.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT AllDay || '|' || StartDateTime FROM NOTES LIMIT 1")).toString(),
              QStringLiteral("True|2008-01-05 00:00:00.000"));
}

// Each note meets one record at most; another layer's notes are never found.
TEST(ImportBatch, LayerNoteKeysFindEachNoteOnceAndOnlyInTheirLayer)
{
    StoreTestDb store;
    const int work = store.addLayer(QStringLiteral("Work"));
    const int first = store.addNote(QStringLiteral("Standup"), D(2008, 1, 7, 9), D(2008, 1, 7, 10), work);
    const int second = store.addNote(QStringLiteral("Standup"), D(2008, 1, 8, 9), D(2008, 1, 8, 10), work);
    // This note has the same subject in the primary layer and must never be found through the Work
    // keys.
    store.addNote(QStringLiteral("Standup"), D(2008, 1, 9, 9), D(2008, 1, 9, 10), store.primaryId());
    // Empty subject with text "t", to be found by the Text key.
    const int byText = store.addNote(QString(), D(2008, 1, 9, 9), D(2008, 1, 9, 10), work, false, QStringLiteral("t"));

    TLayerNoteKeys keys(store.db(), work);
    QString guid;
    EXPECT_EQ(keys.Find(TLayerNoteKeys::Subject, QStringLiteral("Standup"), guid), first);
    // Pairing marks a note as used, so the next Find with the same subject moves on to the second
    // note.
    keys.Pair(first);
    EXPECT_EQ(keys.Find(TLayerNoteKeys::Subject, QStringLiteral("Standup"), guid), second);
    keys.Pair(second);
    // Once both Work notes are paired, nothing is left, since the primary layer's note is out of
    // scope.
    EXPECT_EQ(keys.Find(TLayerNoteKeys::Subject, QStringLiteral("Standup"), guid), 0) << "not the Primary one";
    EXPECT_EQ(keys.Find(TLayerNoteKeys::Text, QStringLiteral("t"), guid), byText);
    EXPECT_EQ(guid, store.scalar(QStringLiteral("SELECT GUID FROM NOTES WHERE ID = ?"), {byText}).toString());
    // Forget clears the pairings, so the first note is found again.
    keys.Forget();
    EXPECT_EQ(keys.Find(TLayerNoteKeys::Subject, QStringLiteral("Standup"), guid), first);
}
