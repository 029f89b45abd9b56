// The desktop session ends (SIGTERM) while a dialog is open: the dialog
// closes as Cancel, then the window saves and closes like Exit, with the
// data file whole. The signal is the real one, caught the way the program
// catches it, and each dialog is opened by its own command inside a running
// event loop, as in the program.

#include "fixture.h"

#include "core/db/sqlitedb.h"
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "ui/app/terminationsignal.h"
#include "ui/dialogs/layernameform.h"
#include "ui/dialogs/layersform.h"
#include "ui/exchange/exchangecontroller.h"
#include "ui/store/taskstab.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <csignal>
#include <functional>
#include <unistd.h>

namespace {

struct SessionEndCase
{
    const char *name;
    // Runs the command that opens the dialog (inside the event loop).
    std::function<void(TMainForm &)> open;
    // How many modal dialogs are open when the session ends.
    int depth = 1;
};

QList<QDialog *> openDialogs()
{
    QList<QDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            out << d;
    return out;
}

int modalDepth()
{
    int n = 0;
    for (QDialog *d : openDialogs())
        n += d->isModal() ? 1 : 0;
    return n;
}

QStringList storedLayerNames(const QString &file)
{
    SqliteDatabase db;
    if (!db.open(file, SqliteDatabase::Mode::ReadOnly))
        return {"<cannot open>"};
    QStringList out;
    SqliteStatement q = db.prepare(QStringLiteral("SELECT Name FROM LAYERS ORDER BY ID"));
    while (q.step() == SqliteStatement::Step::Row)
        out << q.columnText(0);
    return out;
}

QString integrity(const QString &file)
{
    SqliteDatabase db;
    if (!db.open(file, SqliteDatabase::Mode::ReadOnly))
        return QStringLiteral("cannot open: ") + db.lastError();
    SqliteStatement q = db.prepare(QStringLiteral("PRAGMA integrity_check"));
    return q.step() == SqliteStatement::Step::Row ? q.columnText(0) : db.lastError();
}

std::vector<SessionEndCase> sessionEndCases(const QString &importSample)
{
    auto trigger = [](QAction *(*pick)(TMainActions &)) {
        return [pick](TMainForm &f) { pick(f.actions())->trigger(); };
    };
    return {
        // A layer added in this opening: Cancel removes it again, which needs
        // the data file still open.
        {"layers",
         [](TMainForm &f) {
             TLayersForm *layers = f.editing()->layersForm();
             layers->setNameDialogRunner([](TLayerNameForm &name) {
                 name.edit()->setText(QStringLiteral("Temp"));
                 return true;
             });
             QTimer::singleShot(0, layers, [layers] {
                 layers->findChild<QPushButton *>(QStringLiteral("btnAddLayer"))->click();
                 EXPECT_EQ(layers->list()->findItems(QStringLiteral("Temp"), Qt::MatchExactly).size(), 1);
             });
             f.actions().Layers->trigger();
         }},
        // The layer-name dialog open on top of the layers dialog.
        {"layers with the name dialog",
         [](TMainForm &f) {
             TLayersForm *layers = f.editing()->layersForm();
             layers->setNameDialogRunner([](TLayerNameForm &name) { return name.exec() == QDialog::Accepted; });
             QTimer::singleShot(0, layers,
                                [layers] { layers->findChild<QPushButton *>(QStringLiteral("btnAddLayer"))->click(); });
             f.actions().Layers->trigger();
         },
         2},
        {"settings", trigger([](TMainActions &a) { return a.Settings; })},
        {"note editor", trigger([](TMainActions &a) { return a.NewNote; })},
        {"print", trigger([](TMainActions &a) { return a.PrintNotesTasks; })},
        {"export", trigger([](TMainActions &a) { return a.Export; })},
        {"import",
         [importSample](TMainForm &f) {
             f.exchange()->setFileChoosers([](const QString &, const QString &) { return QString(); },
                                           [importSample](const QString &) { return importSample; });
             f.actions().Import->trigger();
         }},
        {"find", trigger([](TMainActions &a) { return a.Find; })},
        {"go to date", trigger([](TMainActions &a) { return a.GoToDate; })},
        {"about", trigger([](TMainActions &a) { return a.About; })},
        {"task editor",
         [](TMainForm &f) {
             TaskList *tasks = f.calendar().tasks();
             tasks->AddTask(QStringLiteral("Buy milk"), QStringLiteral("Primary"));
             tasks->setCurrentRow(0);
             f.editing()->tasksTab()->EditTask();
         }},
    };
}

} // namespace

TEST_F(MainFormTest, SessionEndWithADialogOpenCancelsItAndEndsCleanly)
{
    const QString sample = testDataPath(QStringLiteral("exchange/quoted-line-breaks.csv"));
    const std::vector<SessionEndCase> cases = sessionEndCases(sample);
    for (const SessionEndCase &c : cases) {
        SCOPED_TRACE(c.name);
        TMainForm &f = makeForm();
        ASSERT_TRUE(f.StartedUp());
        const QString file = QDir(environment().dataFolder).filePath(QStringLiteral("data.zdb"));
        const QStringList layersBefore = storedLayerNames(file);
        f.editing()->noteEditing()->setRunner([](TNotesDetailsForm &form) { return form.exec(); });
        f.show();
        settings.WriteFloat("LastRun", 0);

        // As the program wires it: the signal ends the session, and the
        // window's exit ends the event loop.
        TTerminationSignal termination;
        QObject::connect(&termination, &TTerminationSignal::received, &f, &TMainForm::SessionEnding);
        ASSERT_TRUE(termination.Install());
        QEventLoop mainLoop;
        QObject::connect(&f, &TMainForm::exitConfirmed, &mainLoop, &QEventLoop::quit, Qt::QueuedConnection);
        QSignalSpy exits(&f, &TMainForm::exitConfirmed);

        int deepest = 0;
        bool signalled = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &f, [&] {
            deepest = std::max(deepest, modalDepth());
            if (!signalled && deepest >= c.depth) {
                signalled = true;
                ::kill(::getpid(), SIGTERM);
            }
        });
        poll.start(20);
        QTimer::singleShot(0, &f, [&] { c.open(f); });
        // A session end that leaves the dialog open would hang the suite:
        // after a while the test closes what is open itself.
        bool timedOut = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &mainLoop, [&] {
            timedOut = true;
            for (QDialog *d : openDialogs())
                d->reject();
            mainLoop.quit();
        });
        guard.start(5000);
        mainLoop.exec();
        poll.stop();
        guard.stop();

        EXPECT_FALSE(timedOut) << "the session end did not close the dialog";

        EXPECT_EQ(deepest, c.depth) << "the dialog was open";
        EXPECT_TRUE(signalled);
        EXPECT_EQ(exits.size(), 1) << "the window closed like Exit";
        EXPECT_TRUE(openDialogs().isEmpty());
        EXPECT_FALSE(f.calendar().IsOpen());
        EXPECT_DOUBLE_EQ(settings.ReadFloat("LastRun", -1), clock.now()) << "the settings were saved";
        EXPECT_EQ(integrity(file), "ok");
        EXPECT_EQ(storedLayerNames(file), layersBefore) << "Cancel undid what the dialog had written";
        form.reset();
    }
}
