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
        return 40 + static_cast<uint>(sent.size());
    }
    void CloseNotification(uint id) { closed.push_back(id); }
};

// A private session bus for the test program, with the fake service on it.
class NotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForReadyRead(10000));
        const QByteArray address = daemon.readLine().trimmed();
        // Read by the program's session-bus connection when it is first made.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fake-notifications")));
        ASSERT_TRUE(service->isConnected());
        ASSERT_TRUE(service->registerObject(Path, &fake, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service->registerService(Interface));
    }
    void TearDown() override
    {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }

    void invoke(uint id, const QString &key)
    {
        QDBusMessage signal = QDBusMessage::createSignal(Path, Interface, QStringLiteral("ActionInvoked"));
        signal << id << key;
        service->send(signal);
    }

    QProcess daemon;
    std::unique_ptr<QDBusConnection> service;
    FakeNotifications fake;
};

TEST_F(NotifierTest, ARingingAlarmIsNotifiedAndItsActionsReachTheScheduler)
{
    StoreTestDb store;
    const TDateTime start = EncodeDateTime(2010, 6, 1, 10, 0);
    const int note = store.addNote("dentist", start, start + 0.02, store.primaryId());
    store.linkAlarm(note, store.addAlarm("dentist", start, store.primaryId(), note));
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
    alarms.setLastRun(EncodeDateTime(2010, 6, 1, 12, 0));
    alarms.Tick();
    ASSERT_EQ(alarms.forms().size(), 1);
    EXPECT_EQ(alarms.forms()[0]->messageText(), "pills\nmissed 3 times");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.sent.empty(); }, 5000));
    QTest::qWait(100);
    ASSERT_EQ(fake.sent.size(), 1u);
    EXPECT_EQ(fake.sent[0].body, "Friday, June 4, 2010 - 10:00 AM\nmissed 3 times");
}

} // namespace

#include "notifier_test.moc"
