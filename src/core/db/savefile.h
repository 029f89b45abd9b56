#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

// A file written piece by piece that replaces its target only once every
// byte is on the disk (a temporary file in the same folder, renamed over the
// target at commit), for outputs too large to hold whole. Until commit the
// target stays as it was; a writer that goes away uncommitted leaves no
// temporary file.
class TSaveFile
{
public:
    explicit TSaveFile(const QString &path);
    TSaveFile(const TSaveFile &) = delete;
    TSaveFile &operator=(const TSaveFile &) = delete;

    bool open();
    // Buffered here: the save file itself is unbuffered, because a buffered
    // QSaveFile (Qt 6.4) writes its last bytes only while committing and
    // then reports success even when that write fails (a full disk).
    bool write(QByteArrayView bytes);
    bool commit();
    void cancel();
    // Why the last step failed, in the system's words.
    QString errorString() const { return m_error; }

private:
    bool flush();
    QSaveFile m_file;
    QByteArray m_buffer;
    QString m_error;
    bool m_failed = false;
};
