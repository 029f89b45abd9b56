/*
 * Tests of the main form's life: first start and later starts with saved settings, the window
 * brought onto the 1280 x 1024 screen, a failed start, close and exit, and exit or export held
 * back by background jobs. Each test builds the form with makeForm against the fixture's settings,
 * prompt, clock and env. Resetting `form` and calling makeForm again stands for a second start
 * that reads what the first one stored. A call with 1 expects close to hide the window, one with 0
 * expects close to minimise it.
 */
#include "fixture.h"
#include "ui/exchange/exchangecontroller.h"
#include "ui/exchange/exportform.h"
#include "ui/app/splashform.h"

#include "core/app/busystate.h"
#include "core/settings/settingsvalues.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include <unistd.h>

TEST_F(MainFormTest, FirstRunStoresDefaultsAndRecordsTheInstance)
{
    // Nothing is written to settings before this form is made, so it is expected to count as the
    // first run.
    TMainForm &f = makeForm();
    ASSERT_TRUE(f.StartedUp());
    EXPECT_TRUE(f.IsFirstRun());
    // Defaults for a 1280 x 1024 screen, written at once.
    EXPECT_EQ(f.size(), QSize(1015, 850));
    EXPECT_EQ(settings.ReadInteger("SizeWidth", 0), 1015);
    EXPECT_EQ(settings.ReadInteger("SizeHeight", 0), 850);
    // Worked: (1280 - 1015) / 2 = 132, so the first window is centred across the screen.
    EXPECT_EQ(settings.ReadInteger("PosLeft", -1), (1280 - 1015) / 2);
    // SLVHandle holds the process id of the instance that started.
    EXPECT_EQ(settings.ReadInteger("SLVHandle", 0), static_cast<int>(::getpid()));
    EXPECT_EQ(settings.ReadText("Calendar", QString()), QStringLiteral("Zodiac"));
    EXPECT_TRUE(QFile::exists(env.filePath("data/data.zdb")));

    // The second form reads the settings the first one wrote, with only SizeWidth changed to 900,
    // and so is no longer a first run.
    form.reset();
    settings.WriteInteger("SizeWidth", 900);
    TMainForm &again = makeForm();
    EXPECT_FALSE(again.IsFirstRun());
    EXPECT_EQ(again.width(), 900);
}

TEST_F(MainFormTest, SavedSizeBelowTheMinimumIsRaised)
{
    // As in the second start above, an SLVHandle is present, so the stored size is read instead of
    // the defaults.
    settings.WriteInteger("SLVHandle", 1);
    settings.WriteInteger("SizeWidth", 300);
    settings.WriteInteger("SizeHeight", 200);
    TMainForm &f = makeForm();
    // 300 x 200 is raised to 800 x 680 on both sides.
    EXPECT_EQ(f.size(), QSize(800, 680));
}

// A damaged settings file must not make a window too large to draw or one
// that sits off the screen for good.
TEST_F(MainFormTest, SavedGeometryIsBroughtOntoTheScreen)
{
    settings.WriteInteger("SLVHandle", 1);
    // Sizes of INT_MAX are cut to the screen, 1280 x 1024, and the far negative position is moved
    // to the origin.
    settings.WriteInteger("SizeWidth", 2147483647);
    settings.WriteInteger("SizeHeight", 2147483647);
    settings.WriteInteger("PosLeft", -99999);
    settings.WriteInteger("PosTop", -99999);
    TMainForm &f = makeForm();
    EXPECT_EQ(f.size(), QSize(1280, 1024));
    EXPECT_EQ(f.pos(), QPoint(0, 0));

    form.reset();
    settings.WriteInteger("SizeWidth", 900);
    settings.WriteInteger("SizeHeight", 700);
    settings.WriteInteger("PosLeft", 5000);
    settings.WriteInteger("PosTop", 300);
    TMainForm &again = makeForm();
    EXPECT_EQ(again.size(), QSize(900, 700));
    // Worked: left 5000 is pulled back to 1280 - 900 = 380, so the right edge meets the screen's.
    // Top 300 stays, since 300 + 700 = 1000 fits in 1024.
    EXPECT_EQ(again.pos(), QPoint(1280 - 900, 300));
}

