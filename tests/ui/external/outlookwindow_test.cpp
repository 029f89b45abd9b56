#include "core/app/busystate.h"
#include "core/db/sqlitedb.h"
#include "core/external/outlookdata.h"
#include "core/recurrence/calendardatalist.h"
#include "core/app/productinfo.h"
#include "core/store/layerlist.h"
#include "ui/app/fixture.h"
#include "ui/app/mainview.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/daylistbox.h"
#include "ui/dialogs/layersform.h"
#include "ui/exchange/progressform.h"
#include "ui/external/outlookcontroller.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>

namespace {

QByteArray calendarText(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Selvane tests//EN\r\n" + events + "END:VCALENDAR\r\n";
}

QByteArray event(const char *uid, const char *summary, const char *start, const char *end)
{
    return QByteArray("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTAMP:20080101T000000Z\r\nDTSTART:" + start
        + "\r\nDTEND:" + end + "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

} // namespace

// The main window with its external calendar layer over an .ics file; the
// window's clock stands at 29 February 2008, 14:05.
class OutlookWindowTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        icsPath = env.filePath(QStringLiteral("calendar.ics"));
        OutlookData::WriteSources(settings, {icsPath});
        makeForm();
        ASSERT_TRUE(form->StartedUp());
        outlook = form->outlook();
        ASSERT_NE(outlook, nullptr);
    }

