/*
 * Exercises TLayerList and TLayersDialogState against a throwaway StoreTestDb database, with
 * ScriptedPrompt answering the message boxes. Each test seeds layers and entries through the store
 * helper, then drives the list directly or through the dialog state. The dialog's Show loads the
 * list before row-based calls such as RemoveLayer, RenameLayer and SetChecked. Some dialog changes
 * reach the table at once: new rows, and the suffixed names of removed rows. Others wait for
 * ApplyOk or ApplyCancel, so the tests read the table with raw SQL to tell the two apart; both
 * calls return change sets of layer ids to hide, show and remove.
 */
#include "core/store/layerlist.h"
#include "core/store/layersdialogstate.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"

#include <gtest/gtest.h>

namespace {

// Reads the names in the order the list holds them, so a comparison also checks the list's
// sorting.
QStringList names(const TLayerList &list)
{
    QStringList out;
    for (const TLayerItem &item : list.items())
        out << item.name;
    return out;
}

// Same order as names(), keeping only rows whose check mark is set.
QStringList checkedNames(const TLayerList &list)
{
    QStringList out;
    for (const TLayerItem &item : list.items()) {
        if (item.checked)
            out << item.name;
    }
    return out;
}

// Members are built in declaration order. The list needs the database and the dialog needs both
// the list and the prompt, so moving a field above what it uses would hand it an unbuilt object.
// The prompt answers yes to any question the test did not script.
class LayersTest : public ::testing::Test
{
protected:
    StoreTestDb store;
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    TLayerList layers{store.db()};
    TLayersDialogState dialog{layers, prompt};
};

} // namespace

TEST_F(LayersTest, NewDatabaseListsPrimaryWithItsButtons)
{
    dialog.Show();
    // A new database holds just the Primary layer, shown and checked.
    ASSERT_EQ(names(layers), QStringList{"Primary"});
    EXPECT_TRUE(layers.items()[0].checked);
    // Primary's row has only its third button on; with no row selected (-1) every button is off.
    EXPECT_EQ(dialog.buttonStates(0), (TLayersDialogState::ButtonStates{false, false, true}));
    EXPECT_EQ(dialog.buttonStates(-1), (TLayersDialogState::ButtonStates{false, false, false}));
    EXPECT_TRUE(dialog.addOutlookLayerEnabled());
    // "Primary" can be neither removed nor renamed, whatever the caller tries.
    EXPECT_FALSE(dialog.RemoveLayer(0));
    // RenameLayer returns the row the layer ends on, so Primary stays at row 0 under its own name.
    EXPECT_EQ(dialog.RenameLayer(0, "Main"), 0);
    // Both refusals happen without putting a question to the user.
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_EQ(names(layers), QStringList{"Primary"});
}

TEST_F(LayersTest, OrderAndLookups)
{
    // Layers are added out of name order so the load's sorting shows; gamma starts hidden.
    store.addLayer("beta");
    store.addLayer("gamma", false);
    const int alpha = store.addLayer("Alpha");
    const int outlook = store.addLayer("[OUTLOOK]", true, 1);
    int reported = -1;
    layers.setOutlookLayerHandler([&](int id) { reported = id; });

    // Before the list is loaded the lookups read the table.
    EXPECT_EQ(layers.LayerIdByName("ALPHA"), alpha);
    EXPECT_EQ(layers.LayerNameById(alpha), "Alpha");
    EXPECT_FALSE(layers.IsLayerVisible(layers.LayerIdByName("gamma")));
    // An unknown name yields 0.
    EXPECT_EQ(layers.LayerIdByName("nothing"), 0);

    // Loading puts Primary first and the Outlook layer second, then the rest by name, and reports
    // the Outlook layer's id to the handler.
    layers.LoadLayerList();
    EXPECT_EQ(names(layers), (QStringList{"Primary", "[OUTLOOK]", "Alpha", "beta", "gamma"}));
    EXPECT_EQ(reported, outlook);
    EXPECT_EQ(layers.LayerIdByName("alpha"), alpha);
    EXPECT_EQ(layers.LayerNameById(alpha), "Alpha");
    // Unknown ids give an empty name and count as hidden.
    EXPECT_EQ(layers.LayerNameById(999), QString());
    EXPECT_TRUE(layers.IsLayerVisible(alpha));
    EXPECT_FALSE(layers.IsLayerVisible(layers.LayerIdByName("gamma")));
    EXPECT_FALSE(layers.IsLayerVisible(999));

    // Combo boxes offer the shown layers, never the Outlook layer.
    QStringList combo;
    for (const TLayerItem &item : layers.LayerComboItems())
        combo << item.name;
    EXPECT_EQ(combo, (QStringList{"Primary", "Alpha", "beta"}));

    // The Outlook row, row 1 after sorting, has only its middle button on, and while it exists no
    // second Outlook layer can be added.
    TLayersDialogState::ButtonStates outlookButtons{false, true, false};
    dialog.Show();
    EXPECT_EQ(dialog.buttonStates(1), outlookButtons);
    // Alpha, an ordinary layer at row 2, has all three buttons on.
    EXPECT_EQ(dialog.buttonStates(2), (TLayersDialogState::ButtonStates{true, true, true}));
    EXPECT_FALSE(dialog.addOutlookLayerEnabled());
}

