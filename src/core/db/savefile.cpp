/*
 * Collects written bytes in its own buffer and passes them to a QSaveFile opened unbuffered, each
 * time the buffer reaches BufferBytes and once more at commit. A failed flag, set by a failed
 * open, flush or commit and by cancel, makes every later write and commit return false. Calls go
 * open, then any number of writes, then commit or cancel.
 */
#include "core/db/savefile.h"

namespace {
constexpr qsizetype BufferBytes = 256 * 1024;
}

TSaveFile::TSaveFile(const QString &path) : m_file(path) {}

bool TSaveFile::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        m_failed = true;
        return false;
    }
    m_buffer.reserve(BufferBytes);
    return true;
}

bool TSaveFile::write(QByteArrayView bytes)
{
    if (m_failed)
        return false;
    m_buffer.append(bytes);
    // Example: with the 256 KiB limit, a 100 KiB write into an empty buffer only stays in the
    // buffer.
    return m_buffer.size() < BufferBytes || flush();
}

bool TSaveFile::flush()
{
    // A short write says nothing of why; the next one fails with the reason.
    for (qint64 written = 0; written < m_buffer.size();) {
        const qint64 n = m_file.write(m_buffer.constData() + written, m_buffer.size() - written);
        if (n <= 0) {
            m_error = m_file.errorString();
            m_failed = true;
            m_file.cancelWriting();
            return false;
        }
        written += n;
    }
    m_buffer.clear();
    return true;
}

bool TSaveFile::commit()
{
    if (m_failed || !flush())
        return false;
    if (!m_file.commit()) {
        m_error = m_file.errorString();
        m_failed = true;
        return false;
    }
    return true;
}

void TSaveFile::cancel()
{
    m_buffer.clear();
    m_failed = true;
    m_file.cancelWriting();
}
