// The window's side of two-way sync against a real server (Radicale on
// 127.0.0.1, started here): linking a layer from the layers dialog by keys,
// the choice a non-empty collection asks for, the timer's setting, the
// status bar's line, and the end of the session during a run.

#include "radicale.h"

#include "core/db/sqlitedb.h"
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "core/sync/syncservice.h"
#include "ui/app/fixture.h"
#include "ui/app/terminationsignal.h"
#include "ui/dialogs/layersform.h"
#include "ui/dialogs/settingsform.h"
#include "ui/sync/synccontroller.h"
#include "ui/sync/synclinkform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const QString Collection = QStringLiteral("/ann/work/");
const QString Password = QStringLiteral("pw-7Hq2-never-stored");

// The widget the keys go to: the focus widget of the modal dialog on top,
// as on a desktop (the offscreen platform may leave the focus elsewhere).
QWidget *keyTarget()
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    QWidget *focus = QApplication::focusWidget();
    if (window && (!focus || !focus->isVisible() || focus->window() != window))
        return window->focusWidget() ? window->focusWidget() : window;
    return focus;
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = keyTarget();
    ASSERT_NE(target, nullptr) << "no window takes the key";
    QTest::keyClick(target, key, modifiers);
}

void type(const QString &text)
{
    QWidget *target = keyTarget();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, text);
}

// Runs `f` once `ready` holds, polling inside whatever event loop runs (a
// dialog's exec blocks the test).
void when(QObject *context, std::function<bool()> ready, std::function<void()> f)
{
    auto *timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, ready, f] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        f();
    });
    timer->start();
}

bool waitFor(std::function<bool()> done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SyncWindowTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        QString why;
        if (!server.start(why))
            GTEST_SKIP() << "no CalDAV server here: " << why.toStdString();
        ASSERT_TRUE(server.makeCalendar(Collection));
        // Passwords in memory, as the desktop's store would keep them.
        auto kept = this->kept;
        auto lock = this->lock;
        secrets.read = [kept, lock](const QString &key, QString *error) {
            QMutexLocker l(lock.get());
            if (!kept->contains(key) && error)
                *error = QStringLiteral("no password");
            return kept->value(key);
        };
        secrets.write = [kept, lock](const QString &key, const QString &password) {
            QMutexLocker l(lock.get());
            kept->insert(key, password);
            return QString();
        };
        options.timeoutMs = 20000;
    }

    TMainForm &makeSyncForm()
    {
        TMainFormEnvironment e = environment();
        e.syncSecrets = &secrets;
        e.syncOptions = &options;
        form = std::make_unique<TMainForm>(e);
        form->editing()->noteEditing()->setRunner([](TNotesDetailsForm &) { return int(QDialog::Rejected); });
        return *form;
    }

    int addNote(TMainForm &f, const QString &subject)
    {
        const TDateTime day = f.calendar().days().SelectedDate();
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, day, day, {});
        c.subject = subject;
        const TNoteWrite w = f.calendar().SaveNewNote(c);
        EXPECT_TRUE(w.ok);
        return w.id;
    }

    // Links "Primary" through the layers dialog by keys. `choose` runs when
    // the link dialog shows the choice of a non-empty collection (nullptr:
    // none is expected); `linked` runs in the layers dialog once the link
    // and its first sync ended, before Escape closes it.
    void linkPrimaryByKeys(TMainForm &f, std::function<void(TSyncLinkForm &)> choose,
                           std::function<void(TLayersForm &)> linked)
    {
        TLayersForm *layers = f.editing()->layersForm();
        TSyncLinkForm *link = f.sync()->linkForm();
        bool linkEnded = false;
        QObject::connect(f.sync(), &TSyncController::linkFinished, layers, [&] { linkEnded = true; });
        bool choiceShown = false;
        when(
            layers, [layers] { return layers->isVisible(); },
            [layers] {
                // The list takes its first row as current when it takes the
                // focus, unselected: Down and Home select it.
                layers->list()->setFocus();
                press(Qt::Key_Down);
                press(Qt::Key_Home);
                layers->list()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
                ASSERT_EQ(layers->list()->currentItem()->text(), "Primary");
                EXPECT_TRUE(layers->findChild<QPushButton *>("btnSyncLink")->isEnabled());
                press(Qt::Key_K, Qt::AltModifier);
            });
        when(
            link, [link] { return link->isVisible(); },
            [this] {
                type(server.url(Collection));
                press(Qt::Key_Tab);
                type(QStringLiteral("ann"));
                press(Qt::Key_Tab);
                type(Password);
                press(Qt::Key_Return);
            });
        when(
            link,
            [link] {
                return link->isVisible() && link->findChild<QGroupBox *>(QStringLiteral("grpSyncChoice"))->isVisible();
            },
            [&, link] {
                choiceShown = true;
                if (choose)
                    choose(*link);
                else
                    link->reject();
            });
        when(
            layers, [&] { return linkEnded && layers->isVisible() && !link->isVisible(); },
            [&, layers] {
                if (linked)
                    linked(*layers);
                press(Qt::Key_Escape);
            });
        // A run that never ends would hang here: the dialogs are closed after
        // a while, and the test fails.
        bool timedOut = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            timedOut = true;
            ADD_FAILURE() << "stuck: layers dialog " << layers->isVisible() << ", link dialog " << link->isVisible()
                          << " saying \"" << link->findChild<QLabel *>("labSyncStatus")->text().toStdString()
                          << "\", checking " << link->isChecking() << ", job " << int(f.sync()->job())
                          << ", status bar \"" << f.sync()->statusText().toStdString() << "\"";
            link->reject();
            layers->reject();
        });
        guard.start(30000);
        f.actions().Layers->trigger();
        guard.stop();
        EXPECT_FALSE(timedOut) << "the link did not end";
        EXPECT_EQ(choiceShown, bool(choose)) << "the choice is asked for a non-empty collection only";
    }

    // The subjects of a layer's notes as the data file holds them.
    QStringList noteSubjects(int layerId)
    {
        SqliteDatabase db;
        if (!db.open(QDir(environment().dataFolder).filePath(QStringLiteral("data.zdb")),
                     SqliteDatabase::Mode::ReadOnly))
            return {"<cannot open>"};
        SqliteStatement q = db.prepare(QStringLiteral("SELECT Subject FROM NOTES WHERE Layer_ID = ? ORDER BY Subject"));
        q.bind(1, layerId);
        QStringList out;
        while (q.step() == SqliteStatement::Step::Row)
            out << q.columnText(0);
        return out;
    }

    TestRadicale server;
    std::shared_ptr<QHash<QString, QString>> kept = std::make_shared<QHash<QString, QString>>();
    std::shared_ptr<QMutex> lock = std::make_shared<QMutex>();
    TSyncSecrets secrets;
    TSyncOptions options;
};

