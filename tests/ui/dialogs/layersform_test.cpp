/*
 * Drives TLayersForm against a test database, with name entry done by a scripted runner instead of
 * a modal TLayerNameForm. Prompts are answered by ScriptedPrompt, which records the messages and
 * questions. Results are read in two places: the shown list, where each name carries + or - for
 * its check mark, and the LAYERS table. Check marks are written at once, while removals and
 * clearing reach the store only when ApplyResult runs after OK. Cancel undoes all of it.
 */
#include "core/store/layerlist.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"
#include "ui/dialogs/layernameform.h"
#include "ui/dialogs/layersform.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LayersFormTest : public ::testing::Test
{
protected:
    LayersFormTest()
    {
        // Replaces the modal run of the name dialog. It records the caption and preset text, types
        // the next queued name (or an empty one when the queue is empty), presses OK and reports
        // whether the dialog accepted.
        form.setNameDialogRunner([this](TLayerNameForm &dialog) {
            // Reset, so a result left by an earlier run of the same dialog is not taken for
            // acceptance.
            dialog.setResult(QDialog::Rejected);
            dialog.show();
            nameCaptions << dialog.windowTitle();
            presets << dialog.edit()->text();
            dialog.edit()->setText(typed.isEmpty() ? QString() : typed.takeFirst());
            QTest::mouseClick(dialog.findChild<QPushButton *>("btnOk"), Qt::LeftButton);
            const bool ok = dialog.result() == QDialog::Accepted;
            dialog.hide();
            return ok;
        });
    }

    void open()
    {
        form.show();
        ASSERT_TRUE(form.isVisible());
    }
    QPushButton *button(const char *name) { return form.findChild<QPushButton *>(name); }
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    QListWidget *list() { return form.list(); }
    QStringList shown()
    {
        QStringList out;
        // Each entry is the shown name, with + for checked and - for unchecked, in list order.
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text() + (list()->item(i)->checkState() == Qt::Checked ? "+" : "-");
        return out;
    }
    void select(const QString &name)
    {
        const auto found = list()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list()->setCurrentItem(found.first());
    }
    void addLayer(const QString &name)
    {
        typed << name;
        click("btnAddLayer");
    }
    QStringList storedLayers()
    {
        QStringList out;
        // Rows come in the order the table returns them, which in these tests is the order they
        // were added, not the list's sorted order.
        for (const StoredRow &row : store.zodiac().ReadRows("LAYERS"))
            out << row.text("Name") + (StoredBoolToBool(row.text("Visible")) ? "+" : "-");
        return out;
    }
    bool closeWithOk()
    {
        // Setting Rejected before the click lets a refused OK be told apart from an accepted one.
        form.setResult(QDialog::Rejected);
        click("btnOk");
        return form.result() == QDialog::Accepted && !form.isVisible();
    }

    StoreTestDb store;
    // Questions that are not scripted are answered Yes.
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    TLayerList layers{store.db()};
    TLayersForm form{layers, prompt};
    QStringList typed;
    QStringList nameCaptions;
    QStringList presets;
};

TEST_F(LayersFormTest, ButtonStatesFollowTheSelection)
{
    store.addLayer("Work");
    store.addLayer("[OUTLOOK]", true, 1);
    open();
    EXPECT_EQ(form.windowTitle(), "Control data layers");
    // Primary comes first, then the rest ignoring letter case, which puts the bracketed external
    // layer before Work.
    EXPECT_EQ(shown(), (QStringList{"Primary+", "[OUTLOOK]+", "Work+"}));
    auto states = [this] {
        return QString("%1%2%3").arg(button("btnRenameLayer")->isEnabled()).arg(
            button("btnRemoveLayer")->isEnabled()).arg(button("btnClearLayer")->isEnabled());
    };
    // Three digits, with 1 for enabled, for Rename, Remove and Clear. With no selection all are
    // off; Primary can only be cleared, the external layer only removed, and Work allows all
    // three.
    EXPECT_EQ(states(), "000");
    select("Primary");
    EXPECT_EQ(states(), "001");
    select("[OUTLOOK]");
    EXPECT_EQ(states(), "010");
    select("Work");
    EXPECT_EQ(states(), "111");
    EXPECT_FALSE(button("btnAddOutlookLayer")->isEnabled()) << "there is an Outlook layer";
}

