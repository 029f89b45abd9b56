#include "ui/app/rtfview.h"

#include "core/rtf/rtfreader.h"

#include <QFont>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextDocument>

void ShowRtf(QTextBrowser &viewer, const QString &rtf)
{
    QTextDocument *document = viewer.document();
    if (!RtfToDocument(rtf, *document)) {
        // Not RTF after all: show the text as it is rather than nothing.
        viewer.setPlainText(rtf);
        return;
    }
    viewer.moveCursor(QTextCursor::Start);
}

void ShowLines(QTextBrowser &viewer, const QStringList &lines)
{
    viewer.clear();
    // A fresh format: nothing of a document shown before (its font, size,
    // colour or weight) carries over to the appended lines.
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("Tahoma"), 8));
    viewer.setCurrentCharFormat(format);
    for (const QString &line : lines)
        viewer.append(line);
}
