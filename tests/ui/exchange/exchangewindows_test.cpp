#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "ui/app/fixture.h"
#include "ui/exchange/exchangecontroller.h"
#include "ui/exchange/exportform.h"
#include "ui/exchange/importform.h"
#include "ui/exchange/progressform.h"
#include "ui/exchange/whenshown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

TEST(ExchangeForms, ExportChoicesFollowTheirRules)
{
    TExportForm form;
    form.Prepare({{"Primary", 1, true}, {"Work", 2, false}});
    EXPECT_TRUE(form.btnExport->isEnabled());
    EXPECT_EQ(form.OnlyLayerName(), "Primary");
    form.btnNone->click();
    EXPECT_FALSE(form.btnExport->isEnabled());
    form.btnInvert->click();
    EXPECT_TRUE(form.btnExport->isEnabled());
    EXPECT_EQ(form.Options().layerIds, (QList<int>{1, 2}));
    EXPECT_TRUE(form.OnlyLayerName().isEmpty());

    form.ckboxTasks->click(); // Tasks off, remembered
    form.comboFormat->setCurrentIndex(1);
    EXPECT_TRUE(form.ckboxNotes->isChecked());
    EXPECT_FALSE(form.ckboxTasks->isChecked());
    EXPECT_FALSE(form.ckboxNotes->isEnabled());
    EXPECT_EQ(form.Options().format, TExportOptions::Csv);
    form.comboFormat->setCurrentIndex(0);
    EXPECT_TRUE(form.ckboxNotes->isEnabled());
    EXPECT_FALSE(form.ckboxTasks->isChecked());
    form.ckboxNotes->click();
    EXPECT_FALSE(form.btnExport->isEnabled()) << "neither Notes nor Tasks";

    form.pickEndDate->setDate(QDate(2000, 1, 1));
    form.pickStartDate->setDate(QDate(2001, 1, 1));
    EXPECT_EQ(form.pickEndDate->date(), QDate(2001, 1, 1));
}

TEST(ExchangeForms, ImportChoices)
{
    TImportForm form;
    form.SetPreview({"  b", "  a"}, {});
    form.SetLayers({{"Primary", 1, true}, {"Work", 2, true}});
    EXPECT_EQ(form.lboxNotes->item(0)->text(), "  a") << "sorted";
    EXPECT_TRUE(form.ckboxNotes->isChecked());
    EXPECT_FALSE(form.ckboxTasks->isEnabled());
    EXPECT_FALSE(form.cmbLayer->isEnabled());
    EXPECT_TRUE(form.ImportAsNewLayer());
    form.rbOldLayer->click();
    EXPECT_TRUE(form.rbDupReplace->isEnabled());
    form.cmbLayer->setCurrentIndex(1);
    form.rbDupReplace->click();
    const TImportOptions o = form.Options();
    EXPECT_EQ(o.targetLayerId, 2);
    EXPECT_EQ(o.duplicates, TImportOptions::Replace);
    form.ckboxNotes->click();
    EXPECT_FALSE(form.btnImport->isEnabled());
}

TEST(ExchangeForms, IcalendarChoices)
{
    TExportForm exportForm;
    exportForm.Prepare({{"Primary", 1, true}});
    exportForm.comboFormat->setCurrentIndex(2);
    EXPECT_TRUE(exportForm.ckboxTasks->isEnabled()) << "iCalendar carries tasks as to-dos";
    EXPECT_EQ(exportForm.Options().format, TExportOptions::Ical);

    TImportForm form;
    form.SetPreview({"  a"}, {});
    form.SetExpansion(0, 2025, 2031);
    EXPECT_TRUE(form.pnlExpansion->isHidden());
    form.SetExpansion(2, 2025, 2031);
    EXPECT_FALSE(form.pnlExpansion->isHidden());
    form.spinFirstYear->setValue(2040);
    EXPECT_EQ(form.spinLastYear->value(), 2040) << "the last year follows the first";
    EXPECT_TRUE(form.ckboxSubDaily->isHidden()) << "no event in the file repeats hourly or more often";
    TImportOptions o = form.Options();
    EXPECT_EQ(o.firstYear, 2040);
    EXPECT_EQ(o.lastYear, 2040);
    EXPECT_EQ(o.maxOccurrences, 10000);
    EXPECT_FALSE(o.subDaily);

    form.SetExpansion(2, 2025, 2031, 1);
    EXPECT_FALSE(form.ckboxSubDaily->isHidden());
    EXPECT_FALSE(form.ckboxSubDaily->isChecked()) << "sub-daily rules come only when asked for";
    form.ckboxSubDaily->click();
    form.spinMaxOccurrences->setValue(250);
    o = form.Options();
    EXPECT_TRUE(o.subDaily);
    EXPECT_EQ(o.maxOccurrences, 250);
}

