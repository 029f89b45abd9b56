#include "ui/app/rtfview.h"

#include "core/rtf/rtfreader.h"

#include <QTextBrowser>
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
