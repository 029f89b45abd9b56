#include "ui/app/singleinstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {
// A request is one short line; a peer that sends more is not ours.
constexpr qint64 MaxRequestBytes = 16;
constexpr int PeerTimeoutMs = 2000;
}

TSingleInstance::TSingleInstance(const QString &name, QObject *parent)
    : QObject(parent), m_name(name)
{
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::SendRequest(const char *request, int timeoutMs) const
{
    return InstanceSocket::Send(m_name, request, timeoutMs);
}

bool TSingleInstance::Start()
{
    if (SendShow())
        return false;

    m_server = new QLocalServer(this);
    // Only this user may connect: the request can bring our window up, and
    // nobody else should be able to do that.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // Nobody answered, so the socket file is left over from a crashed run.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            // Without the socket the program still runs; it just cannot be
            // brought forward by a second start.
            qWarning("Selvane: cannot listen on %s: %s", qPrintable(m_name),
                     qPrintable(m_server->errorString()));
            return true;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
    return true;
}

void TSingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setReadBufferSize(MaxRequestBytes);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that never says anything is dropped.
        QTimer::singleShot(PeerTimeoutMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TSingleInstance::onReadyRead(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= MaxRequestBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(MaxRequestBytes).trimmed();
    socket->disconnectFromServer();
    if (line == ShowRequest)
        emit showRequested();
    else if (line == ReloadRequest)
        emit reloadRequested();
}
