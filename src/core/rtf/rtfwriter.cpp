/*
 * Turns a QTextDocument into 7-bit RTF. A Writer first builds the body by walking blocks and their
 * fragments, adding each font family and colour it meets to its lists. It then writes the header
 * and the font and colour tables from those lists, and appends the body after them. Each fragment
 * becomes a group that starts with \plain and restates its whole character format. Each block ends
 * with \par, carrying the block's own format.
 */
#include "core/rtf/rtfwriter.h"

#include "core/rtf/codepages.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>

namespace {

// Lengths are converted to twips at 15 per unit, which is 1440 twips per inch with a unit taken as
// 1/96 inch; a 10-unit margin becomes 150 twips.
constexpr double TwipsPerPixel = 15.0;

class Writer
{
public:
    explicit Writer(const QTextDocument &doc) : m_doc(doc)
    {
        // A font sized in pixels has no point size, so 12 pt is used then.
        const QFont f = doc.defaultFont();
        m_defaultFamily = f.family();
        m_defaultPoints = f.pointSizeF() > 0 ? f.pointSizeF() : 12.0;
    }

    QByteArray write()
    {
        // Collect the fonts and colours first: the tables come before the text.
        fontIndex(m_defaultFamily);
        // The default family was registered first, which makes it \f0 and so matches the \deff0 in
        // the header.
        QByteArray body;
        for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
            body += paragraphControls(b.blockFormat());
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                // Every run states its whole format, so nothing leaks in from
                // the paragraph mark or an earlier run.
                body += "{\\plain";
                body += charControls(fragment.charFormat());
                body += ' ';
                body += escape(fragment.text());
                body += '}';
            }
            // The paragraph mark carries the block's own character format, so an
            // empty line keeps its size.
            body += "\\plain";
            body += charControls(b.charFormat());
            body += "\\par\n";
        }

        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + escape(m_fonts[i]) + ";}";
        // The lone ';' is entry 0, the reader's automatic colour, which is why colorIndex counts
        // from 1.
        out += "}\n{\\colortbl ;";
        for (const QColor &c : m_colors)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green())
                   + "\\blue" + QByteArray::number(c.blue()) + ';';
        out += "}\n";
        out += body;
        out += "}\n";
        return out;
    }

private:
    // A linear search keeps first-use order, so a family's number never changes during a write.
    int fontIndex(const QString &family)
    {
        const qsizetype i = m_fonts.indexOf(family);
        if (i >= 0)
            return int(i);
        m_fonts.append(family);
        return int(m_fonts.size() - 1);
    }

    // Colours are compared as packed RGB with alpha ignored, so equal colours given in other specs
    // share one entry. Red and then blue give \cf1 and \cf2.
    int colorIndex(const QColor &c)
    {
        const QColor rgb = c.toRgb();
        for (int i = 0; i < m_colors.size(); ++i)
            if (m_colors[i].rgb() == rgb.rgb())
                return i + 1;
        m_colors.append(rgb);
        return int(m_colors.size());
    }

    // The value is rounded to the nearest twip, and the word is dropped at 0, which is RTF's
    // default. A negative value keeps its sign: -8 gives \fi-120.
    static QByteArray twips(const char *word, double pixels)
    {
        const long long t = std::llround(pixels * TwipsPerPixel);
        if (t == 0)
            return {};
        return QByteArray(word) + QByteArray::number(t);
    }

    // \pard resets everything from the previous paragraph, so left alignment needs no word.
    QByteArray paragraphControls(const QTextBlockFormat &f)
    {
        QByteArray out = "\\pard";
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            out += "\\qc";
        else if (a & Qt::AlignRight)
            out += "\\qr";
        else if (a & Qt::AlignJustify)
            out += "\\qj";
        out += twips("\\li", f.leftMargin());
        out += twips("\\ri", f.rightMargin());
        out += twips("\\fi", f.textIndent());
        out += twips("\\sb", f.topMargin());
        out += twips("\\sa", f.bottomMargin());
        return out;
    }

    // \f and \fs are always written, from the format or else from the default font. The
    // FontFamilies list wins over FontFamily, and its first entry is used.
    QByteArray charControls(const QTextCharFormat &f)
    {
        QString family = m_defaultFamily;
        const QVariant families = f.property(QTextFormat::FontFamilies);
        if (families.isValid() && !families.toStringList().isEmpty())
            family = families.toStringList().first();
        else if (f.hasProperty(QTextFormat::FontFamily) && !f.stringProperty(QTextFormat::FontFamily).isEmpty())
            family = f.stringProperty(QTextFormat::FontFamily);
        double points = m_defaultPoints;
        if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
            points = f.fontPointSize();

        // \fs counts half-points and has a floor of 2: 10.5 pt gives \fs21, and 0.6 pt rounds to 1
        // and is raised to 2.
        QByteArray out = "\\f" + QByteArray::number(fontIndex(family)) + "\\fs"
                         + QByteArray::number(std::max(2LL, std::llround(points * 2)));
        // Medium is 500, so DemiBold and heavier weights are bold.
        if (f.fontWeight() > QFont::Medium)
            out += "\\b";
        if (f.fontItalic())
            out += "\\i";
        if (f.fontUnderline())
            out += "\\ul";
        if (f.fontStrikeOut())
            out += "\\strike";
        // A colour is written only for a brush that is set and paints.
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            out += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            out += "\\highlight" + QByteArray::number(colorIndex(f.background().color()));
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            out += "\\super";
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            out += "\\sub";
        return out;
    }

    static QByteArray escape(const QString &text)
    {
        QByteArray out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            switch (u) {
            case '\\': out += "\\\\"; continue;
            case '{': out += "\\{"; continue;
            case '}': out += "\\}"; continue;
            case '\t': out += "\\tab "; continue;
            case QChar::LineSeparator: out += "\\line "; continue;
            case QChar::Nbsp: out += "\\~"; continue;
            case QChar::ObjectReplacementCharacter: continue;   // images are not written
            case '\r':
            case '\n':
            case QChar::ParagraphSeparator: out += "\\line "; continue;
            default: break;
            }
            if (u >= 0x20 && u < 0x80) {
                out += char(u);
                continue;
            }
            if (u < 0x20)
                continue;
            // \uN takes a signed 16-bit value; the code page byte (or "?")
            // follows for readers that do not know \u.
            const int n = u > 32767 ? int(u) - 65536 : int(u);
            out += "\\u" + QByteArray::number(n);
            // A code page byte of 0x80 or more is written as hex, for example 0xe9 as \'e9.
            const int byte = EncodeCodePageChar(c, 1252);
            if (byte >= 0x80) {
                static const char hex[] = "0123456789abcdef";
                out += "\\'";
                out += hex[byte >> 4];
                out += hex[byte & 15];
            } else {
                // "?" as an escape: some readers drop the space after a bare one.
                out += "\\'3f";
            }
        }
        return out;
    }

    // Only a reference is held, so the document must outlive the Writer.
    const QTextDocument &m_doc;
    QString m_defaultFamily;
    double m_defaultPoints;
    // A run's \fN is its position here; its \cf and \highlight numbers are m_colors positions plus
    // one.
    QStringList m_fonts;
    QList<QColor> m_colors;
};

} // namespace

QByteArray DocumentToRtf(const QTextDocument &document)
{
    return Writer(document).write();
}
