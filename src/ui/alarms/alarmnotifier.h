#pragma once

#include "core/alarms/alarmscheduler.h"

#include <QHash>
#include <QObject>
#include <functional>

// Sends ringing alarms to the desktop's notification service
// (org.freedesktop.Notifications on the session bus), with the actions
// "Snooze" and "Close", so an alarm is seen on another workspace or while
// the main window is in the tray. Without a session bus or a service nothing
// is sent and nothing is reported. Calls never wait for the service.
class TAlarmNotifier : public QObject
{
    Q_OBJECT
public:
    explicit TAlarmNotifier(QObject *parent = nullptr);
    ~TAlarmNotifier() override;

    bool available() const { return m_available; }
    // Sends one notification; `chosen` gets the action the user picks in it.
    // Returns a handle for Withdraw, 0 when nothing was sent.
    int Notify(const QString &summary, const QString &body, std::function<void(TAlarmAction)> chosen);
    // Takes the notification away (its window was dealt with).
    void Withdraw(int handle);

private slots:
    // The service's signals.
    void onActionInvoked(uint id, const QString &key);
    void onNotificationClosed(uint id, uint reason);

private:

    bool m_available = false;
    int m_nextHandle = 1;
    struct Sent
    {
        uint id = 0; // the service's id, 0 until it answered
        std::function<void(TAlarmAction)> chosen;
        bool withdrawn = false;
    };
    QHash<int, Sent> m_sent;
};
