/*
 * Shows alarms as desktop notifications through the freedesktop notification service on the
 * session bus, and passes the button the user picks back to a callback. Notify sends without
 * waiting and records the alarm under a local handle at once. The service's id arrives later in
 * the reply and is stored in that record. Withdraw, the service's signals and the destructor find
 * records by handle or by service id, so a Withdraw that comes before the reply waits until the id
 * is known.
 */
#include "ui/alarms/alarmnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString SnoozeKey = QStringLiteral("snooze");
const QString CloseKey = QStringLiteral("close");

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

} // namespace

TAlarmNotifier::TAlarmNotifier(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, m_available stays false and Notify returns 0 for every alarm, so
    // callers need no separate check.
    if (!bus.isConnected())
        return;
    m_available = true;
    // The service sends these signals for every notification it shows, other programs' too; the
    // slots ignore any id not in m_sent.
    bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
}

TAlarmNotifier::~TAlarmNotifier()
{
    for (auto it = m_sent.begin(); it != m_sent.end(); ++it) {
        // A record still waiting for the service's reply has id 0 and gets no close call here.
        if (it->id != 0) {
            QDBusMessage close = call(QStringLiteral("CloseNotification"));
            close << it->id;
            QDBusConnection::sessionBus().asyncCall(close);
        }
    }
}

int TAlarmNotifier::Notify(const QString &summary, const QString &body, std::function<void(TAlarmAction)> chosen)
{
    if (!m_available)
        return 0;
    QDBusMessage notify = call(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2))); // critical: stays until dealt with
    hints.insert(QStringLiteral("category"), QStringLiteral("x-selvane.alarm"));
    // The arguments follow the Notify signature: application name, then 0 so that a new
    // notification is made rather than one replaced, then icon name, summary, body, action key and
    // label pairs, hints and expiry.
    notify << QStringLiteral("Selvane") << uint(0) << QStringLiteral("appointment-soon") << summary << body
           << QStringList{SnoozeKey, QStringLiteral("Snooze"), CloseKey, QStringLiteral("Close")} << hints
           << int(0); // no expiry
    // Handles start at 1 and only grow, so 0 can mean that nothing was sent.
    const int handle = m_nextHandle++;
    m_sent.insert(handle, Sent{0, std::move(chosen), false});
    // No daemon, or one that never answers, costs nothing: the answer is
    // not waited for.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, handle](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        auto it = m_sent.find(handle);
        if (it == m_sent.end())
            return;
        // A failed call, such as one with no service running, drops the record so that it never
        // waits for an id.
        if (reply.isError()) {
            m_sent.erase(it);
            return;
        }
        it->id = reply.value();
        // Withdraw came before the reply: the record's callback is already gone, and the
        // notification is closed as soon as its id is known.
        if (it->withdrawn) {
            m_sent.erase(it);
            QDBusMessage close = call(QStringLiteral("CloseNotification"));
            close << reply.value();
            QDBusConnection::sessionBus().asyncCall(close);
        }
    });
    return handle;
}

void TAlarmNotifier::Withdraw(int handle)
{
    auto it = m_sent.find(handle);
    if (it == m_sent.end())
        return;
    if (it->id == 0) {
        it->withdrawn = true; // closed once the service answers
        it->chosen = nullptr;
        return;
    }
    QDBusMessage close = call(QStringLiteral("CloseNotification"));
    close << it->id;
    m_sent.erase(it);
    QDBusConnection::sessionBus().asyncCall(close);
}

void TAlarmNotifier::onActionInvoked(uint id, const QString &key)
{
    for (auto it = m_sent.begin(); it != m_sent.end(); ++it) {
        if (it->id != id || it->withdrawn)
            continue;
        // The callback is copied before it runs, so it stays alive even if the call erases the
        // record that holds it.
        const auto chosen = it->chosen;
        if (key == SnoozeKey && chosen)
            chosen(TAlarmAction::Snooze);
        else if (key == CloseKey && chosen)
            chosen(TAlarmAction::Close);
        // Only the first matching record is used and an unknown key is ignored; the record stays
        // until the service reports the notification closed.
        return;
    }
}

void TAlarmNotifier::onNotificationClosed(uint id, uint)
{
    for (auto it = m_sent.begin(); it != m_sent.end(); ++it) {
        // The close reason is not used: every kind of close just forgets the record.
        if (it->id == id) {
            m_sent.erase(it);
            return;
        }
    }
}
