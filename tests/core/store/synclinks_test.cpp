/*
 * Checks that saving, editing, moving and deleting notes through NoteStore, and adding tasks
 * through TaskList, write journal rows in the order the changes happen for the layer that
 * SyncLinks links, and none for the unlinked primary layer. The fixture builds the linked "Shared"
 * layer, loads the layer list and registers the link. journal() flattens SyncLinks::ReadJournal
 * into "change kind id" strings, so a whole history compares as one list. An import through
 * TImportBatch is journalled like an edit, a write through SyncLinks::Apply is not, and removing
 * the layer takes its link and journal with it.
 */
#include "core/store/importbatch.h"
#include "core/store/layerlist.h"
#include "core/store/noteeditorcontent.h"
#include "core/store/notestore.h"
#include "core/store/synclinks.h"
#include "core/store/tasklist.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"

#include <gtest/gtest.h>

// Every change of a linked layer leaves a journal row in the transaction of
// the change; an unlinked layer's changes leave none.
namespace {

class SyncJournalTest : public ::testing::Test
{
protected:
    SyncJournalTest()
    {
        linked = store.addLayer(QStringLiteral("Shared"));
        plain = store.primaryId();
        // Loaded after addLayer, because content() names layers by name and the stores are built
        // on this list.
        layers.LoadLayerList();
        SyncLinks::Link link;
        link.layerId = linked;
        link.url = QStringLiteral("https://dav.example/cal/");
        EXPECT_TRUE(SyncLinks::AddLink(store.db(), link));
    }

    // One fixed one-hour, not all-day slot; only the layer and the subject vary, so each save
    // differs from the last only in what the test changes.
    TNoteEditorContent content(const QString &layer, const QString &subject)
    {
        TNoteEditorContent c;
        c.layerName = layer;
        c.start = EncodeDateTime(2026, 5, 1, 9, 0);
        c.end = EncodeDateTime(2026, 5, 1, 10, 0);
        c.allDay = false;
        c.subject = subject;
        return c;
    }

    // The journal as "change kind id" lines.
    QStringList journal(int layerId)
    {
        std::vector<SyncLinks::JournalEntry> rows;
        EXPECT_TRUE(SyncLinks::ReadJournal(store.db(), layerId, rows));
        QStringList out;
        for (const SyncLinks::JournalEntry &e : rows)
            out.append(QStringLiteral("%1 %2 %3").arg(int(e.change)).arg(int(e.kind)).arg(e.entryId));
        return out;
    }

    // Members are built in declaration order, so store must come first: layers, notes and tasks
    // all take store.db(). prompt answers yes to any question it has no scripted answer for, so
    // the deletion below goes ahead.
    StoreTestDb store;
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    TLayerList layers{store.db()};
    NoteStore notes{store.db(), layers, prompt};
    TaskList tasks{store.db(), layers, prompt, SystemClock::instance()};
    int linked = 0, plain = 0;
};

} // namespace

TEST_F(SyncJournalTest, NotesAndTasksOfALinkedLayerAreJournalledWithTheirChange)
{
    EXPECT_TRUE(layers.Capabilities(linked).synced);
    EXPECT_FALSE(layers.Capabilities(plain).synced);

    const int a = notes.SaveNewNote(content(QStringLiteral("Shared"), QStringLiteral("A"))).id;
    const int p = notes.SaveNewNote(content(QStringLiteral("Primary"), QStringLiteral("P"))).id;
    ASSERT_TRUE(notes.SaveEditedNote(a, content(QStringLiteral("Shared"), QStringLiteral("A2"))).ok);
    // Moved out of the linked layer, and a plain note moved in.
    ASSERT_TRUE(notes.SaveEditedNote(a, content(QStringLiteral("Primary"), QStringLiteral("A3"))).ok);
    ASSERT_TRUE(notes.SaveEditedNote(p, content(QStringLiteral("Shared"), QStringLiteral("P2"))).ok);
    ASSERT_TRUE(notes.DeleteNote(p).ok);
    const int t = tasks.AddTask(QStringLiteral("Buy paint"), QStringLiteral("Shared"));
    tasks.AddTask(QStringLiteral("Plain task"), QStringLiteral("Primary"));
    ASSERT_GT(t, 0);

    const QString note = QString::number(int(SyncLinks::EntryKind::Note));
    const QString task = QString::number(int(SyncLinks::EntryKind::Task));
    auto line = [](SyncLinks::ChangeKind c, const QString &kind, int id) {
        return QStringLiteral("%1 %2 %3").arg(int(c)).arg(kind).arg(id);
    };
    using C = SyncLinks::ChangeKind;
    // Traced: a's save is Added, its subject edit Changed and its move to Primary Removed. p's
    // save in Primary leaves nothing, its move into Shared is Added and its deletion Removed. Only
    // the Shared task adds a line, which gives these six.
    EXPECT_EQ(journal(linked), (QStringList{line(C::Added, note, a), line(C::Changed, note, a),
                                            line(C::Removed, note, a), line(C::Added, note, p),
                                            line(C::Removed, note, p), line(C::Added, task, t)}));
    EXPECT_TRUE(journal(plain).isEmpty());

    // An import into the linked layer is journalled; a sync's own write is not.
    TImportBatch batch(store.db());
    ASSERT_TRUE(batch.Begin(false, false));
    batch.QueuePlainNote(QStringLiteral("{00000000-0000-4000-8000-0000000000AA}"), QStringLiteral("Imported"),
                         QString(), linked, true, EncodeDateTime(2026, 5, 2, 0, 0), EncodeDateTime(2026, 5, 2, 0, 0));
    batch.FlushPlainNotes();
    ASSERT_TRUE(batch.Commit());
    // The six rows above plus one for the imported note.
    EXPECT_EQ(journal(linked).size(), 7);

    SyncLinks::RunWrite write;
    write.layerId = linked;
    SyncLinks::NoteRow down;
    down.subject = QStringLiteral("From the server");
    down.start = down.end = EncodeDateTime(2026, 5, 3, 0, 0);
    down.allDay = true;
    write.notes.push_back({down});
    SyncLinks::Applied applied;
    ASSERT_TRUE(SyncLinks::Apply(store.db(), write, applied));
    EXPECT_EQ(applied.notesAdded.size(), 1);
    // Still seven: the note that Apply added to the linked layer left no row, while
    // applied.notesAdded reports it.
    EXPECT_EQ(journal(linked).size(), 7);

    // Deleting the layer takes its link and journal, not the server's data.
    layers.RemoveLayer(linked);
    EXPECT_TRUE(journal(linked).isEmpty());
    EXPECT_FALSE(SyncLinks::FindLink(store.db(), linked));
}
