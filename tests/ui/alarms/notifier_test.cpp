/*
 * Tests that a ringing alarm reaches the desktop notification service over D-Bus and that the
 * service's action signals come back to the alarm scheduler. A dbus-daemon started once per suite
 * gives a private session bus, on which FakeNotifications records Notify and CloseNotification
 * calls. Each test builds a store with a due alarm, opens the calendar on a fixed clock, ticks a
 * TAlarmController, then waits for the record, since D-Bus calls arrive through the event loop.
 */
#include "core/alarms/alarmscheduler.h"
#include "core/app/opencalendar.h"
#include "core/datetime/alarmchoice.h"
#include "core/store/repeatrule.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"
#include "ui/alarms/alarmcontroller.h"
#include "ui/alarms/alarmsform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

// The desktop's notification service, as far as alarms use it.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Sent
    {
        QString summary, body;
        QStringList actions;
    };
    std::vector<Sent> sent;
    std::vector<uint> closed;

public slots:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        sent.push_back({summary, body, actions});
        // Returns 40 plus the number recorded so far, so the first notification of each test gets
        // id 41, which the tests invoke and expect to be closed.
        return 40 + static_cast<uint>(sent.size());
    }
    void CloseNotification(uint id) { closed.push_back(id); }
};

// A private session bus for the test program, with the fake service on it.
// The program's session-bus connection is made once per process, so the bus
// lives as long as the suite; each test starts with an empty record.
class NotifierTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_fake = new FakeNotifications;
        // Without dbus-daemon, s_daemon stays null and SetUp skips every test.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        s_daemon = new QProcess;
        // --print-address=1 writes the bus address to standard output, so the first line read is
        // the address to connect to.
        s_daemon->start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!s_daemon->waitForReadyRead(10000))
            return;
        const QByteArray address = s_daemon->readLine().trimmed();
        // Read by the program's session-bus connection when it is first made.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        s_service = new QDBusConnection(
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fake-notifications")));
        // s_ready needs the connection, the exported slots at Path and the well-known service
        // name; SetUp fails each test if any of them is missing.
        s_ready = s_service->isConnected() && s_service->registerObject(Path, s_fake, QDBusConnection::ExportAllSlots)
                  && s_service->registerService(Interface);
    }
    static void TearDownTestSuite()
    {
        if (s_service) {
            // The object is unregistered and the connection dropped before s_fake is deleted
            // below.
            s_service->unregisterObject(Path);
            QDBusConnection::disconnectFromBus(s_service->name());
        }
        delete s_service;
        delete s_fake;
        if (s_daemon && s_daemon->state() != QProcess::NotRunning) {
            s_daemon->kill();
            s_daemon->waitForFinished();
        }
        delete s_daemon;
        s_service = nullptr;
        s_fake = nullptr;
        s_daemon = nullptr;
    }
    void SetUp() override
    {
        if (!s_daemon)
            GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(s_ready) << "the private session bus did not start";
        fake.sent.clear();
        fake.closed.clear();
    }

    void invoke(uint id, const QString &key)
    {
        // Emits ActionInvoked from the service's own connection, as the real service would,
        // carrying the notification id and the action key.
        QDBusMessage signal = QDBusMessage::createSignal(Path, Interface, QStringLiteral("ActionInvoked"));
        signal << id << key;
        s_service->send(signal);
    }

    static inline QProcess *s_daemon = nullptr;
    static inline QDBusConnection *s_service = nullptr;
    static inline FakeNotifications *s_fake = nullptr;
    static inline bool s_ready = false;
    // Bound when each test object is built, which is after SetUpTestSuite has set s_fake.
    FakeNotifications &fake = *s_fake;
};