TEST_F(MainFormTest, UnreadableDatabaseStopsStartUpWithItsError)
{
    // 4096 bytes of 'x' are not a database the form can open.
    QDir().mkpath(env.filePath("data"));
    QFile bad(env.filePath("data/data.zdb"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4096, 'x'));
    bad.close();

    TMainForm &f = makeForm();
    EXPECT_FALSE(f.StartedUp());
    // Exactly one prompt is shown, an error, and its text starts with the title, a bar, then the
    // message.
    EXPECT_EQ(prompt.kinds, std::vector{ScriptedPrompt::Kind::Error});
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("Selvane|The data file ")));
    // Nothing of the failed start is stored, and the file is left alone.
    EXPECT_FALSE(settings.Contains("SLVHandle"));
    QFile check(env.filePath("data/data.zdb"));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray(4096, 'x'));
}

TEST_F(MainFormTest, CloseHidesToTrayAndExitEnds)
{
    TMainForm &f = makeForm(1);
    QSignalSpy exits(&f, &TMainForm::exitConfirmed);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // LastRun is set to 0 so that a later write shows up as clock.now().
    settings.WriteFloat("LastRun", 0);

    // close() returns false because the close is refused and the window only hides.
    EXPECT_FALSE(f.close());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(exits.size(), 0);
    EXPECT_EQ(settings.ReadFloat("LastRun", -1), 0.0);   // not written by a hide

    // Exit from the tray menu, with the window hidden.
    f.actions().Exit->trigger();
    EXPECT_EQ(exits.size(), 1);
    // Only Exit writes LastRun, and it takes the fixture's clock.
    EXPECT_DOUBLE_EQ(settings.ReadFloat("LastRun", -1), clock.now());
}

TEST_F(MainFormTest, ExitFromAShownWindow)
{
    TMainForm &f = makeForm(1);
    QSignalSpy exits(&f, &TMainForm::exitConfirmed);
    f.ShowCalendar();
    EXPECT_TRUE(f.isVisible());
    f.actions().Exit->trigger();
    EXPECT_EQ(exits.size(), 1);
    EXPECT_FALSE(f.isVisible());
    EXPECT_DOUBLE_EQ(settings.ReadFloat("LastRun", -1), clock.now());
}

TEST_F(MainFormTest, WithoutTrayCloseMinimises)
{
    TMainForm &f = makeForm(0);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // With 0 the close is refused in the same way, but the window is minimised instead of hidden.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isMinimized());
}

TEST_F(MainFormTest, ExitDuringImportWaitsForTheJob)
{
    TMainForm &f = makeForm();
    QSignalSpy exits(&f, &TMainForm::exitConfirmed);
    // During an import, Exit warns, waits, and shows "Exiting..." with a wait cursor.
    f.busy()->SetActivity(TBusyState::ActivityImport);
    f.actions().Exit->trigger();
    EXPECT_EQ(exits.size(), 0);
    EXPECT_EQ(prompt.kinds, std::vector{ScriptedPrompt::Kind::Warning});
    EXPECT_EQ(prompt.messages,
              QStringList{QStringLiteral("Selvane|Cannot perform this operation.\nSelvane is still importing data.")});
    EXPECT_EQ(f.view().statusPanel(4)->text(), QStringLiteral("Exiting..."));
    EXPECT_EQ(f.cursor().shape(), Qt::WaitCursor);

    // Export chosen meanwhile keeps the exit waiting.
    f.busy()->SetPendingAction(TBusyState::PendingExport);
    EXPECT_EQ(f.view().statusPanel(4)->text(), QStringLiteral("Exiting..."));

    // The end of the import releases the waiting exit, and exitConfirmed fires once.
    f.BackgroundJobEnded(TBusyState::ActivityImport);
    EXPECT_EQ(exits.size(), 1);
}