    void writeCalendar(const QByteArray &events)
    {
        QFile f(icsPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(calendarText(events));
    }

    // Runs `start` and waits for the pass it starts.
    TOutlookPassOutcome runPass(const std::function<void()> &start)
    {
        QSignalSpy finished(outlook, &TOutlookController::passFinished);
        start();
        EXPECT_TRUE(outlook->isPassRunning());
        // "Add Outlook Layer" checks the sources first, then imports.
        while (outlook->isPassRunning() && finished.wait(30000)) {}
        EXPECT_FALSE(outlook->isPassRunning());
        EXPECT_EQ(form->busy()->Activity(), TBusyState::ActivityIdle) << "the shell took the activity back";
        return finished.isEmpty() ? TOutlookPassOutcome() : finished.takeLast().at(0).value<TOutlookPassOutcome>();
    }

    int outlookLayer() { return form->calendar().layers()->outlookLayerId(); }

    QStringList notesOf(int layerId)
    {
        QStringList out;
        SqliteStatement q = form->calendar().database().connection().prepare(
            QStringLiteral("SELECT Subject FROM NOTES WHERE Layer_ID = ? ORDER BY StartDateTime"));
        q.bind(1, layerId);
        while (q.step() == SqliteStatement::Step::Row)
            out.append(q.columnText(0));
        return out;
    }

    // Subjects the calendar data list holds for a day (what the grid shows).
    QStringList shownOn(TDateTime day)
    {
        QStringList out;
        for (const auto &line : form->calendar().calendarData()->FillDayList(day).lines)
            out.append(line.text);
        return out;
    }

    QString icsPath;
    TOutlookController *outlook = nullptr;
};

TEST_F(OutlookWindowTest, AddOutlookLayerWithoutReadableSourceWarnsNamingItAndAddsNothing)
{
    // The source file does not exist yet.
    runPass([&] { emit form->editing()->layersForm()->addOutlookLayerRequested(); });
    ASSERT_EQ(prompt.messages.size(), 1);
    const QString text = prompt.messages[0];
    EXPECT_EQ(text, ProductInfo::Name() + u'|'
                        + TOutlookController::NotRunningText({icsPath + QStringLiteral(" (the file does not exist)")}));
    EXPECT_TRUE(text.contains(icsPath + QStringLiteral(" (the file does not exist)"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Outlook is not started")));
    EXPECT_EQ(prompt.kinds[0], ScriptedPrompt::Kind::Warning);
    EXPECT_EQ(outlookLayer(), 0);
    EXPECT_FALSE(outlook->isPassRunning());
}

// A provider that was refused (another interface version) or not found: the
// warning says why before anything about the sources, and no layer is added.
TEST_F(OutlookWindowTest, AddOutlookLayerWithARefusedProviderSaysWhy)
{
    TOutlookFunctions refused;
    refused.problem = QStringLiteral("The calendar provider /x/libselvane-otlimp.so speaks interface version 1.0");
    outlook->setProviderFunctions(refused);
    runPass([&] { emit form->editing()->layersForm()->addOutlookLayerRequested(); });
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(prompt.messages[0], ProductInfo::Name() + u'|' + TOutlookController::NotRunningText({refused.problem}));
    EXPECT_EQ(outlookLayer(), 0);
}

namespace {

// A provider whose sources take as long as the test says: its check waits
// until released.
struct SlowProvider
{
    static inline QSemaphore release{0};
    static inline std::atomic<QThread *> checkedOn{nullptr};
    static int prepare(int) { return 1; }
    static int appointments(const SelvaneOtlHost *, double, double) { return 1; }
    static int tasks(const SelvaneOtlHost *) { return 1; }
    static int available(const SelvaneOtlHost *)
    {
        checkedOn = QThread::currentThread();
        release.tryAcquire(1, 10000);
        return 1;
    }
    static TOutlookFunctions functions() { return {&prepare, &appointments, &tasks, &available, nullptr, {}}; }
};

} // namespace

// Reading the sources for "Add Outlook Layer" never holds up the window: it
// runs on the worker with the progress display, and Cancel gives the window
// back at once and adds no layer.
TEST_F(OutlookWindowTest, AddOutlookLayerReadsOnTheWorkerAndCanBeCancelled)
{
    outlook->setProviderFunctions(SlowProvider::functions());
    SlowProvider::checkedOn = nullptr;
    QSignalSpy finished(outlook, &TOutlookController::passFinished);
    emit form->editing()->layersForm()->addOutlookLayerRequested();
    EXPECT_TRUE(outlook->isChecking());
    EXPECT_TRUE(outlook->progress().isShown());
    ASSERT_NE(outlook->cancelButton(), nullptr);
    EXPECT_FALSE(outlook->cancelButton()->isHidden());
    QTRY_VERIFY(SlowProvider::checkedOn.load() != nullptr);
    EXPECT_NE(SlowProvider::checkedOn.load(), QThread::currentThread()) << "the check ran on the window's thread";

    outlook->cancelButton()->click();
    EXPECT_EQ(form->busy()->Activity(), TBusyState::ActivityIdle);
    EXPECT_FALSE(outlook->progress().isShown());
    SlowProvider::release.release();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(outlookLayer(), 0) << "a cancelled check adds no layer";
    EXPECT_TRUE(prompt.messages.isEmpty());

    // Not cancelled: the layer comes once the check has an answer.
    SlowProvider::release.release();
    runPass([&] { emit form->editing()->layersForm()->addOutlookLayerRequested(); });
    EXPECT_NE(outlookLayer(), 0);
}

TEST_F(OutlookWindowTest, AddedLayerShowsTheEventsAndRefreshFollowsTheFile)
{
    writeCalendar(event("a", "Dentist", "20080228T090000", "20080228T100000")
                  + event("b", "Night shift", "20080229T220000", "20080301T020000")
                  + event("c", "Far away", "20080601T090000", "20080601T100000"));
    const TOutlookPassOutcome first = runPass([&] { emit form->editing()->layersForm()->addOutlookLayerRequested(); });
    EXPECT_EQ(first.notesAdded, 3);
    const int layer = outlookLayer();
    ASSERT_NE(layer, 0);
    EXPECT_EQ(form->calendar().layers()->LayerNameById(layer), TLayerList::OutlookName());
    EXPECT_FALSE(form->editing()->layersForm()->findChild<QPushButton *>(QStringLiteral("btnAddOutlookLayer"))->isEnabled());
    EXPECT_FALSE(outlook->progress().isShown());
    // The grid's lists have them without anything else to do.
    EXPECT_EQ(shownOn(EncodeDate(2008, 2, 28)), QStringList{QStringLiteral("Dentist")});
    EXPECT_EQ(shownOn(EncodeDate(2008, 3, 1)), QStringList{QStringLiteral("Night shift")});

    // The dentist is cancelled and lunch added; Refresh mirrors it.
    writeCalendar(event("b", "Night shift", "20080229T220000", "20080301T020000")
                  + event("d", "Lunch", "20080303T120000", "20080303T130000"));
    runPass([&] { form->actions().Refresh->trigger(); });
    EXPECT_EQ(notesOf(layer), (QStringList{QStringLiteral("Night shift"), QStringLiteral("Night shift"),
                                           QStringLiteral("Lunch")}));
    EXPECT_TRUE(shownOn(EncodeDate(2008, 2, 28)).isEmpty());
    EXPECT_TRUE(outlook->failureText().isEmpty());

    // A source that cannot be read keeps the mirror and says so, also
    // beside a source that reads well.
    QFile(icsPath).open(QIODevice::WriteOnly | QIODevice::Truncate);
    const TOutlookPassOutcome alone = runPass([&] { outlook->RefreshExecute(); });
    EXPECT_EQ(alone.notesDeleted + alone.notesAdded, 0);
    EXPECT_EQ(notesOf(layer).size(), 3);
    const QString second = env.filePath(QStringLiteral("second.ics"));
    {
        QFile f(second);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(calendarText(event("e", "Standup", "20080304T090000", "20080304T091500")));
    }
    OutlookData::WriteSources(settings, {icsPath, second});
    const TOutlookPassOutcome failed = runPass([&] { outlook->RefreshExecute(); });
    EXPECT_EQ(failed.notesDeleted, 0);
    EXPECT_EQ(notesOf(layer).size(), 4);
    const QLabel *panel = form->view().statusPanel(TMainView::StatusPanelCount - 1);
    EXPECT_TRUE(panel->text().contains(QStringLiteral("cannot read ") + icsPath)) << panel->text().toStdString();
}

TEST_F(OutlookWindowTest, RefreshesAreSkippedWhileTheLayerIsHiddenOrAbsent)
{
    QSignalSpy finished(outlook, &TOutlookController::passFinished);
    writeCalendar(event("a", "Dentist", "20080228T090000", "20080228T100000"));
    outlook->RefreshExecute(); // no Outlook layer yet
    outlook->OutlookTimerTimer();
    EXPECT_FALSE(outlook->isPassRunning());

    runPass([&] { emit form->editing()->layersForm()->addOutlookLayerRequested(); });
    finished.clear();
    form->calendar().layers()->SetLayerVisible(outlookLayer(), false);
    outlook->RefreshExecute();
    outlook->OutlookTimerTimer();
    EXPECT_FALSE(outlook->isPassRunning());
    form->calendar().layers()->SetLayerVisible(outlookLayer(), true);
    runPass([&] { outlook->OutlookTimerTimer(); });
    EXPECT_TRUE(form->editing()->layersForm()->outlookRefreshTimer().isActive());
    EXPECT_TRUE(finished.isEmpty() || finished.size() == 1);
}

// As a user would: Layers, "Add Outlook Layer", OK; the day lists of the
// grid show the events.
TEST_F(OutlookWindowTest, LayersDialogAddOutlookLayerThenOkShowsTheEventsInTheGrid)
{
    writeCalendar(event("a", "Dentist", "20080229T090000", "20080229T100000")
                  + event("b", "Night shift", "20080301T220000", "20080302T020000"));
    form->show();
    TLayersForm *dialog = form->editing()->layersForm();
    bool added = false, confirmed = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!dialog->isVisible())
            return;
        if (!added) {
            added = true;
            dialog->findChild<QPushButton *>(QStringLiteral("btnAddOutlookLayer"))->click();
        } else if (!outlook->isPassRunning() && !confirmed) {
            confirmed = true;
            dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        }
    });
    driver.start();
    QTimer::singleShot(30000, dialog, &QDialog::reject); // never hang
    form->actions().Layers->trigger();
    driver.stop();
    ASSERT_TRUE(confirmed);

    auto dayList = [&](TDateTime day) {
        QStringList out;
        const int cell = form->calendar().days().CellOfDate(day);
        if (cell < 0)
            return out;
        QAbstractItemModel *model = form->view().grid()->list(cell)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out.append(model->index(row, 0).data().toString());
        return out;
    };
    EXPECT_TRUE(dayList(EncodeDate(2008, 2, 29)).join(u'\n').contains(QStringLiteral("Dentist")))
        << dayList(EncodeDate(2008, 2, 29)).join(u'|').toStdString();
    EXPECT_TRUE(dayList(EncodeDate(2008, 3, 1)).join(u'\n').contains(QStringLiteral("Night shift")));
    EXPECT_TRUE(dayList(EncodeDate(2008, 3, 2)).join(u'\n').contains(QStringLiteral("Night shift")));
    // For a person to look at: SELVANE_SCREENSHOT_DIR=<folder> keeps a picture.
    const QString pictures = qEnvironmentVariable("SELVANE_SCREENSHOT_DIR");
    if (!pictures.isEmpty()) {
        QTest::qWait(200); // the lists lay out their rows late
        form->grab().save(QDir(pictures).filePath(QStringLiteral("outlook_layer_grid.png")));
    }
}

// Removing the Outlook layer while a pass writes to it waits for the pass,
// then happens.
TEST_F(OutlookWindowTest, RemovalDuringAPassIsCarriedOutWhenThePassEnds)
{
    writeCalendar(event("a", "Dentist", "20080229T090000", "20080229T100000"));
    runPass([&] { emit form->editing()->layersForm()->addOutlookLayerRequested(); });
    const int layer = outlookLayer();
    TLayersForm *dialog = form->editing()->layersForm();
    dialog->show();
    QSignalSpy finished(outlook, &TOutlookController::passFinished);
    outlook->StartPass(TOutlookPassRequest::RefreshCommand);
    dialog->list()->setCurrentRow(dialog->state().layers().indexOfId(layer));
    prompt.answer(true);
    dialog->btnRemoveLayerClick();
    EXPECT_FALSE(dialog->state().toRemoveIds().contains(layer)) << "not while the pass runs";
    EXPECT_EQ(form->busy()->PendingAction(), TBusyState::PendingRemoveLayer);

    prompt.answer(true);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(dialog->state().toRemoveIds().contains(layer));
    EXPECT_EQ(form->busy()->PendingAction(), TBusyState::PendingNone);
    dialog->reject();
}