TEST_F(LayersTest, VisibleColumnReadsAsText)
{
    const int yes = store.addLayer("Y");
    const int zero = store.addLayer("Z");
    // The column holds text: the word 'yes' reads as visible, while a stored integer 0 reads as
    // hidden.
    store.scalar("UPDATE LAYERS SET Visible = 'yes' WHERE ID = ?", {yes});
    store.scalar("UPDATE LAYERS SET Visible = 0 WHERE ID = ?", {zero});
    EXPECT_TRUE(layers.IsLayerVisible(yes));
    EXPECT_FALSE(layers.IsLayerVisible(zero));
}

TEST_F(LayersTest, NameCheck)
{
    const int work = store.addLayer("Work");
    using NC = TLayerList::NameCheck;
    // typed is the candidate; rename and current tell the check whether it replaces an existing
    // name.
    struct Case { QString typed; bool rename; QString current; NC verdict; };
    // Matches ignore case: 'primary' clashes with Primary, and renaming Work to WORK is accepted
    // because the only match is its own name. '[outlook]' is reserved whether or not an Outlook
    // layer exists, as the check after adding one confirms. Quotes, percent signs and SQL words
    // are accepted as plain text.
    const Case before[] = {
        {"", false, "", NC::Empty},
        {"primary", false, "", NC::Exists},
        {"WORK", true, "Work", NC::Accepted},
        {"Primary", true, "Work", NC::Exists},
        {"[outlook]", false, "", NC::Reserved},
        {"Home'); DROP TABLE LAYERS; --", false, "", NC::Accepted},
        {"100% 'quoted' _x_", false, "", NC::Accepted},
    };
    for (const Case &c : before)
        EXPECT_EQ(layers.CheckLayerName(c.typed, c.rename, c.current), c.verdict) << qPrintable(c.typed);
    store.addLayer("[OUTLOOK]", true, 1);
    EXPECT_EQ(layers.CheckLayerName("[outlook]", false, ""), NC::Reserved);
    EXPECT_EQ(TLayerList::NameCheckMessage(NC::Exists), "Layer name exist.");
    EXPECT_EQ(TLayerList::NameCheckMessage(NC::Reserved), "Layer name reserved.");

    // A layer marked for removal still holds its changed name.
    dialog.Show();
    dialog.RemoveLayer(layers.indexOfName("Work"));
    EXPECT_EQ(layers.CheckLayerName("Work", false, ""), NC::Accepted);
    EXPECT_EQ(layers.CheckLayerName("work_removed_layer", false, ""), NC::Exists);
    // The suffixed name is already in the table before OK, which frees the old name for reuse
    // while the row waits to be deleted.
    EXPECT_EQ(store.scalar("SELECT Name FROM LAYERS WHERE ID = ?", {work}).toString(), "Work_removed_layer");
}

TEST_F(LayersTest, NamesFullOfQuotesAndKeywordsAreStoredAsTyped)
{
    const QString name = "O'Brien\"; DELETE FROM NOTES; 50%";
    dialog.Show();
    const int row = dialog.AddLayer(name);
    // AddLayer returns a row index; the assert stops a negative one from indexing items().
    ASSERT_GE(row, 0);
    EXPECT_EQ(layers.items()[static_cast<size_t>(row)].name, name);
    EXPECT_EQ(layers.LayerIdByName(name.toUpper()), layers.items()[static_cast<size_t>(row)].id);
    // Two rows means the new layer was inserted as soon as it was added, next to Primary.
    EXPECT_EQ(store.count("LAYERS"), 2);
    // A rename can move the row in the sorted list, so the returned index is used rather than row.
    const int renamed = dialog.RenameLayer(row, "x' OR '1'='1");
    EXPECT_EQ(layers.items()[static_cast<size_t>(renamed)].name, "x' OR '1'='1");
    // Primary's row is still there under its own name after the quoted rename.
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM LAYERS WHERE Name = 'Primary'").toInt(), 1);
}

