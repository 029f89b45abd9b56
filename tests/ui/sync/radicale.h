#pragma once

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <sys/types.h>

// A real CalDAV server on 127.0.0.1: Radicale with a throw-away storage
// folder and no authentication, started by the test that needs it.
class TestRadicale
{
public:
    ~TestRadicale() { stop(); }

    // False with the reason when the server cannot be started here.
    bool start(QString &why)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("radicale"));
        if (program.isEmpty()) {
            why = QStringLiteral("the radicale program is not installed");
            return false;
        }
        if (m_port == 0) {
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
        const QString config = m_dir.filePath(QStringLiteral("config"));
        QFile c(config);
        if (!c.open(QIODevice::WriteOnly))
            return false;
        c.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n[auth]\ntype = none\n[rights]\ntype = from_file\n"
                               "file = %2\n[storage]\nfilesystem_folder = %3\n[logging]\nlevel = warning\n")
                    .arg(m_port)
                    .arg(rights, storage())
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

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        resume();
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

    // SIGSTOP: connections are accepted (by the kernel) and never answered,
    // like a hung server; SIGCONT lets it go on.
    void pause() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }

    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

    // One request; the HTTP status (0 when there was no answer).
    int send(const QByteArray &verb, const QString &path, const QByteArray &body = {})
    {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(url(path))};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/calendar; charset=utf-8"));
        QNetworkReply *reply = manager.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return status;
    }

    // A calendar collection at `path` ("/ann/work/") under its user's home.
    bool makeCalendar(const QString &path)
    {
        const QString home = path.section(QLatin1Char('/'), 0, 1) + QLatin1Char('/');
        return send("MKCOL", home) == 201 && send("MKCALENDAR", path) == 201;
    }

    // An event as a third client puts it.
    int putEvent(const QString &collection, const QString &uid, const QString &summary, const QString &day)
    {
        const QByteArray body = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                                               "BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20080101T000000Z\r\n"
                                               "DTSTART:%3T090000\r\nDTEND:%3T100000\r\nSUMMARY:%2\r\n"
                                               "END:VEVENT\r\nEND:VCALENDAR\r\n")
                                    .arg(uid, summary, day)
                                    .toUtf8();
        return send("PUT", collection + uid + QStringLiteral(".ics"), body);
    }

    // The resources of a collection as the server keeps them.
    QStringList items(const QString &collection) const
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

    // The resource whose text holds `needle`, by its name in the collection.
    QString itemNameHolding(const QString &collection, const QString &needle) const
    {
        QDir dir(storage() + QStringLiteral("/collection-root") + collection);
        for (const QString &name : dir.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(needle))
                return name;
        }
        return QString();
    }

private:
    QString storage() const { return m_dir.filePath(QStringLiteral("collections")); }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
