/*
 * Checks the task name and layer choice in TEditTaskForm. The fixture gives the form a combo of
 * offered layers, whose item data are layer ids, and a lookup from id to name that also knows a
 * layer not offered (id 7). Each run clears the result, shows the form, applies the typing,
 * presses OK and reports whether the form accepted.
 */
#include "ui/dialogs/edittaskform.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct EditTaskFixture : ::testing::Test
{
    EditTaskFixture()
    {
        tabLayers.addItem("Primary", 1);
        tabLayers.addItem("Work", 5);
        form.setLayerSource(&tabLayers);
        // Id 7 has a name but no item in tabLayers, which the second test relies on.
        form.setLayerNameLookup([](int id) {
            return id == 1 ? QString("Primary") : id == 5 ? QString("Work") : id == 7 ? QString("Hidden") : QString();
        });
    }
    bool run(const std::function<void()> &typing)
    {
        // Reset first, so an Accepted left by an earlier run cannot pass as this run's result.
        form.setResult(QDialog::Rejected);
        form.show();
        typing();
        QTest::mouseClick(form.findChild<QPushButton *>("btnOk"), Qt::LeftButton);
        return form.result() == QDialog::Accepted;
    }

    QComboBox tabLayers;
    TEditTaskForm form;
};

TEST_F(EditTaskFixture, OffersTheTabsLayersAndReturnsTheChoice)
{
    form.setTaskText("Buy milk");
    form.setLayerId(1);
    ASSERT_TRUE(run([&] {
        EXPECT_EQ(form.windowTitle(), "Edit Task");
        EXPECT_EQ(form.comboLayer()->count(), 2);
        EXPECT_EQ(form.comboLayer()->currentText(), "Primary");
        form.editTaskName()->setText("Buy oat milk");
        form.comboLayer()->setCurrentIndex(1);
    }));
    EXPECT_EQ(form.taskText(), "Buy oat milk");
    EXPECT_EQ(form.layerId(), 5);
}

TEST_F(EditTaskFixture, ALayerNoLongerOfferedOpensEmptyAndIsKept)
{
    form.setLayerId(7);
    // The layer that is not offered leaves the combo with no current item, yet OK keeps id 7.
    ASSERT_TRUE(run([&] { EXPECT_EQ(form.comboLayer()->currentIndex(), -1); }));
    EXPECT_EQ(form.layerId(), 7);

    // A typed name that is not offered keeps the task's layer too; a typed
    // offered name chooses it.
    ASSERT_TRUE(run([&] { form.comboLayer()->setEditText("Nowhere"); }));
    EXPECT_EQ(form.layerId(), 7);
    // The match against offered names ignores letter case: "work" selects Work, id 5.
    ASSERT_TRUE(run([&] { form.comboLayer()->setEditText("work"); }));
    EXPECT_EQ(form.layerId(), 5);
}

TEST_F(EditTaskFixture, CancelLeavesTheLayer)
{
    form.setLayerId(1);
    form.show();
    // A choice made before Cancel is discarded.
    form.comboLayer()->setCurrentIndex(1);
    QTest::mouseClick(form.findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(form.layerId(), 1);
}

} // namespace
