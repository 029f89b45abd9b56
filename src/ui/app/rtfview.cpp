#include "ui/app/rtfview.h"

#include <QTextBrowser>

// Plain-text reading of RTF: paragraphs kept, formatting and the font and
// colour tables dropped. Stands in until the rich reader is wired in.
void ShowRtf(QTextBrowser &viewer, const QString &rtf)
{
    QString out;
    int depth = 0;
    int skipDepth = -1;
    for (int i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf[i];
        if (c == QLatin1Char('{')) {
            ++depth;
            const QString ahead = rtf.mid(i + 1, 10);
            if (skipDepth < 0 && (ahead.startsWith(QLatin1String("\\fonttbl"))
                                  || ahead.startsWith(QLatin1String("\\colortbl"))
                                  || ahead.startsWith(QLatin1String("\\*"))))
                skipDepth = depth;
        } else if (c == QLatin1Char('}')) {
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
        } else if (c == QLatin1Char('\\')) {
            int j = i + 1;
            while (j < rtf.size() && rtf[j].isLetter())
                ++j;
            const QString word = rtf.mid(i + 1, j - i - 1);
            while (j < rtf.size() && (rtf[j].isDigit() || rtf[j] == QLatin1Char('-')))
                ++j;
            if (j < rtf.size() && rtf[j] == QLatin1Char(' '))
                ++j;
            if (word.isEmpty() && j < rtf.size()) {
                if (skipDepth < 0)
                    out += rtf[j];
                ++j;
            }
            if (skipDepth < 0 && word == QLatin1String("par"))
                out += QLatin1Char('\n');
            i = j - 1;
        } else if (skipDepth < 0 && c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            out += c;
        }
    }
    viewer.setPlainText(out.trimmed());
}
