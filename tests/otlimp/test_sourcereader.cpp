#include "otlimp/credentialkey.h"
#include "otlimp/icalcalendar.h"
#include "otlimp/secretstore.h"
#include "otlimp/sourcereader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace otl;

namespace {

QByteArray sampleText(const char *name)
{
    QFile f(QStringLiteral(SELVANE_TEST_DATA_DIR "/ical/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A small HTTP server on 127.0.0.1: `answer` gets the request head and gives
// the whole response (empty: the connection stays silent).
class TinyHttpServer
{
public:
    explicit TinyHttpServer(std::function<QByteArray(const QByteArray &)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_buffer[s] += s->readAll();
                    if (!m_buffer[s].contains("\r\n\r\n"))
                        return;
                    requests.append(m_buffer[s]);
                    const QByteArray response = m_answer(m_buffer[s]);
                    m_buffer.remove(s);
                    if (response.isEmpty())
                        return;
                    s->write(response);
                    s->disconnectFromHost();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    quint16 port() const { return m_server.serverPort(); }
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    std::function<QByteArray(const QByteArray &)> m_answer;
    QHash<QTcpSocket *, QByteArray> m_buffer;
};

QByteArray response(const QByteArray &status, const QByteArray &body, const QByteArray &extra = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/calendar\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

int countOn(const IcalCalendar &c, int y, int m, int d)
{
    const double from = ToDayValue(QDate(y, m, d));
    return int(c.appointments(from, from + 1).size());
}

} // namespace

TEST(SourceReader, FilesAndFoldersCountAsReadOnlyWhenEveryFileParses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("good"));
    QDir(dir.path()).mkdir(QStringLiteral("mixed"));
    QDir(dir.path()).mkdir(QStringLiteral("empty"));
    auto put = [&](const QString &rel, const QByteArray &data) {
        QFile f(dir.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    put(QStringLiteral("good/a.ics"), sampleText("allday.ics"));
    put(QStringLiteral("good/b.ics"), sampleText("overnight.ics"));
    put(QStringLiteral("good/notes.txt"), "not read");
    put(QStringLiteral("mixed/a.ics"), sampleText("weekly.ics"));
    put(QStringLiteral("mixed/z.ics"), sampleText("broken.ics"));

    SourceReader reader;
    IcalCalendar c(QTimeZone("Europe/Berlin"));
    const auto out = reader.load({dir.filePath(QStringLiteral("good")), dir.filePath(QStringLiteral("mixed")),
                                  dir.filePath(QStringLiteral("empty")), dir.filePath(QStringLiteral("none.ics")),
                                  QStringLiteral("  ")},
                                 c, 1000);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(out[0].ok);
    EXPECT_FALSE(out[1].ok); // one broken file fails the folder ...
    EXPECT_TRUE(out[1].error.startsWith(QStringLiteral("z.ics"))) << out[1].error.toStdString();
    EXPECT_TRUE(out[2].ok);
    EXPECT_FALSE(out[3].ok);
    EXPECT_EQ(countOn(c, 2026, 2, 10), 1);
    EXPECT_EQ(countOn(c, 2026, 3, 3), 1);
    EXPECT_EQ(countOn(c, 2026, 1, 12), 1); // ... but its good files still count
}

TEST(SourceReader, UnchangedNetworkCalendarIsNotDownloadedAgain)
{
    const QByteArray body = sampleText("allday.ics");
    TinyHttpServer server([&](const QByteArray &head) {
        if (head.contains("If-None-Match: \"v1\""))
            return QByteArray("HTTP/1.1 304 Not Modified\r\nETag: \"v1\"\r\nConnection: close\r\n\r\n");
        return response("200 OK", body, "ETag: \"v1\"\r\n");
    });
    SourceReader reader;
    for (int pass = 0; pass < 3; ++pass) {
        IcalCalendar c(QTimeZone("Europe/Berlin"));
        const auto out = reader.load({server.url("/cal.ics")}, c, 5000);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(out[0].ok) << out[0].error.toStdString();
        EXPECT_EQ(countOn(c, 2026, 2, 10), 1) << pass;
    }
    EXPECT_EQ(reader.downloads(), 1);
    EXPECT_EQ(server.requests.size(), 3);
}

TEST(SourceReader, CalDavCollectionIsAskedWithACalendarQuery)
{
    // GET gives a page, not iCalendar; REPORT gives the items.
    const QByteArray ics = sampleText("overnight.ics");
    TinyHttpServer server([&](const QByteArray &head) {
        if (head.startsWith("GET"))
            return response("200 OK", "<html>collection</html>");
        QByteArray escaped = ics;
        escaped.replace("&", "&amp;").replace("<", "&lt;");
        const QByteArray xml = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" "
                               "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:response><d:href>/c/1.ics</d:href>"
                               "<d:propstat><d:prop><c:calendar-data>" + escaped +
                               "</c:calendar-data></d:prop></d:propstat></d:response></d:multistatus>";
        return response("207 Multi-Status", xml);
    });
    SourceReader reader;
    IcalCalendar c(QTimeZone("Europe/Berlin"));
    const auto out = reader.load({server.url("/c/")}, c, 5000);
    ASSERT_TRUE(out[0].ok) << out[0].error.toStdString();
    EXPECT_EQ(countOn(c, 2026, 3, 4), 1);
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests[1].startsWith("REPORT"));
    EXPECT_TRUE(server.requests[1].contains("Depth: 1"));
}

TEST(SourceReader, NetworkFailuresAreReportedNotFatal)
{
    TinyHttpServer failing([](const QByteArray &) { return response("500 Internal Server Error", "boom"); });
    TinyHttpServer silent([](const QByteArray &) { return QByteArray(); });
    TinyHttpServer notIcal([](const QByteArray &head) {
        return head.startsWith("GET") ? response("200 OK", "hello") : response("405 Method Not Allowed", "");
    });
    TinyHttpServer locked([](const QByteArray &) {
        return response("401 Unauthorized", "", "WWW-Authenticate: Basic realm=\"cal\"\r\n");
    });
    SourceReader reader;
    int lookups = 0;
    reader.setPasswordLookup([&](const QUrl &url) {
        ++lookups;
        EXPECT_EQ(url.userName(), QStringLiteral("ann"));
        return QStringLiteral("wrong");
    });
    IcalCalendar c;
    const QString lockedUrl = QStringLiteral("http://ann@127.0.0.1:%1/cal.ics").arg(locked.port());
    const auto out = reader.load({failing.url("/x.ics"), silent.url("/x.ics"), notIcal.url("/x"),
                                  // TLS with a server that does not speak it: an error, never ignored.
                                  QStringLiteral("https://127.0.0.1:%1/x.ics").arg(silent.port()),
                                  QStringLiteral("webcal://127.0.0.1:%1/x.ics").arg(failing.port()), lockedUrl,
                                  QStringLiteral("http:///nohost")},
                                 c, 400);
    ASSERT_EQ(out.size(), 7u);
    for (const auto &o : out)
        EXPECT_FALSE(o.ok) << o.source.toStdString();
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(out[5].source, lockedUrl);
}

TEST(SourceReader, FolderWithABrokenLinkOrUnreadableFileFailsNamingTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("cal"));
    {
        QFile f(dir.filePath(QStringLiteral("cal/a.ics")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sampleText("allday.ics"));
    }
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("moved.ics")), dir.filePath(QStringLiteral("cal/b.ics"))));
    SourceReader reader;
    IcalCalendar c(QTimeZone("Europe/Berlin"));
    auto out = reader.load({dir.filePath(QStringLiteral("cal"))}, c, 1000);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].ok);
    EXPECT_TRUE(out[0].error.startsWith(QStringLiteral("b.ics: the link points to a file that does not exist")))
        << out[0].error.toStdString();

