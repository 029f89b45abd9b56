#pragma once

#include <QString>
#include <QTemporaryDir>

// A real, tiny filesystem (a tmpfs of a few pages) mounted for the lifetime
// of the object, for tests of what a full disk does to a save. Mounting
// needs root; `mounted()` is false where it cannot be set up, and `why()`
// says so.
class TinyDisk
{
public:
    explicit TinyDisk(int kilobytes = 16);
    ~TinyDisk();
    TinyDisk(const TinyDisk &) = delete;
    TinyDisk &operator=(const TinyDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_mountPoint; }
    QString filePath(const QString &name) const;

    // Writes a filler file until the disk refuses more: no byte is left.
    bool Fill();

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    QString m_why;
    bool m_mounted = false;
};
