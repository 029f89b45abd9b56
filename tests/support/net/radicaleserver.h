#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real CalDAV server on 127.0.0.1: Radicale with a throw-away storage
// folder, started by the test. Without a user it takes anyone; with one it
// asks for that user's password (Basic authentication).
class RadicaleServer
{
public:
    ~RadicaleServer() { stop(); }

    // False with the reason when the server cannot be started here.
    bool start(QString &why, const QString &user = {}, const QString &password = {});
    void stop();

    // SIGSTOP: the server accepts connections (the kernel does) and never
    // answers, like a hung server; SIGCONT lets it go on.
    void pause();
    void resume();

    QString url(const QString &path) const;

    // One plain HTTP request as a third client would send it; the HTTP
    // status (0 when there was no answer). `etag` gets the answer's ETag.
    int send(const QByteArray &verb, const QString &path, const QByteArray &body = {}, QByteArray *answer = nullptr,
             const QList<QPair<QByteArray, QByteArray>> &headers = {});

    // A new calendar collection at `path` ("/ann/work/"); false when refused.
    bool makeCalendar(const QString &path);

    // The resources of a collection as the server keeps them on its disk.
    QStringList items(const QString &collection) const;
    // The name in the collection of the resource whose text holds `needle`.
    QString itemNameHolding(const QString &collection, const QString &needle) const;

private:
    QString storage() const;

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_authorization;
};

// One VEVENT resource as another client writes it.
QByteArray EventResource(const char *uid, const char *summary, const char *start, const char *end);