// An empty collection receives the layer's notes and tasks; the password
// goes to the secret store and nowhere else; the dialog and the status bar
// show the link.
TEST_F(SyncWindowTest, LinkingByKeysUploadsTheLayerToAnEmptyCollection)
{
    TMainForm &f = makeSyncForm();
    ASSERT_TRUE(f.StartedUp());
    addNote(f, QStringLiteral("Dentist"));
    ASSERT_GT(f.calendar().AddTask(QStringLiteral("Buy milk"), QStringLiteral("Primary")), 0);
    f.show();

    QString stateLine;
    bool iconShown = false;
    linkPrimaryByKeys(f, nullptr, [&](TLayersForm &layers) {
        stateLine = layers.findChild<QLabel *>(QStringLiteral("labSyncState"))->text();
        iconShown = !layers.list()->currentItem()->icon().isNull();
        EXPECT_FALSE(layers.findChild<QPushButton *>(QStringLiteral("btnSyncLink"))->isEnabled());
        EXPECT_TRUE(layers.findChild<QPushButton *>(QStringLiteral("btnSyncUnlink"))->isEnabled());
    });

    EXPECT_TRUE(f.calendar().Capabilities(f.calendar().layers()->LayerIdByName("Primary")).synced);
    EXPECT_TRUE(stateLine.startsWith("Linked to " + server.url(Collection) + " as ann.")) << stateLine.toStdString();
    EXPECT_TRUE(stateLine.contains("2 up, 0 down")) << stateLine.toStdString();
    EXPECT_TRUE(iconShown);
    const QStringList items = server.items(Collection);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.filter("SUMMARY:Dentist").size(), 1);
    EXPECT_EQ(items.filter("SUMMARY:Buy milk").size(), 1);
    EXPECT_TRUE(items.filter("BEGIN:VTODO").size() == 1);
    EXPECT_TRUE(f.sync()->statusText().startsWith("Sync: ")) << f.sync()->statusText().toStdString();

    // The password is in the secret store only.
    EXPECT_EQ(kept->values(), QStringList{Password});
    EXPECT_FALSE(f.sync()->linkForm()->findChild<QLineEdit *>("edSyncPassword")->text().contains(Password));
    form.reset();
    const QString dataFile = QDir(environment().dataFolder).filePath(QStringLiteral("data.zdb"));
    EXPECT_FALSE(fileBytes(dataFile).contains(Password.toUtf8()));
    EXPECT_FALSE(fileBytes(dataFile + "-wal").contains(Password.toUtf8()));
    for (const QString &key : settings.names())
        EXPECT_FALSE(settings.raw(key).contains(Password)) << key.toStdString();
}

