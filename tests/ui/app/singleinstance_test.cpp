#include "ui/app/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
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
    // A crash leaves the socket file behind with nobody listening on it; a
    // fresh start must still become the first instance.
    const QByteArray path = QDir(QDir::tempPath()).filePath(name).toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));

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
