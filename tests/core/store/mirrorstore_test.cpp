/*
 * Tests MirrorStore against a seeded StoreTestDb. SetUp makes the [OUTLOOK] mirror layer and a
 * Work layer, each with one note and one task, so every batch can aim at rows on both. Write takes
 * the database, the mirror layer's id and a Batch of inserts, updates and deletes, and fills a
 * Written tally; ReadNotes and ReadTasks read the mirror layer back. The second test shows that
 * Write succeeds or fails as a whole.
 */
#include "core/db/sqlitedb.h"
#include "core/store/mirrorstore.h"
#include "support/storetestdb.h"

#include <gtest/gtest.h>

namespace {

class MirrorStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mirror = store.addLayer(QStringLiteral("[OUTLOOK]"), true, 1);
        other = store.addLayer(QStringLiteral("Work"));
        mirrored = store.addNote(QStringLiteral("Standup"), EncodeDateTime(2026, 3, 3, 9, 0),
                                 EncodeDateTime(2026, 3, 3, 9, 15), mirror);
        mine = store.addNote(QStringLiteral("Dentist"), EncodeDateTime(2026, 3, 3, 11, 0),
                             EncodeDateTime(2026, 3, 3, 12, 0), other);
        mirroredTask = store.addTask(QStringLiteral("Old task"), mirror, 1);
        myTask = store.addTask(QStringLiteral("Buy stamps"), other, 4);
    }

    // Every note built here shares the same hour on 4 March 2026, so two notes with the same guid
    // and subject compare as the same content.
    MirrorStore::Note note(const char *guid, const char *subject)
    {
        return MirrorStore::Note::FromValues(QString::fromLatin1(guid), QString::fromLatin1(subject), QString(), false,
                                             EncodeDateTime(2026, 3, 4, 8, 0), EncodeDateTime(2026, 3, 4, 9, 0));
    }

    StoreTestDb store;
    // Ids of the rows SetUp seeds; mirrored and mirroredTask sit on the mirror layer, mine and
    // myTask on Work.
    int mirror = 0, other = 0, mirrored = 0, mine = 0, mirroredTask = 0, myTask = 0;
};

} // namespace

// One batch inserts, updates and deletes on the mirror layer only: an id of
// another layer in it changes nothing, and new tasks are numbered after
// every task there is.
TEST_F(MirrorStoreTest, WritesTheBatchOnTheMirrorLayerOnly)
{
    MirrorStore::Batch batch;
    batch.noteInserts = {note("{A}", "Review"), note("{B}", "Lunch")};
    MirrorStore::Note changed = note("{C}", "Standup, moved");
    changed.id = mirrored;
    MirrorStore::Note foreign = note("{D}", "Not mine to change");
    foreign.id = mine;
    // foreign carries the id of a Work note, so it is not counted among the updates and Dentist
    // keeps its subject.
    batch.noteUpdates = {changed, foreign};
    // mine is on Work, so the delete is skipped and notesDeleted stays 0.
    batch.noteDeletes = {mine};
    batch.taskInserts = {{0, QStringLiteral("New task"), true, EncodeDate(2026, 3, 1)}};
    // Of these two ids only the mirror task is deleted.
    batch.taskDeletes = {mirroredTask, myTask};

    MirrorStore::Written written;
    ASSERT_TRUE(MirrorStore::Write(store.db(), mirror, batch, written));
    EXPECT_EQ(written.notesAdded, 2);
    EXPECT_EQ(written.notesUpdated, 1);
    EXPECT_EQ(written.notesDeleted, 0);
    EXPECT_EQ(written.tasksAdded, 1);
    EXPECT_EQ(written.tasksDeleted, 1);

    EXPECT_EQ(store.scalar(QStringLiteral("SELECT Subject FROM NOTES WHERE ID = ?"), {mine}).toString(),
              QStringLiteral("Dentist"));
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT Subject FROM NOTES WHERE ID = ?"), {mirrored}).toString(),
              QStringLiteral("Standup, moved"));
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE ID = ?"), {myTask}).toInt(), 1);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT No FROM TASKS WHERE Subject = 'New task'")).toInt(), 5);

    std::vector<MirrorStore::Note> notes;
    ASSERT_TRUE(MirrorStore::ReadNotes(store.db(), mirror, notes));
    // Three notes: the updated Standup note and the two inserts.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].guid, QStringLiteral("{A}"));
    EXPECT_TRUE(notes[1].sameContent(note("{A}", "Review")));
    std::vector<MirrorStore::Task> tasks;
    ASSERT_TRUE(MirrorStore::ReadTasks(store.db(), mirror, tasks));
    ASSERT_EQ(tasks.size(), 1u);
    // done comes from the third field of the task insert.
    EXPECT_TRUE(tasks[0].done);
}

// A statement that fails late in the batch takes everything before it back
// with it, and says why.
TEST_F(MirrorStoreTest, AFailureLeavesTheFileAsItWas)
{
    ASSERT_TRUE(store.db().exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON TASKS BEGIN SELECT RAISE(ABORT, 'no room for tasks'); END")));
    MirrorStore::Batch batch;
    batch.noteInserts = {note("{A}", "Review")};
    batch.noteDeletes = {mirrored};
    batch.taskInserts = {{0, QStringLiteral("New task"), false, 0}};
    const int notesBefore = store.count(QStringLiteral("NOTES"));

    MirrorStore::Written written;
    // Preset to a nonzero value so the check below shows that a failed Write resets the tally.
    written.notesAdded = 99;
    const TResult r = MirrorStore::Write(store.db(), mirror, batch, written);
    ASSERT_FALSE(r);
    // The error carries the database's own message raised by the trigger.
    EXPECT_TRUE(r.error().contains(QStringLiteral("no room for tasks"))) << r.error().toStdString();
    EXPECT_EQ(written.notesAdded + written.notesDeleted + written.tasksAdded, 0);
    EXPECT_EQ(store.count(QStringLiteral("NOTES")), notesBefore);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE ID = ?"), {mirrored}).toInt(), 1);
    // The connection is usable again: nothing was left open.
    batch.taskInserts.clear();
    // The same batch minus its task insert now goes through, the delete of mirrored included.
    EXPECT_TRUE(MirrorStore::Write(store.db(), mirror, batch, written));
    EXPECT_EQ(written.notesAdded, 1);
}