TEST_F(LayersTest, RenameLeavesTheOutlookLayer)
{
    const int outlook = store.addLayer("[OUTLOOK]", true, 1);
    // A rename by name aimed at the Outlook layer, in any letter case, changes nothing, and by id
    // it returns false.
    layers.RenameLayer("[outlook]", "Mine");
    EXPECT_FALSE(layers.RenameLayerById(outlook, "Mine"));
    EXPECT_EQ(store.scalar("SELECT Name FROM LAYERS WHERE ID = ?", {outlook}).toString(), "[OUTLOOK]");
    // An unknown old name creates no row.
    layers.RenameLayer("nobody", "Mine");
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM LAYERS WHERE Name = 'Mine'").toInt(), 0);
}

TEST_F(LayersTest, ClearLayerDataTakesRulesOfItsNotesAndAlarms)
{
    const int work = store.addLayer("Work");
    const int home = store.addLayer("Home");
    const TDateTime t = EncodeDateTime(2010, 3, 1, 9, 0);
    const int n1 = store.addNote("weekly", t, t + 0.1, work);
    // r1 belongs to a note and r2 to a standalone alarm on Work; r3 belongs to a note on Home and
    // must survive.
    const int r1 = store.addRule(n1, true, 1, 0, 1, 2, 0, 3, t, t + 0.1);
    const int a1 = store.addAlarm("standalone", t, work);
    const int r2 = store.addRule(a1, false, 0, 0, 1, 0, 0, 3, t, t);
    const int n2 = store.addNote("other", t, t + 0.1, home);
    const int r3 = store.addRule(n2, true, 0, 0, 1, 0, 0, 3, t, t);
    store.addTask("work task", work, 0);
    store.addTask("home task", home, 0);
    store.scalar("INSERT INTO SNOOZE (Alarm_ID) VALUES (?)", {a1});

    // The list's ClearLayerData deletes at once, unlike the dialog's, which waits for OK.
    layers.ClearLayerData(work);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM REPEAT WHERE ID IN (?, ?)", {r1, r2}).toInt(), 0);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM REPEAT WHERE ID = ?", {r3}).toInt(), 1);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM NOTES WHERE Layer_ID = ?", {work}).toInt(), 0);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM ALARMS WHERE Layer_ID = ?", {work}).toInt(), 0);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM TASKS WHERE Layer_ID = ?", {work}).toInt(), 0);
    EXPECT_EQ(store.count("NOTES"), 1);
    EXPECT_EQ(store.count("TASKS"), 1);
    EXPECT_EQ(store.count("SNOOZE"), 1);
    // Primary, Work and Home all remain: only Work's contents go.
    EXPECT_EQ(store.count("LAYERS"), 3);
    // No transaction is left open afterwards.
    EXPECT_FALSE(store.db().inTransaction());
}

TEST_F(LayersTest, RemoveAndAddTheSameNameThenOk)
{
    const int oldWork = store.addLayer("Work");
    const TDateTime t = EncodeDateTime(2010, 3, 1, 9, 0);
    const int note = store.addNote("old note", t, t + 0.1, oldWork);
    store.addRule(note, true, 0, 0, 1, 0, 0, 3, t, t);
    store.addTask("old task", oldWork, 0);

    dialog.Show();
    // Removal asks first; the prompt records caption and text joined by a bar.
    ASSERT_TRUE(dialog.RemoveLayer(layers.indexOfName("Work")));
    EXPECT_EQ(prompt.questions.last(), "Selvane|Remove Layer: Work?");
    EXPECT_EQ(names(layers), QStringList{"Primary"});
    // The removed row leaves the list and its name is free at once.
    EXPECT_EQ(layers.CheckLayerName("Work", false, ""), TLayerList::NameCheck::Accepted);
    const int row = dialog.AddLayer("Work");
    const int newWork = layers.items()[static_cast<size_t>(row)].id;
    // CanClose is checked before ApplyOk, as it would be on pressing OK.
    ASSERT_TRUE(dialog.CanClose());
    const auto changes = dialog.ApplyOk();

    // Only the new Work row is left: on OK the old suffixed row is deleted together with its note,
    // rule and task.
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM LAYERS WHERE Name LIKE 'Work%'").toInt(), 1);
    EXPECT_EQ(store.scalar("SELECT ID FROM LAYERS WHERE Name = 'Work'").toInt(), newWork);
    EXPECT_EQ(store.count("NOTES"), 0);
    EXPECT_EQ(store.count("REPEAT"), 0);
    EXPECT_EQ(store.count("TASKS"), 0);
    // The change sets name the old id among the layers to hide and the new id among those to show.
    EXPECT_TRUE(changes.hidden.contains(oldWork));
    EXPECT_TRUE(changes.shown.contains(newWork));
    EXPECT_EQ(names(layers), (QStringList{"Primary", "Work"}));
    EXPECT_FALSE(store.db().inTransaction());
}

