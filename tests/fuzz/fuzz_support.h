#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Shared by the fuzz targets: one process-wide QGuiApplication (offscreen),
// made on first use, and a reader that takes typed values off the input.
void EnsureFuzzApplication();

class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int32_t int32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        int32_t out;
        std::memcpy(&out, &v, sizeof out);
        return out;
    }
    // A text of at most `max` bytes: a length byte, then the bytes, as UTF-8.
    QString text(size_t max)
    {
        const size_t n = std::min<size_t>(byte(), max);
        const size_t take = std::min(n, m_size - std::min(m_pos, m_size));
        const QString s = QString::fromUtf8(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(take));
        m_pos += take;
        return s;
    }
    QByteArray rest()
    {
        const size_t from = std::min(m_pos, m_size);
        m_pos = m_size;
        return QByteArray(reinterpret_cast<const char *>(m_data + from), qsizetype(m_size - from));
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};