TEST_F(MainFormTest, SilentRefreshLetsExitThroughAndQueuesExport)
{
    TMainForm &f = makeForm();
    // A refresh does not stop Export with a prompt: the export waits, and the status panel shows
    // it.
    f.busy()->SetActivity(TBusyState::ActivityOutlookRefresh);
    f.actions().Export->trigger();
    EXPECT_TRUE(prompt.kinds.empty()) << "nothing asked or shown";
    EXPECT_EQ(f.view().statusPanel(4)->text(), QStringLiteral("Exporting..."));
    // The waiting export opens its dialog; it is cancelled at once.
    bool dialogShown = false;
    // This zero-delay timer runs only when the event loop turns, so the check and the reject
    // happen while BackgroundJobEnded has the waiting export dialog up. Rejecting it lets that
    // call return.
    QTimer::singleShot(0, &f, [&] {
        dialogShown = f.exchange()->exportForm()->isVisible();
        f.exchange()->exportForm()->reject();
    });
    f.BackgroundJobEnded(TBusyState::ActivityOutlookRefresh);
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(f.view().statusPanel(4)->text(), QString());
    EXPECT_EQ(f.busy()->PendingAction(), TBusyState::PendingNone);
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);

    QSignalSpy exits(&f, &TMainForm::exitConfirmed);
    // Unlike an import, a running refresh lets Exit through at once.
    f.busy()->SetActivity(TBusyState::ActivityOutlookRefresh);
    f.actions().Exit->trigger();
    EXPECT_EQ(exits.size(), 1);
}

TEST_F(MainFormTest, SessionEndSavesLikeExit)
{
    TMainForm &f = makeForm();
    QSignalSpy exits(&f, &TMainForm::exitConfirmed);
    settings.WriteFloat("LastRun", 0);
    // SessionEnding does what Exit does: it signals exitConfirmed and stores LastRun.
    f.SessionEnding();
    EXPECT_EQ(exits.size(), 1);
    EXPECT_DOUBLE_EQ(settings.ReadFloat("LastRun", -1), clock.now());
}

TEST_F(MainFormTest, DefaultPositionBringsTheWindowBackOnScreen)
{
    TMainForm &f = makeForm();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Far off every screen, so DefaultPosition must move the window.
    f.move(-4000, -4000);
    f.actions().DefaultPosition->trigger();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = f.frameGeometry();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(area.contains(frame.topLeft()));
    // Centring is checked only where the frame is smaller than the area. The tolerance of 1 covers
    // an odd remainder split between the two sides.
    if (frame.width() < area.width()) {
        EXPECT_LE(std::abs((frame.left() - area.left()) - (area.right() - frame.right())), 1);
    }
    if (frame.height() < area.height()) {
        EXPECT_LE(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())), 1);
    }
}

// A dense screen draws the splash from its twice-the-size file, when there
// is one; an ordinary screen and a missing file keep the plain picture.
TEST(SplashPicture, DenseScreensTakeTheTwiceTheSizeFile)
{
    // The files are left empty, because only whether they exist decides the result here.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("splash.png"));
    const QString dense = dir.filePath(QStringLiteral("splash@2x.png"));
    for (const QString &file : {plain, dense}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // At scale 1.0 the plain file is used even though the dense one exists.
    EXPECT_EQ(TSplashForm::PictureFor(plain, 1.0), plain);
    EXPECT_EQ(TSplashForm::PictureFor(plain, 2.0), dense);
    QFile::remove(dense);
    // With the @2x file removed, scale 2.0 falls back to the plain picture.
    EXPECT_EQ(TSplashForm::PictureFor(plain, 2.0), plain);
}