// Link is offered for a normal layer that is not linked, Unlink for a linked
// one; the external layer is never linked. A linked layer carries an icon
// and its line, also for screen readers.
TEST_F(LayersFormTest, SyncButtonsFollowTheSelectedLayersLink)
{
    store.addLayer("Work");
    store.addLayer("[OUTLOOK]", true, 1);
    open();
    // With no sync state provider set, Link stays off for every layer.
    EXPECT_FALSE(button("btnSyncLink")->isEnabled()) << "no sync behind the dialog";
    select("Work");
    EXPECT_FALSE(button("btnSyncLink")->isEnabled());

    int linkedId = 0;
    // No layer is linked while linkedId is 0; changing linkedId later changes what the provider
    // reports.
    form.setSyncStateProvider([&](int id) {
        TLayersForm::SyncState s;
        s.linked = id == linkedId;
        s.text = s.linked ? QStringLiteral("Linked; last sync: 2 up.") : QString();
        return s;
    });
    QList<int> linkAsked, unlinkAsked;
    QObject::connect(&form, &TLayersForm::linkLayerRequested, [&](int id) { linkAsked << id; });
    QObject::connect(&form, &TLayersForm::unlinkLayerRequested, [&](int id) { unlinkAsked << id; });
    auto states = [this] {
        return QString("%1%2").arg(button("btnSyncLink")->isEnabled()).arg(button("btnSyncUnlink")->isEnabled());
    };
    const int work = layers.items()[size_t(layers.indexOfName("Work"))].id;
    // Link is on for Primary and Work, which are not linked, and off for the external layer.
    // Unlink is off for all three.
    for (auto [name, expected] : {std::pair{"Primary", "10"}, {"[OUTLOOK]", "00"}, {"Work", "10"}}) {
        select(name);
        EXPECT_EQ(states(), expected) << name;
    }
    click("btnSyncLink");
    EXPECT_EQ(linkAsked, QList<int>{work});

    linkedId = work;
    // The form asks the provider again here, after linkedId has moved to Work.
    form.UpdateSyncStates();
    EXPECT_EQ(states(), "01");
    auto *label = form.findChild<QLabel *>("labSyncState");
    EXPECT_EQ(label->text(), "Linked; last sync: 2 up.");
    const QListWidgetItem *item = list()->findItems("Work", Qt::MatchExactly).first();
    EXPECT_FALSE(item->icon().isNull());
    // The sync line is given to the item as its accessible description as well as to the label.
    EXPECT_EQ(item->data(Qt::AccessibleDescriptionRole).toString(), "Linked; last sync: 2 up.");
    EXPECT_TRUE(list()->findItems("Primary", Qt::MatchExactly).first()->icon().isNull());
    click("btnSyncUnlink");
    EXPECT_EQ(unlinkAsked, QList<int>{work});
    EXPECT_EQ(shown(), (QStringList{"Primary+", "[OUTLOOK]+", "Work+"})) << "the names stay as they are";
}

TEST_F(LayersFormTest, AddingChecksNamesAndSortsTheList)
{
    open();
    EXPECT_TRUE(button("btnAddOutlookLayer")->isEnabled());
    addLayer("beta");
    addLayer("Alpha");
    addLayer("gamma");
    EXPECT_EQ(nameCaptions.first(), "Add New Layer");
    // Each add opens the name dialog preset with NewLayer. The new names are then sorted after
    // Primary, so Alpha comes before beta.
    EXPECT_EQ(presets.first(), "NewLayer");
    EXPECT_EQ(shown(), (QStringList{"Primary+", "Alpha+", "beta+", "gamma+"}));
    EXPECT_EQ(list()->currentItem()->text(), "gamma") << "the new layer is selected";

    // Taken names are refused and the name dialog stays for another try.
    typed << "primary" << "[outlook]" << "";
    click("btnAddLayer");
    click("btnAddLayer");
    click("btnAddLayer");
    // Three names bring only two messages: one for the clash with Primary, which ignores letter
    // case, and one for the reserved external name. The empty name adds nothing and brings no
    // message.
    EXPECT_EQ(prompt.messages, (QStringList{"Selvane|Layer name exist.", "Selvane|Layer name reserved."}));
    EXPECT_EQ(shown().size(), 4);

    // Renaming may change the letter case of the layer's own name.
    select("beta");
    typed << "BETA";
    click("btnRenameLayer");
    EXPECT_EQ(nameCaptions.last(), "Rename Layer");
    // The rename dialog is preset with the layer's current name.
    EXPECT_EQ(presets.last(), "beta");
    EXPECT_EQ(shown(), (QStringList{"Primary+", "Alpha+", "BETA+", "gamma+"}));
    EXPECT_EQ(list()->currentItem()->text(), "BETA");
}

TEST_F(LayersFormTest, CheckMarksAreWrittenAtOnce)
{
    store.addLayer("Work");
    open();
    // Row 1 is Work, and the store changes before any OK.
    list()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(storedLayers(), (QStringList{"Primary+", "Work-"}));
}

