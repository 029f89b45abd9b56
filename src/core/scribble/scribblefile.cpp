/*
 * Keeps the scribble pad as one RTF file under a fixed name in the data folder. I/O problems
 * become TResult failures that give the native path.
 */
#include "core/scribble/scribblefile.h"

#include "core/db/wholefile.h"
#include "core/rtf/rtfreader.h"
#include "core/rtf/rtfwriter.h"

#include <QDir>
#include <QFile>
#include <QTextDocument>

TScribbleFile::TScribbleFile(const QString &dataFolder) : m_path(QDir(dataFolder).filePath(FileName())) {}

TResult TScribbleFile::Load(QTextDocument &document) const
{
    QFile file(m_path);
    if (!file.exists()) {
        document.clear();
        return {};
    }
    if (!file.open(QIODevice::ReadOnly))
        return TResult::Failure(QStringLiteral("The scribble file %1 cannot be read: %2")
                                    .arg(QDir::toNativeSeparators(m_path), file.errorString()));
    const QByteArray data = file.readAll();
    // Data not starting with {\rtf is shown as UTF-8 plain text rather than refused.
    if (!RtfToDocument(data, document))
        document.setPlainText(QString::fromUtf8(data));
    return {};
}

TResult TScribbleFile::Save(const QTextDocument &document) const
{
    const QByteArray rtf = DocumentToRtf(document);
    auto failure = [this](const QString &reason) {
        return TResult::Failure(QStringLiteral("The scribble text cannot be saved to %1: %2")
                                    .arg(QDir::toNativeSeparators(m_path), reason));
    };
    // The test limit fails the save before anything is written, as a full disk would. A size
    // exactly at the limit still passes.
    if (m_writeLimit >= 0 && rtf.size() > m_writeLimit)
        return failure(QStringLiteral("No space left on device"));
    QString reason;
    if (!WriteWholeFile(m_path, rtf, reason))
        return failure(reason);
    return {};
}
