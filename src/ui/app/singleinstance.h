#pragma once

#include "core/app/instancesocket.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The single-instance rule. The first instance listens on a local socket
// that only its own user can reach; a later start connects, sends the one
// request "show" and ends. The command line sends "reload" after it changed
// the data file. Anything else a peer sends is ignored. Requests go out
// through core's InstanceSocket, the client the command line uses too.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    // The socket name of this user's instance: "SelvaneMutex-<uid>".
    static QString DefaultName() { return InstanceSocket::DefaultName(); }
    static constexpr const char *ShowRequest = InstanceSocket::ShowRequest;
    static constexpr const char *ReloadRequest = InstanceSocket::ReloadRequest;

    explicit TSingleInstance(const QString &name = DefaultName(), QObject *parent = nullptr);
    ~TSingleInstance() override;

    // True when this process is the first instance and now listens. False
    // when another instance answered; it has been asked to show itself.
    bool Start();
    // Sends "show" to a running instance; true when one took the request.
    bool SendShow(int timeoutMs = 1000) const { return SendRequest(ShowRequest, timeoutMs); }
    // Sends one request line; true when a running instance took it.
    bool SendRequest(const char *request, int timeoutMs = 1000) const;

    QString name() const { return m_name; }

signals:
    void showRequested();
    void reloadRequested();

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    QString m_name;
    QLocalServer *m_server = nullptr;
};
