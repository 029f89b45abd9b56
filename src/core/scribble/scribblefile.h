#pragma once

#include "core/db/result.h"

#include <QString>
#include <QtGlobal>

class QTextDocument;

// The scribble pad's file: the document as RTF, written whole. A save goes
// to a temporary file in the same folder that is renamed over the old file,
// so a crash or a full disk never leaves a truncated pad behind.
class TScribbleFile
{
public:
    static QString FileName() { return QStringLiteral("scrb.zrt"); }

    // The file in `dataFolder`.
    explicit TScribbleFile(const QString &dataFolder);

    QString path() const { return m_path; }

    // Replaces the document's content with the file's. A missing file leaves
    // the document empty and is not a failure; a file that is not RTF is
    // read as plain text.
    TResult Load(QTextDocument &document) const;
    // Writes the document; on failure the previous file is left as it was.
    TResult Save(const QTextDocument &document) const;

    // Test seam: the disk takes at most this many bytes of a save (-1: no limit).
    void setWriteLimit(qint64 bytes) { m_writeLimit = bytes; }

private:
    QString m_path;
    qint64 m_writeLimit = -1;
};