TEST_F(NotifierTest, ARingingAlarmIsNotifiedAndItsActionsReachTheScheduler)
{
    StoreTestDb store;
    const TDateTime start = EncodeDateTime(2010, 6, 1, 10, 0);
    const int note = store.addNote("dentist", start, start + 0.02, store.primaryId());
    store.linkAlarm(note, store.addAlarm("dentist", start, store.primaryId(), note));
    // The clock stands 20 seconds after the alarm's start, so the alarm is due at the first tick.
    FixedClock clock(EncodeDateTime(2010, 6, 1, 10, 0, 20));
    ScriptedPrompt prompt{ScriptedPrompt::NoWhenUnscripted};
    TOpenCalendar calendar(clock, prompt);
    ASSERT_TRUE(calendar.Open(store.folder(), QString()));

    TAlarmController::Environment env;
    env.calendar = &calendar;
    env.clock = &clock;
    env.formats = &TFormatSettings::us();
    env.notifications = 1;
    env.playSound = [](const QString &) {};
    env.screenSize = QSize(1024, 768);
    TAlarmController alarms(std::move(env));
    alarms.Tick();
    // Tick opens the alarm at once, but the Notify call reaches the fake only through the event
    // loop, hence the wait below.
    ASSERT_EQ(alarms.scheduler().openCount(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.sent.empty(); }, 5000));
    EXPECT_EQ(fake.sent[0].summary, "dentist");
    EXPECT_EQ(fake.sent[0].body, "Tuesday, June 1, 2010 - 10:00 AM");
    EXPECT_EQ(fake.sent[0].actions, (QStringList{"snooze", "Snooze", "close", "Close"}));

    // "Snooze" in the notification: the window goes, the alarm is snoozed
    // by its own preset (5 minutes) and the notification is taken away.
    // Sent again until the service's answer (the notification's id) has
    // come back; later ones find nothing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            invoke(41, QStringLiteral("snooze"));
            QTest::qWait(50);
            return alarms.scheduler().openCount() == 0;
        },
        5000));
    EXPECT_TRUE(alarms.forms().isEmpty());
    EXPECT_EQ(store.count("SNOOZE"), 1);
    // The 10:00:20 clock time plus the 5-minute preset gives 10:05:20, so the snooze counts from
    // the clock, not from the alarm's start.
    EXPECT_EQ(store.scalar("SELECT AlarmDateTime FROM SNOOZE").toString(), "2010-06-01 10:05:20.000");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fake.closed.empty(); }, 5000));
    EXPECT_EQ(fake.closed, std::vector<uint>{41});
}

// Back after three days: one window and one notification for the daily
// alarm, naming the latest ring and counting the missed ones.
TEST_F(NotifierTest, MissedRingsOfOneAlarmGiveOneNotification)
{
    StoreTestDb store;
    const TDateTime start = EncodeDateTime(2010, 6, 1, 10, 0);
    const int note = store.addNote("pills", start, start + 0.02, store.primaryId());
    store.linkAlarm(note, store.addAlarm("pills", start, store.primaryId(), note, start));
    store.addRule(note, true, Recurrence::Daily, Recurrence::EveryNDays, 1, 0, 0, Recurrence::NoEnd, start,
                  start + 0.02);
    FixedClock clock(EncodeDateTime(2010, 6, 4, 11, 0, 20));
    ScriptedPrompt prompt{ScriptedPrompt::NoWhenUnscripted};
    TOpenCalendar calendar(clock, prompt);
    ASSERT_TRUE(calendar.Open(store.folder(), QString()));

    TAlarmController::Environment env;
    env.calendar = &calendar;
    env.clock = &clock;
    env.formats = &TFormatSettings::us();
    env.notifications = 1;
    env.playSound = [](const QString &) {};
    env.screenSize = QSize(1024, 768);
    TAlarmController alarms(std::move(env));
    // With the last run at noon on 1 June and the clock at 11:00:20 on 4 June, the daily 10:00
    // rings of 2, 3 and 4 June were missed. These three collapse into one window that names the
    // latest ring, 4 June at 10:00.
    alarms.setLastRun(EncodeDateTime(2010, 6, 1, 12, 0));
    alarms.Tick();
    ASSERT_EQ(alarms.forms().size(), 1);
    EXPECT_EQ(alarms.forms()[0]->messageText(), "pills\nmissed 3 times");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.sent.empty(); }, 5000));
    // A short pause gives any second Notify call time to arrive before the count is checked.
    QTest::qWait(100);
    ASSERT_EQ(fake.sent.size(), 1u);
    EXPECT_EQ(fake.sent[0].body, "Friday, June 4, 2010 - 10:00 AM\nmissed 3 times");
}

} // namespace

#include "notifier_test.moc"
