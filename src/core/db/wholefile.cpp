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

struct TWholeFileWriter::File
{
    explicit File(const QString &path) : file(path) {}
    QSaveFile file;
};

TWholeFileWriter::TWholeFileWriter(const QString &path) : m_file(std::make_unique<File>(path)) {}

TWholeFileWriter::~TWholeFileWriter()
{
    if (m_file->file.isOpen())
        m_file->file.cancelWriting();
}

bool TWholeFileWriter::Open()
{
    // Unbuffered for the reason WriteWholeFile gives; the caller writes
    // pieces large enough.
    if (!m_file->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_reason = m_file->file.errorString();
        if (m_reason.isEmpty())
            m_reason = QStringLiteral("it cannot be made.");
    }
    return !failed();
}

bool TWholeFileWriter::Write(const QByteArray &bytes)
{
    for (qint64 written = 0; !failed() && written < bytes.size();) {
        const qint64 n = m_file->file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            m_reason = m_file->file.errorString();
            if (m_reason.isEmpty())
                m_reason = QStringLiteral("the file takes no more bytes.");
        } else
            written += n;
    }
    return !failed();
}

bool TWholeFileWriter::Commit()
{
    if (failed())
        return false;
    if (!m_file->file.commit()) {
        m_reason = m_file->file.errorString();
        if (m_reason.isEmpty())
            m_reason = QStringLiteral("it cannot be put in place.");
    }
    return !failed();
}
