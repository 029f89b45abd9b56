/*
 * As root, mounts a tmpfs of the given size under a temporary folder; otherwise it records a
 * reason instead. Fill can then use up the mounted disk to the last byte. The destructor lazily
 * unmounts only when the constructor's mount succeeded.
 */
#include "support/tinydisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TinyDisk::TinyDisk(int kilobytes)
{
    m_mountPoint = m_dir.filePath(QStringLiteral("tiny"));
    QDir().mkpath(m_mountPoint);
    // Without root the mount point still exists, but only as an ordinary folder inside the
    // temporary directory.
    if (::geteuid() != 0) {
        m_why = QStringLiteral("mounting a small tmpfs needs root");
        return;
    }
    QProcess mount;
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), m_mountPoint});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
        m_why = QStringLiteral("cannot mount a small tmpfs here: ")
                + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
        return;
    }
    m_mounted = true;
}

TinyDisk::~TinyDisk()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
}

QString TinyDisk::filePath(const QString &name) const
{
    return QDir(m_mountPoint).filePath(name);
}

bool TinyDisk::Fill()
{
    const QByteArray path = QFile::encodeName(filePath(QStringLiteral("filler")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(512, 'f');
    bool full = false;
    // Appends 512-byte blocks until a write fails with ENOSPC. Any other write error stops the
    // loop and makes Fill return false. The cap of 2^20 blocks, 512 MiB, bounds the loop.
    for (int i = 0; i < 1 << 20 && !full; ++i) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        full = n < 0 && errno == ENOSPC;
        if (n < 0 && !full)
            break;
    }
    ::close(fd);
    return full;
}
