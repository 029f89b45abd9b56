/*
 * Reads and writes the '&' marks in captions. Of finds the marked character and Stripped gives the
 * text without marks. Assign escapes a plain text and marks its first free letter or digit, adding
 * it to the shared used string so that later captions pick other letters.
 */
#include "ui/controls/mnemonics.h"

namespace Mnemonics {

QChar Of(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

QString Stripped(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

QString Assign(const QString &plain, QString &used)
{
    QString escaped = plain;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    // Example: plain "a&b" with used "a" escapes to "a&&b". 'a' is taken and the escaped pair is
    // skipped, so 'b' is marked, giving "a&&&b", which Of reads as 'b'.
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        const QChar c = escaped[i].toLower();
        if (!c.isLetterOrNumber() || used.contains(c))
            continue;
        used += c;
        return escaped.left(i) + QLatin1Char('&') + escaped.mid(i);
    }
    return escaped;
}

} // namespace Mnemonics
