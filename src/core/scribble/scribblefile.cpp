#include "core/scribble/scribblefile.h"

#include "core/rtf/rtfreader.h"
#include "core/rtf/rtfwriter.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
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
    if (!RtfToDocument(data, document))
        document.setPlainText(QString::fromUtf8(data));
    return {};
}

TResult TScribbleFile::Save(const QTextDocument &document) const
{
    const QByteArray rtf = DocumentToRtf(document);
    QSaveFile file(m_path);
    auto failure = [this](const QString &reason) {
        return TResult::Failure(QStringLiteral("The scribble text cannot be saved to %1: %2")
                                    .arg(QDir::toNativeSeparators(m_path), reason));
    };
    // Unbuffered: a buffered QSaveFile (Qt 6.4) writes its last bytes only
    // while committing, and commit() then reports success even when that
    // write fails (a full disk), replacing the pad with a short file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(file.errorString());
    if (m_writeLimit >= 0 && rtf.size() > m_writeLimit) {
        file.write(rtf.left(m_writeLimit));
        file.cancelWriting();
        return failure(QStringLiteral("No space left on device"));
    }
    // A short write says nothing of why; the next one fails with the reason.
    for (qint64 written = 0; written < rtf.size();) {
        const qint64 n = file.write(rtf.constData() + written, rtf.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return failure(reason);
        }
        written += n;
    }
    if (!file.commit())
        return failure(file.errorString());
    return {};
}