TEST_F(LayersTest, CancelRestoresNamesAndCheckMarksAndDropsNewLayers)
{
    const int home = store.addLayer("Home");
    const int work = store.addLayer("Work");
    const int hobby = store.addLayer("Hobby", false);
    const int gone = store.addLayer("Gone");
    dialog.Show();

    // Rename Work to WORK (case only), swap the names of Home and Hobby over
    // a third name, hide Home, show Hobby, remove Gone, add two layers and
    // remove one of them again, clear Work.
    dialog.RenameLayer(layers.indexOfName("Work"), "WORK");
    // Home and Hobby trade names through Spare, so for a moment each name belongs to the other
    // layer; Cancel must still give each id back its own name.
    dialog.RenameLayer(layers.indexOfName("Home"), "Spare");
    dialog.RenameLayer(layers.indexOfName("Hobby"), "Home");
    dialog.RenameLayer(layers.indexOfName("Spare"), "Hobby");
    dialog.SetChecked(layers.indexOfId(home), false);
    dialog.SetChecked(layers.indexOfId(hobby), true);
    ASSERT_TRUE(dialog.RemoveLayer(layers.indexOfName("Gone")));
    const int fresh = layers.items()[static_cast<size_t>(dialog.AddLayer("Fresh"))].id;
    // A note on a layer new to this opening must go when Cancel drops the layer.
    store.addNote("fresh note", 1, 1, fresh);
    const int brief = layers.items()[static_cast<size_t>(dialog.AddLayer("Brief"))].id;
    ASSERT_TRUE(dialog.RemoveLayer(layers.indexOfId(brief)));
    // Clearing is only marked here, so the note added after it survives Cancel.
    ASSERT_TRUE(dialog.ClearLayerData(layers.indexOfId(work)));
    store.addNote("work note", 1, 1, work);

    dialog.ApplyCancel();
    // Gone comes back under its own name, the case-only rename is undone and the list is sorted
    // again.
    EXPECT_EQ(names(layers), (QStringList{"Primary", "Gone", "Hobby", "Home", "Work"}));
    EXPECT_EQ(checkedNames(layers), (QStringList{"Primary", "Gone", "Home", "Work"}));
    EXPECT_EQ(layers.LayerIdByName("Home"), home);
    EXPECT_EQ(layers.LayerIdByName("Hobby"), hobby);
    EXPECT_EQ(layers.LayerIdByName("Gone"), gone);
    // Neither layer added in this opening remains in the table.
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM LAYERS WHERE ID IN (?, ?)", {fresh, brief}).toInt(), 0);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM NOTES WHERE Layer_ID = ?", {fresh}).toInt(), 0);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM NOTES WHERE Layer_ID = ?", {work}).toInt(), 1);
    // Primary plus the four seeded layers.
    EXPECT_EQ(store.count("LAYERS"), 5);
    EXPECT_FALSE(store.db().inTransaction());
}

TEST_F(LayersTest, CancelKeepsAnImportTargetThatExistedBefore)
{
    const int work = store.addLayer("Work");
    dialog.Show();
    store.addNote("imported", 1, 1, work);
    // Notes that arrive on an existing layer during the opening mark it for reload; Cancel keeps
    // the layer and its notes and lists it as shown.
    dialog.AddReloadTarget(work);
    const auto changes = dialog.ApplyCancel();
    EXPECT_EQ(layers.LayerIdByName("Work"), work);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM NOTES WHERE Layer_ID = ?", {work}).toInt(), 1);
    EXPECT_EQ(changes.shown, QList<int>{work});
}

