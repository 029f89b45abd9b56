#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// Replaces `path` with `bytes` only once all of them are on the disk: a
// temporary file in the same folder, renamed over the target. On failure the
// earlier file stays as it was, no temporary file is left, and `reason` says
// why in the system's words.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString &reason);

// The same for a file written piece by piece, whose bytes are never all in
// memory at once: the pieces go to a temporary file beside `path`, which
// replaces it at Commit. Not committed (a failure, a cancel), the temporary
// file goes and the earlier file stays.
class TWholeFileWriter
{
public:
    explicit TWholeFileWriter(const QString &path);
    ~TWholeFileWriter();
    TWholeFileWriter(const TWholeFileWriter &) = delete;
    TWholeFileWriter &operator=(const TWholeFileWriter &) = delete;

    bool Open();
    bool Write(const QByteArray &bytes);
    bool Commit();
    bool failed() const { return !m_reason.isEmpty(); }
    // Why it failed, in the system's words.
    QString reason() const { return m_reason; }

private:
    struct File;
    std::unique_ptr<File> m_file;
    QString m_reason;
};