    // A file its owner may not read (root reads everything: nothing to see).
    QFile::remove(dir.filePath(QStringLiteral("cal/b.ics")));
    const QString locked = dir.filePath(QStringLiteral("cal/c.ics"));
    {
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sampleText("overnight.ics"));
    }
    QFile::setPermissions(locked, QFileDevice::Permissions());
    if (QFileInfo(locked).isReadable())
        return;
    IcalCalendar c2(QTimeZone("Europe/Berlin"));
    out = reader.load({dir.filePath(QStringLiteral("cal"))}, c2, 1000);
    EXPECT_FALSE(out[0].ok);
    EXPECT_TRUE(out[0].error.startsWith(QStringLiteral("c.ics: the file cannot be read")))
        << out[0].error.toStdString();
}

TEST(SourceReader, WebcalPasswordIsLookedUpUnderTheKeyItWasStoredWith)
{
    // The sources dialog keeps the address as typed; the reader asks over https.
    const QString typed = QStringLiteral("webcal://ann@dav.example.org/cal/");
    EXPECT_EQ(CredentialKey(typed), CredentialKey(NetworkUrl(typed)));
    EXPECT_EQ(CredentialKey(QUrl(typed)), CredentialKey(NetworkUrl(typed)));
    EXPECT_EQ(CredentialKey(typed), QStringLiteral("OTLSources/https://ann@dav.example.org/cal/"));
    EXPECT_EQ(SourceName(QStringLiteral("webcal://ann:secret@dav.example.org/cal/")),
              QStringLiteral("https://ann@dav.example.org/cal/"));
}