TEST_F(LayersFormTest, OkNeedsOneShownLayer)
{
    store.addLayer("Work");
    open();
    list()->item(0)->setCheckState(Qt::Unchecked);
    list()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(closeWithOk());
    EXPECT_EQ(prompt.messages, QStringList{"Selvane|You must select at least one layer"});
    // After the refused OK, Primary is checked again and selected, both in the list and in the
    // store, so the second OK succeeds.
    EXPECT_EQ(shown(), (QStringList{"Primary+", "Work-"}));
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_EQ(storedLayers(), (QStringList{"Primary+", "Work-"}));
    EXPECT_TRUE(closeWithOk());
}

TEST_F(LayersFormTest, RemoveThenAddTheSameNameAndOk)
{
    const int oldWork = store.addLayer("Work");
    const int note = store.addNote("old", EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1), oldWork);
    store.addRule(note, true, 0, 0, 1, 0, 0, -1, EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1));
    store.addTask("old task", oldWork, 0);
    open();
    select("Work");
    click("btnRemoveLayer");
    EXPECT_EQ(prompt.questions, QStringList{"Selvane|Remove Layer: Work?"});
    EXPECT_EQ(shown(), QStringList{"Primary+"});
    addLayer("Work");
    EXPECT_EQ(shown(), (QStringList{"Primary+", "Work+"}));
    ASSERT_TRUE(closeWithOk());
    // ApplyResult carries out the pending removal and lists the old id among the hidden ones.
    const auto changes = form.ApplyResult(form.result());
    EXPECT_TRUE(changes.hidden.contains(oldWork));

    EXPECT_EQ(storedLayers(), (QStringList{"Primary+", "Work+"}));
    // The re-added Work is a new layer with a new id, and the old layer's note, rule and task are
    // gone.
    EXPECT_NE(layers.LayerIdByName("Work"), oldWork);
    EXPECT_EQ(store.count("NOTES"), 0);
    EXPECT_EQ(store.count("REPEAT"), 0);
    EXPECT_EQ(store.count("TASKS"), 0);
}

TEST_F(LayersFormTest, ClearingWaitsForOk)
{
    const int work = store.addLayer("Work");
    store.addNote("keep?", EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1), work);
    open();
    select("Work");
    // The first clear is answered No and the second, unscripted, Yes. The note stays until
    // ApplyResult.
    prompt.answer(false);
    click("btnClearLayer");
    select("Work");
    click("btnClearLayer");
    EXPECT_EQ(prompt.questions, (QStringList{"Selvane|Clear Layer Data: Work?", "Selvane|Clear Layer Data: Work?"}));
    EXPECT_EQ(store.count("NOTES"), 1) << "nothing is deleted before OK";
    ASSERT_TRUE(closeWithOk());
    form.ApplyResult(form.result());
    EXPECT_EQ(store.count("NOTES"), 0);
    EXPECT_EQ(storedLayers(), (QStringList{"Primary+", "Work+"}));
}

TEST_F(LayersFormTest, CancelRestoresEverything)
{
    const int work = store.addLayer("Work");
    store.addLayer("Home");
    store.addLayer("Hidden", false);
    store.addNote("stays", EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1), work);
    open();
    select("Work");
    click("btnRemoveLayer");
    select("Home");
    typed << "Work"; // the removed layer's name is free in this opening
    click("btnRenameLayer");
    addLayer("Fresh");
    select("Hidden");
    list()->currentItem()->setCheckState(Qt::Checked);
    select("Primary");
    click("btnClearLayer");
    // By now Hidden is checked, Home has been renamed to Work, Fresh has been added and Primary is
    // marked for clearing.
    EXPECT_EQ(shown(), (QStringList{"Primary+", "Fresh+", "Hidden+", "Work+"}));

    click("btnCancel");
    EXPECT_FALSE(form.isVisible());
    form.ApplyResult(form.result());
    // After Cancel the store is as it was: the rename, removal, addition and check mark are
    // undone, and the note is kept.
    EXPECT_EQ(storedLayers(), (QStringList{"Primary+", "Work+", "Home+", "Hidden-"}));
    EXPECT_EQ(store.count("NOTES"), 1);

    // The next opening shows the restored list.
    open();
    // Reopening rebuilds the list from the store and sorts it again.
    EXPECT_EQ(shown(), (QStringList{"Primary+", "Hidden-", "Home+", "Work+"}));
}

TEST_F(LayersFormTest, ImportAndExportRunTheMainWindowCommands)
{
    QAction importAction("Import"), exportAction("Export");
    int imports = 0, exports = 0;
    QObject::connect(&importAction, &QAction::triggered, [&] { ++imports; });
    QObject::connect(&exportAction, &QAction::triggered, [&] { ++exports; });
    // The buttons run the given actions, and Export follows the action's enabled state.
    form.bindCommands(&importAction, &exportAction);
    open();
    click("btnImport");
    click("btnExport");
    click("btnExport");
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(exports, 2);
    exportAction.setEnabled(false);
    EXPECT_FALSE(button("btnExport")->isEnabled());
}

} // namespace
