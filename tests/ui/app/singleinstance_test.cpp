#include "ui/app/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
QString uniqueName()
{
    return QStringLiteral("SelvaneTest-") + QUuid::createUuid().toString(QUuid::Id128);
}

// What a crash leaves behind: the socket file with nobody listening on it.
void bindLeftoverSocket(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
}
}

TEST(SingleInstance, SecondStartHandsOverAndStops)
{
    const QString name = uniqueName();
    TSingleInstance first(name);
    ASSERT_TRUE(first.Start());
    QSignalSpy shown(&first, &TSingleInstance::showRequested);

    TSingleInstance second(name);
    EXPECT_FALSE(second.Start());
    EXPECT_TRUE(shown.wait(2000));
    EXPECT_EQ(shown.size(), 1);
}

TEST(SingleInstance, LeftoverSocketOfACrashedRunIsTakenOver)
{
    const QString name = uniqueName();
    // A fresh start over a crashed run's socket must still become the first instance.
    ASSERT_NO_FATAL_FAILURE(bindLeftoverSocket(QDir(QDir::tempPath()).filePath(name)));

    TSingleInstance next(name);
    EXPECT_TRUE(next.Start());
}

TEST(SingleInstance, OnlyTheShowRequestIsObeyed)
{
    const QString name = uniqueName();
    TSingleInstance first(name);
    ASSERT_TRUE(first.Start());
    QSignalSpy shown(&first, &TSingleInstance::showRequested);

    for (const QByteArray &junk : {QByteArray("quit\n"), QByteArray("show please\n"),
                                   QByteArray(200, 's'), QByteArray("sh")}) {
        QLocalSocket peer;
        peer.connectToServer(name);
        ASSERT_TRUE(peer.waitForConnected(1000));
        peer.write(junk);
        peer.waitForBytesWritten(1000);
        peer.disconnectFromServer();
    }
    // Let the server read all of it; then a proper request still works.
    QTest::qWait(200);
    EXPECT_EQ(shown.size(), 0);
    EXPECT_TRUE(first.SendShow());
    EXPECT_TRUE(shown.wait(2000));
}

// A command's reload notice goes out through core's plain socket client (the
// command line links no QtNetwork); it must find the socket the window's
// QLocalServer made, for a bare name (in TMPDIR) as for a full path.
TEST(SingleInstance, CommandsReloadNoticeReachesTheRunningWindow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const QString &name : {uniqueName(), folder.filePath(QStringLiteral("instance"))}) {
        SCOPED_TRACE(name.toStdString());
        {
            QLocalServer server;
            server.setSocketOptions(QLocalServer::UserAccessOption);
            ASSERT_TRUE(server.listen(name));
            EXPECT_EQ(InstanceSocket::PathOf(name), server.fullServerName());
        }
        TSingleInstance window(name);
        ASSERT_TRUE(window.Start());
        QSignalSpy reloaded(&window, &TSingleInstance::reloadRequested);
        QSignalSpy shown(&window, &TSingleInstance::showRequested);
        EXPECT_TRUE(InstanceSocket::Send(name, InstanceSocket::ReloadRequest));
        EXPECT_TRUE(reloaded.wait(2000));
        EXPECT_EQ(shown.size(), 0);
    }
}

TEST(SingleInstance, NoticeWithNobodyListeningIsNotTaken)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString leftover = folder.filePath(QStringLiteral("crashed"));
    ASSERT_NO_FATAL_FAILURE(bindLeftoverSocket(leftover));
    for (const QString &name : {uniqueName(), leftover, QStringLiteral("/") + QString(200, u'x')}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(InstanceSocket::Send(name, InstanceSocket::ReloadRequest));
    }
}