// Look-ups from several threads at once all run on the store's one thread;
// with no secret service the answer is a reason, never a crash or a hang.
TEST(SecretStore, LookupsFromManyThreadsRunOnOneThread)
{
    SecretStore &store = SecretStore::instance();
    QMutex mutex;
    QSet<QThread *> ranOn;
    SecretStore::Backend recording;
    recording.read = [&](const QString &key, std::function<void(QString, QString)> done) {
        {
            QMutexLocker lock(&mutex);
            ranOn.insert(QThread::currentThread());
        }
        done(key == QStringLiteral("k") ? QStringLiteral("pw") : QString(), QString());
    };
    recording.write = [](const QString &, const QString &, std::function<void(QString)> done) { done({}); };
    store.setBackend(recording);
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic_int right{0};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back(QThread::create([&] {
            for (int n = 0; n < 20; ++n)
                if (store.Read(QStringLiteral("k"), nullptr) == QStringLiteral("pw"))
                    ++right;
        }));
        threads.back()->start();
    }
    QString error;
    EXPECT_EQ(store.Read(QStringLiteral("k"), &error), QStringLiteral("pw"));
    for (auto &t : threads)
        t->wait();
    EXPECT_EQ(right.load(), 80);
    EXPECT_EQ(ranOn, QSet<QThread *>{store.thread()});

    // The real secret store, where the test machine has no secret service.
    store.setBackend(SecretStore::KeychainBackend());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/selvane-test-bus");
    std::vector<std::unique_ptr<QThread>> real;
    std::atomic_int answered{0};
    for (int i = 0; i < 3; ++i) {
        real.emplace_back(QThread::create([&] {
            QString why;
            const QString password =
                store.Read(CredentialKey(QStringLiteral("https://ann@127.0.0.1/cal/")), &why, 20000);
            if (!password.isEmpty() || !why.isEmpty())
                ++answered;
        }));
        real.back()->start();
    }
    const QString password = store.Read(CredentialKey(QStringLiteral("https://bob@127.0.0.1/cal/")), &error, 20000);
    for (auto &t : real)
        t->wait();
    EXPECT_TRUE(password.isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(answered.load(), 3);
    bool stored = false;
    QString storeError;
    QSemaphore done;
    store.Write(CredentialKey(QStringLiteral("https://bob@127.0.0.1/cal/")), QStringLiteral("pw"),
                [&](const QString &e) {
                    storeError = e;
                    stored = true;
                    done.release();
                });
    ASSERT_TRUE(done.tryAcquire(1, 20000));
    EXPECT_TRUE(stored);
    EXPECT_FALSE(storeError.isEmpty()) << "no secret service: the password cannot be kept";
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}
