#include "support/net/radicaleserver.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <sys/types.h>

bool RadicaleServer::start(QString &why, const QString &user, const QString &password)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("radicale"));
    if (program.isEmpty()) {
        why = QStringLiteral("the radicale program is not installed");
        return false;
    }
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost)) {
            why = QStringLiteral("no free port on 127.0.0.1");
            return false;
        }
        m_port = probe.serverPort();
    }
    const QString rights = m_dir.filePath(QStringLiteral("rights"));
    QFile r(rights);
    if (!r.open(QIODevice::WriteOnly))
        return false;
    r.write("[everyone]\nuser: .*\ncollection: .*\npermissions: RrWw\n");
    r.close();
    QString auth = QStringLiteral("[auth]\ntype = none\n");
    if (!user.isEmpty()) {
        const QString users = m_dir.filePath(QStringLiteral("users"));
        QFile u(users);
        if (!u.open(QIODevice::WriteOnly))
            return false;
        u.write((user + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8());
        u.close();
        auth = QStringLiteral("[auth]\ntype = htpasswd\nhtpasswd_filename = %1\nhtpasswd_encryption = plain\n"
                              "delay = 0\n")
                   .arg(users);
        m_authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    }
    const QString config = m_dir.filePath(QStringLiteral("config"));
    QFile c(config);
    if (!c.open(QIODevice::WriteOnly))
        return false;
    c.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n%2[rights]\ntype = from_file\n"
                           "file = %3\n[storage]\nfilesystem_folder = %4\n[logging]\nlevel = warning\n")
                .arg(m_port)
                .arg(auth, rights, storage())
                .toUtf8());
    c.close();
    m_process.setProgram(program);
    m_process.setArguments({QStringLiteral("--config"), config});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        why = QStringLiteral("radicale did not start: ") + m_process.errorString();
        return false;
    }
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_port);
        if (s.waitForConnected(100))
            return true;
        if (m_process.state() != QProcess::Running)
            break;
        QThread::msleep(100);
    }
    why = QStringLiteral("radicale did not answer on port %1: %2")
              .arg(m_port)
              .arg(QString::fromLocal8Bit(m_process.readAll()));
    return false;
}

void RadicaleServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    resume();
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

void RadicaleServer::pause()
{
    ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void RadicaleServer::resume()
{
    ::kill(pid_t(m_process.processId()), SIGCONT);
}

QString RadicaleServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

int RadicaleServer::send(const QByteArray &verb, const QString &path, const QByteArray &body, QByteArray *answer,
                         const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url(path))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/calendar; charset=utf-8"));
    if (!m_authorization.isEmpty())
        request.setRawHeader("Authorization", m_authorization);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = manager.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (answer)
        *answer = reply->readAll();
    delete reply;
    return status;
}

bool RadicaleServer::makeCalendar(const QString &path)
{
    const QString parent = path.left(path.lastIndexOf(QLatin1Char('/'), -2) + 1);
    if (parent.size() > 1)
        send("MKCOL", parent);
    return send("MKCALENDAR", path) == 201;
}

QString RadicaleServer::storage() const
{
    return m_dir.filePath(QStringLiteral("collections"));
}

QStringList RadicaleServer::items(const QString &collection) const
{
    QDir dir(storage() + QStringLiteral("/collection-root") + collection);
    QStringList out;
    for (const QString &name : dir.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out << QString::fromUtf8(f.readAll());
    }
    return out;
}

QString RadicaleServer::itemNameHolding(const QString &collection, const QString &needle) const
{
    QDir dir(storage() + QStringLiteral("/collection-root") + collection);
    for (const QString &name : dir.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(needle))
            return name;
    }
    return QString();
}

QByteArray EventResource(const char *uid, const char *summary, const char *start, const char *end)
{
    return QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Selvane tests//EN\r\nBEGIN:VEVENT\r\nUID:") + uid
        + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start + "\r\nDTEND:" + end + "\r\nSUMMARY:" + summary
        + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}