// A collection that holds items asks, with the counts of both sides, whether
// to merge it with the layer or to download it into a new layer.
struct ChoiceCase
{
    const char *name;
    Qt::Key key;         // the choice's mnemonic
    QStringList primary; // Primary's notes afterwards
    QString newLayer;    // the new layer, "" for none
};

class SyncChoiceTest : public SyncWindowTest, public ::testing::WithParamInterface<ChoiceCase>
{};

TEST_P(SyncChoiceTest, ANonEmptyCollectionAsksMergeOrDownloadWithTheCounts)
{
    const ChoiceCase &c = GetParam();
    ASSERT_EQ(server.putEvent(Collection, "one", "Server one", "20080229"), 201);
    ASSERT_EQ(server.putEvent(Collection, "two", "Server two", "20080229"), 201);

    TMainForm &f = makeSyncForm();
    addNote(f, QStringLiteral("Dentist"));
    f.show();
    QString counts;
    linkPrimaryByKeys(
        f,
        [&](TSyncLinkForm &link) {
            counts = link.findChild<QLabel *>(QStringLiteral("labSyncCounts"))->text();
            EXPECT_TRUE(link.findChild<QRadioButton *>(QStringLiteral("rbSyncMerge"))->isChecked());
            // The choice is clicked: under the offscreen platform the radio
            // buttons' mnemonics inside the group box do not reach them.
            const QString chosen = c.newLayer.isEmpty() ? QStringLiteral("rbSyncMerge") : QStringLiteral("rbSyncDownload");
            link.findChild<QRadioButton *>(chosen)->click();
            ASSERT_TRUE(link.findChild<QRadioButton *>(chosen)->isChecked());
            if (!c.newLayer.isEmpty()) {
                // The proposed name gives way to the user's.
                press(Qt::Key_N, Qt::AltModifier);
                press(Qt::Key_A, Qt::ControlModifier);
                type(c.newLayer);
            }
            press(Qt::Key_Return);
        },
        nullptr);
    EXPECT_EQ(counts, "The layer \"Primary\" holds 1 note and 0 tasks; the collection holds 2 items.");

    TLayerList &layers = *f.calendar().layers();
    const int primary = layers.LayerIdByName("Primary");
    EXPECT_EQ(noteSubjects(primary), c.primary);
    if (!c.newLayer.isEmpty()) {
        const int id = layers.LayerIdByName(c.newLayer);
        ASSERT_NE(id, 0) << "the new layer";
        EXPECT_TRUE(f.calendar().Capabilities(id).synced);
        EXPECT_FALSE(f.calendar().Capabilities(primary).synced);
        EXPECT_EQ(noteSubjects(id), (QStringList{"Server one", "Server two"}));
        EXPECT_EQ(server.items(Collection).size(), 2) << "nothing of Primary went up";
    } else {
        EXPECT_TRUE(f.calendar().Capabilities(primary).synced);
        EXPECT_EQ(server.items(Collection).size(), 3) << "the layer's note went up";
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, SyncChoiceTest,
                         ::testing::Values(ChoiceCase{"merge", Qt::Key_M, {"Dentist", "Server one", "Server two"}, ""},
                                           ChoiceCase{"download", Qt::Key_D, {"Dentist"}, "Work"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The period is a setting: chosen in the settings dialog, kept in the
// settings and taken by the timer, also at the next start.
TEST_F(SyncWindowTest, TheTimersPeriodIsKeptAndTaken)
{
    TMainForm &f = makeSyncForm();
    EXPECT_EQ(f.sync()->periodMinutes(), 15) << "the default";
    EXPECT_TRUE(f.sync()->timer().isActive());
    for (auto [index, minutes] : {std::pair{1, 5}, {0, 0}, {3, 30}}) {
        TSettingsForm *s = f.editing()->settingsForm();
        when(
            s, [s] { return s->isVisible(); },
            [s, index = index] {
                auto *box = s->findChild<QComboBox *>("cmbSyncMinutes");
                box->setFocus();
                box->setCurrentIndex(index);
                s->findChild<QPushButton *>("btnOk")->click();
            });
        f.actions().Settings->trigger();
        EXPECT_EQ(settings.ReadInteger("SyncMinutes", -1), minutes);
        EXPECT_EQ(f.sync()->timer().isActive(), minutes != 0);
        if (minutes != 0) {
            EXPECT_EQ(f.sync()->timer().interval(), minutes * 60 * 1000);
        }
    }
    form.reset();
    TMainForm &again = makeSyncForm();
    EXPECT_EQ(again.sync()->periodMinutes(), 30);
    EXPECT_EQ(again.sync()->timer().interval(), 30 * 60 * 1000);
}

// Both sides changed the same note: Refresh keeps the server's version in
// place and names the local copy in the status bar. With the server gone,
// the status bar says so and a retry is due.
TEST_F(SyncWindowTest, TheStatusBarNamesAConflictCopyAndAnOfflineServer)
{
    TMainForm &f = makeSyncForm();
    const int note = addNote(f, QStringLiteral("Dentist"));
    f.show();
    linkPrimaryByKeys(f, nullptr, nullptr);
    ASSERT_EQ(server.items(Collection).size(), 1);

    // A third client edits the event; the window edits the note.
    const QString name = server.itemNameHolding(Collection, QStringLiteral("SUMMARY:Dentist"));
    ASSERT_FALSE(name.isEmpty());
    QString ics = server.items(Collection).first();
    ics.replace(QStringLiteral("SUMMARY:Dentist"), QStringLiteral("SUMMARY:Dentist at 10"));
    ASSERT_GE(server.send("PUT", Collection + name, ics.toUtf8()), 200);
    const TDateTime day = f.calendar().days().SelectedDate();
    TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, day, day, {});
    c.subject = QStringLiteral("Dentist (moved)");
    ASSERT_TRUE(f.calendar().SaveEditedNote(note, c).ok);

    QSignalSpy runs(f.sync(), &TSyncController::runFinished);
    f.actions().Refresh->trigger();
    ASSERT_TRUE(waitFor([&] { return !runs.isEmpty(); }));
    const QString status = f.sync()->statusText();
    EXPECT_TRUE(status.contains("conflict")) << status.toStdString();
    EXPECT_TRUE(status.contains("\"Dentist (moved)")) << status.toStdString();
    EXPECT_EQ(f.sync()->statusLabel()->toolTip(), status);

    server.stop();
    runs.clear();
    f.actions().Refresh->trigger();
    ASSERT_TRUE(waitFor([&] { return !runs.isEmpty(); }));
    EXPECT_TRUE(f.sync()->statusText().contains("Offline")) << f.sync()->statusText().toStdString();
    EXPECT_TRUE(f.sync()->retryTimer().isActive()) << "the run is tried again";
}

// The session ends (SIGTERM) or the window is closed while a run waits on a
// server that does not answer: the run is cancelled and the window closes
// at once, the data file whole.
TEST_F(SyncWindowTest, EndingTheSessionDuringARunCancelsItAndEndsCleanly)
{
    for (const bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "Exit");
        TMainForm &f = makeSyncForm();
        addNote(f, QStringLiteral("Dentist"));
        f.show();
        // The second round opens the file the first one linked.
        if (!f.calendar().Capabilities(f.calendar().layers()->LayerIdByName("Primary")).synced)
            linkPrimaryByKeys(f, nullptr, nullptr);
        ASSERT_TRUE(f.calendar().Capabilities(f.calendar().layers()->LayerIdByName("Primary")).synced);
        addNote(f, QStringLiteral("Queued"));

        TTerminationSignal termination;
        QObject::connect(&termination, &TTerminationSignal::received, &f, &TMainForm::SessionEnding);
        ASSERT_TRUE(termination.Install());
        QSignalSpy exits(&f, &TMainForm::exitConfirmed);

        server.pause();
        f.actions().Refresh->trigger();
        ASSERT_TRUE(f.sync()->isRunning());
        QTest::qWait(300); // the run sits in its wait for the server
        QElapsedTimer t;
        t.start();
        if (bySignal)
            ::kill(::getpid(), SIGTERM);
        else
            f.ExitCommand();
        ASSERT_TRUE(waitFor([&] { return !exits.isEmpty(); }, 15000)) << "the window did not close";
        EXPECT_LT(t.elapsed(), 5000) << "the run was waited for instead of cancelled";
        EXPECT_FALSE(f.sync()->isRunning());
        EXPECT_FALSE(f.calendar().IsOpen());
        server.resume();
        form.reset();
    }
}

} // namespace
