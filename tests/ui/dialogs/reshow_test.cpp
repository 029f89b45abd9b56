// A minimise and restore of an open dialog sends it show events again. The
// dialogs that do bookkeeping when they open must take only the first one:
// what the user changed before the minimise is still there after the
// restore, and OK or Cancel acts on it.

#include "core/store/layerlist.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"
#include "ui/dialogs/edittaskform.h"
#include "ui/dialogs/findnoteform.h"
#include "ui/dialogs/layernameform.h"
#include "ui/dialogs/layersform.h"
#include "ui/dialogs/settingsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Minimises the window and restores it, the way a user does it from the
// task bar: the restore arrives as a window state change.
void minimiseAndRestore(QWidget &dialog)
{
    dialog.showMinimized();
    QTest::qWait(20);
    ASSERT_TRUE(dialog.isMinimized());
    dialog.showNormal();
    QTest::qWait(20);
    ASSERT_FALSE(dialog.isMinimized());
    ASSERT_TRUE(dialog.isVisible());
}

void click(QWidget &dialog, const char *name)
{
    QPushButton *b = dialog.findChild<QPushButton *>(name);
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// One dialog with opening bookkeeping: built over its own data, opened
// modally by `run` (which acts inside the dialog's loop through `inside`),
// changed, minimised and restored, then closed; `after` checks the outcome.
struct ReshowCase
{
    const char *name;
    std::function<void(std::function<void(QDialog &)> inside)> run;
    std::function<void(QDialog &)> change;
    std::function<void(QDialog &)> stillChanged;
    std::function<void(QDialog &)> close;
    std::function<void()> after;
};

// The fixtures the cases work on.
struct Fixtures
{
    // Layers dialog.
    StoreTestDb store;
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    TLayerList layers{store.db()};
    std::unique_ptr<TLayersForm> layersForm;
    QStringList storedAtStart;
    // Edit Task.
    QComboBox tabLayers;
    TEditTaskForm editTask;
    // Find Note.
    TFindNoteForm findNote;
    // Settings.
    TSettingsForm settings;
    bool launchAtStart = false;

    QStringList storedLayers()
    {
        QStringList out;
        for (const StoredRow &row : store.zodiac().ReadRows("LAYERS"))
            out << row.text("Name") + (StoredBoolToBool(row.text("Visible")) ? "+" : "-");
        return out;
    }
};

QStringList shownLayers(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
    return out;
}

void selectLayer(QListWidget *list, const QString &name)
{
    const auto found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    list->setCurrentItem(found.first());
}

std::vector<ReshowCase> cases(Fixtures &f)
{
    std::vector<ReshowCase> out;

    // Layers: a removal, an addition and a check mark are pending; Cancel
    // undoes all three.
    out.push_back({
        "layers",
        [&f](std::function<void(QDialog &)> inside) {
            f.store.addLayer("Work");
            f.store.addLayer("Home");
            f.storedAtStart = f.storedLayers();
            f.layersForm = std::make_unique<TLayersForm>(f.layers, f.prompt);
            f.layersForm->setNameDialogRunner([](TLayerNameForm &dialog) {
                dialog.edit()->setText("Temp");
                return true;
            });
            QTimer::singleShot(0, f.layersForm.get(), [&f, inside] { inside(*f.layersForm); });
            f.layersForm->Execute();
        },
        [&f](QDialog &dialog) {
            QListWidget *list = f.layersForm->list();
            selectLayer(list, "Work");
            click(dialog, "btnRemoveLayer");
            click(dialog, "btnAddLayer");
            list->findItems("Home", Qt::MatchExactly).first()->setCheckState(Qt::Unchecked);
            EXPECT_EQ(shownLayers(list), (QStringList{"Primary+", "Home-", "Temp+"}));
        },
        [&f](QDialog &) {
            EXPECT_EQ(shownLayers(f.layersForm->list()), (QStringList{"Primary+", "Home-", "Temp+"}));
        },
        [](QDialog &dialog) { click(dialog, "btnCancel"); },
        [&f] { EXPECT_EQ(f.storedLayers(), f.storedAtStart); },
    });

    // Edit Task: the layer and the text chosen before the minimise are saved.
    out.push_back({
        "edit task",
        [&f](std::function<void(QDialog &)> inside) {
            f.tabLayers.addItem("Primary", 1);
            f.tabLayers.addItem("Work", 5);
            f.editTask.setLayerSource(&f.tabLayers);
            f.editTask.setLayerNameLookup([](int id) { return id == 1 ? QString("Primary") : QString("Work"); });
            f.editTask.setLayerId(1);
            f.editTask.setTaskText("Buy milk");
            QTimer::singleShot(0, &f.editTask, [&f, inside] { inside(f.editTask); });
            f.editTask.exec();
        },
        [&f](QDialog &) {
            f.editTask.comboLayer()->setCurrentIndex(1);
            f.editTask.editTaskName()->setText("Buy oat milk");
        },
        [&f](QDialog &) {
            EXPECT_EQ(f.editTask.comboLayer()->currentText(), "Work");
            EXPECT_EQ(f.editTask.editTaskName()->text(), "Buy oat milk");
        },
        [](QDialog &dialog) { click(dialog, "btnOk"); },
        [&f] {
            EXPECT_EQ(f.editTask.result(), QDialog::Accepted);
            EXPECT_EQ(f.editTask.layerId(), 5);
            EXPECT_EQ(f.editTask.taskText(), "Buy oat milk");
        },
    });

    // Find Note: Cancel brings back the text remembered at opening, not the
    // text typed before the minimise.
    out.push_back({
        "find note",
        [&f](std::function<void(QDialog &)> inside) {
            auto *edit = f.findNote.findChild<QLineEdit *>("edText");
            edit->setText("meeting");
            QTimer::singleShot(0, &f.findNote, [&f, inside] { inside(f.findNote); });
            f.findNote.exec();
        },
        [&f](QDialog &) { QTest::keyClicks(f.findNote.findChild<QLineEdit *>("edText"), "lunch"); },
        [](QDialog &) {},
        [](QDialog &dialog) { click(dialog, "btnCancel"); },
        [&f] {
            EXPECT_EQ(f.findNote.result(), QDialog::Rejected);
            EXPECT_EQ(f.findNote.findChild<QLineEdit *>("edText")->text(), "meeting");
        },
    });

    // Settings: an option changed before the minimise is still changed.
    out.push_back({
        "settings",
        [&f](std::function<void(QDialog &)> inside) {
            f.settings.setOptions(ProgramSettings{});
            QTimer::singleShot(0, &f.settings, [&f, inside] { inside(f.settings); });
            f.settings.exec();
        },
        [&f](QDialog &) {
            auto *launch = f.settings.findChild<QCheckBox *>("ckboxLaunch");
            f.launchAtStart = launch->isChecked();
            QTest::mouseClick(launch, Qt::LeftButton);
        },
        [&f](QDialog &) { EXPECT_NE(f.settings.findChild<QCheckBox *>("ckboxLaunch")->isChecked(), f.launchAtStart); },
        [](QDialog &dialog) { click(dialog, "btnCancel"); },
        [] {},
    });
    return out;
}

} // namespace

TEST(DialogReshow, MinimiseAndRestoreKeepsWhatTheUserChanged)
{
    Fixtures probe;
    const size_t count = cases(probe).size();
    for (size_t i = 0; i < count; ++i) {
        Fixtures f;
        const ReshowCase c = cases(f)[i];
        SCOPED_TRACE(c.name);
        bool reached = false;
        c.run([&](QDialog &dialog) {
            reached = true;
            c.change(dialog);
            minimiseAndRestore(dialog);
            c.stillChanged(dialog);
            c.close(dialog);
            if (dialog.isVisible())
                dialog.reject(); // never leave the loop running after a failure
        });
        EXPECT_TRUE(reached);
        c.after();
    }
}