// A layer added in this opening and then linked to a server is kept by
// Cancel, and its entries are loaded like an import target's.
TEST_F(LayersTest, CancelKeepsALayerOfThisOpeningThatWasCommittedTo)
{
    dialog.Show();
    const int linked = layers.items()[static_cast<size_t>(dialog.AddLayer("Linked"))].id;
    const int dropped = layers.items()[static_cast<size_t>(dialog.AddLayer("Dropped"))].id;
    // KeepLayer takes the layer out of this opening's new ones, so Cancel treats it like a layer
    // that was there before.
    EXPECT_TRUE(dialog.CreatedInThisOpening(linked));
    dialog.KeepLayer(linked);
    EXPECT_FALSE(dialog.CreatedInThisOpening(linked));
    const auto changes = dialog.ApplyCancel();
    EXPECT_EQ(names(layers), (QStringList{"Primary", "Linked"}));
    EXPECT_TRUE(changes.removed.contains(dropped));
    EXPECT_FALSE(changes.removed.contains(linked));
    EXPECT_TRUE(changes.shown.contains(linked));
}

TEST_F(LayersTest, OkNeedsOneCheckedLayer)
{
    store.addLayer("Work");
    dialog.Show();
    // Unchecking both rows leaves nothing shown, which CanClose refuses with a warning.
    dialog.SetChecked(0, false);
    dialog.SetChecked(1, false);
    EXPECT_FALSE(dialog.CanClose());
    EXPECT_EQ(prompt.messages.last(), "Selvane|You must select at least one layer");
    EXPECT_EQ(prompt.kinds.back(), ScriptedPrompt::Kind::Warning);
    // The refusal rechecks Primary and writes 'True' to its Visible column, so the next CanClose
    // passes.
    EXPECT_EQ(checkedNames(layers), QStringList{"Primary"});
    EXPECT_EQ(store.scalar("SELECT Visible FROM LAYERS WHERE Name = 'Primary'").toString(), "True");
    EXPECT_TRUE(dialog.CanClose());
}

TEST_F(LayersTest, OkClearsAndHides)
{
    const int work = store.addLayer("Work");
    const int home = store.addLayer("Home");
    store.addNote("work note", 1, 1, work);
    dialog.Show();
    // Scripts one 'no'; the question after it falls back to yes.
    prompt.answer(false);
    EXPECT_FALSE(dialog.ClearLayerData(layers.indexOfId(work)));
    EXPECT_TRUE(dialog.ClearLayerData(layers.indexOfId(work)));
    EXPECT_EQ(prompt.questions.last(), "Selvane|Clear Layer Data: Work?");
    dialog.SetChecked(layers.indexOfId(home), false);
    EXPECT_EQ(store.count("NOTES"), 1); // nothing is deleted before OK
    const auto changes = dialog.ApplyOk();
    EXPECT_EQ(store.count("NOTES"), 0);
    // Work is both hidden and shown because it was cleared and stays checked; Home, unchecked, is
    // only hidden.
    EXPECT_TRUE(changes.hidden.contains(work));
    EXPECT_TRUE(changes.hidden.contains(home));
    EXPECT_TRUE(changes.shown.contains(work));
    EXPECT_FALSE(changes.shown.contains(home));
}

TEST_F(LayersTest, OutlookLayerRemovalCanBeRefusedAndUndone)
{
    const int outlook = store.addLayer("[OUTLOOK]", true, 1);
    int reported = -1;
    layers.setOutlookLayerHandler([&](int id) { reported = id; });
    dialog.Show();
    // Show loads the list, which reports the Outlook layer to the handler.
    EXPECT_EQ(reported, outlook);
    bool allow = false;
    // The check decides whether the Outlook row may be removed; it refuses first, then allows.
    dialog.setOutlookRemovalCheck([&](int) { return allow; });
    EXPECT_FALSE(dialog.RemoveLayer(layers.indexOfId(outlook)));
    allow = true;
    EXPECT_TRUE(dialog.RemoveLayer(layers.indexOfId(outlook)));
    // With the Outlook row pending removal, adding an Outlook layer is enabled again.
    EXPECT_TRUE(dialog.addOutlookLayerEnabled());
    EXPECT_EQ(layers.indexOfId(outlook), -1);
    // Restoring brings the row back under its reserved name, not the suffixed one.
    EXPECT_TRUE(dialog.RestoreRemovedLayer(outlook));
    EXPECT_GE(layers.indexOfId(outlook), 0);
    EXPECT_EQ(layers.LayerNameById(outlook), "[OUTLOOK]");

    dialog.RemoveLayer(layers.indexOfId(outlook));
    dialog.ApplyOk();
    // After OK the handler hears 0 and only Primary's row remains.
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(store.count("LAYERS"), 1);
}
