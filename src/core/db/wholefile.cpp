#include "core/db/wholefile.h"

#include <QSaveFile>

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString &reason)
{
    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile (Qt 6.4) writes its last bytes only
    // while committing, and commit() then reports success even when that
    // write fails (a full disk), replacing the file with a short one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = file.errorString();
        return false;
    }
    // A short write says nothing of why; the next one fails with the reason.
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            reason = file.errorString();
            file.cancelWriting();
            return false;
        }
        written += n;
    }
    if (!file.commit()) {
        reason = file.errorString();
        return false;
    }
    return true;
}