class ExchangeWindowTest : public MainFormTest
{
};

TEST_F(ExchangeWindowTest, ExportThenImportAsNewLayer)
{
    TMainForm &main = makeForm();
    ASSERT_TRUE(main.StartedUp());
    TOpenCalendar &cal = main.calendar();
    const int work = cal.layers()->AddLayer(QStringLiteral("Work"));
    SqliteStatement q = cal.database().connection().prepare(QStringLiteral(
        "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, GUID) "
        "VALUES ('Dentist', '', ?, 0, 0, 'False', '2008-03-03 10:00:00.000', '2008-03-03 11:00:00.000', "
        "'{AAAAAAAA-0000-0000-0000-000000000001}')"));
    q.bind(1, work);
    ASSERT_TRUE(q.exec());
    SqliteStatement task = cal.database().connection().prepare(QStringLiteral(
        "INSERT INTO TASKS (Subject, Layer_ID, No, Done, StartDateTime, GUID) "
        "VALUES ('Pay rent', ?, 1, 'False', '2008-03-01 09:00:00.000', '{AAAAAAAA-0000-0000-0000-000000000002}')"));
    task.bind(1, work);
    ASSERT_TRUE(task.exec());
    cal.ReloadLayers();

    TExchangeController *exchange = main.exchange();
    ASSERT_TRUE(exchange);
    const QString file = env.filePath(QStringLiteral("Work.slv"));
    QString proposed;
    exchange->setFileChoosers(
        [&](const QString &name, const QString &) {
            proposed = name;
            return env.filePath(QStringLiteral("Work.txt"));
        },
        [&](const QString &) { return file; });

    TExportForm *exportForm = exchange->exportForm();
    whenShown(exportForm, [&] {
        for (int i = 0; i < exportForm->cklstboxLayers->count(); ++i) {
            QListWidgetItem *item = exportForm->cklstboxLayers->item(i);
            item->setCheckState(item->text() == "Work" ? Qt::Checked : Qt::Unchecked);
        }
        exportForm->btnExport->click();
        exportForm->btnCancel->click();
    });
    main.actions().Export->trigger();
    EXPECT_EQ(proposed, "Work.slv");
    ASSERT_FALSE(prompt.messages.isEmpty());
    EXPECT_EQ(prompt.messages.back(), "Selvane|SLV Data exported successfully.");
    EXPECT_EQ(cal.busy().Activity(), TBusyState::ActivityIdle);
    EXPECT_FALSE(exchange->progress().isShown());

    TImportForm *importForm = exchange->importForm();
    whenShown(importForm, [&] {
        EXPECT_EQ(importForm->lboxNotes->count(), 1);
        importForm->btnImport->click();
    });
    QSignalSpy changed(&cal, &TOpenCalendar::changed);
    main.actions().Import->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(prompt.messages.back(), QStringLiteral("Selvane|SLV data imported successfully."), 10000);
    // The calendar announced the new layer once, and has it loaded already.
    ASSERT_EQ(changed.count(), 1);
    const auto change = changed.front().front().value<TCalendarChange>();
    EXPECT_EQ(cal.busy().Activity(), TBusyState::ActivityIdle);
    const int added = cal.layers()->LayerIdByName(QStringLiteral("Work(1)"));
    EXPECT_GT(added, 0);
    EXPECT_EQ(change.layers.added, QList<int>{added});
    EXPECT_EQ(change.layersRewritten, QList<int>{added});
    // The Tasks tab shows the imported task.
    ASSERT_EQ(change.tasks.added.size(), 1);
    bool shown = false;
    for (const TTaskItem &item : cal.tasks()->items())
        shown |= item.id == change.tasks.added.front();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(exchange->progress().isShown());
}

TEST_F(ExchangeWindowTest, BrokenFileIsReportedAndNothingIsShown)
{
    TMainForm &main = makeForm();
    ASSERT_TRUE(main.StartedUp());
    TExchangeController *exchange = main.exchange();
    exchange->setFileChoosers({}, [](const QString &) { return testDataPath("exchange/truncated.slv"); });
    main.actions().Import->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!prompt.messages.isEmpty(), 10000);
    EXPECT_TRUE(prompt.messages.back().contains("marks")) << qPrintable(prompt.messages.back());
    EXPECT_EQ(prompt.kinds.back(), ScriptedPrompt::Kind::Warning);
    EXPECT_EQ(main.calendar().busy().Activity(), TBusyState::ActivityIdle);
    EXPECT_FALSE(exchange->importForm()->isVisible());
}
