/*
 * Lays out plain text on the pages of a print job that a TPrintTarget supplies, keeping a current
 * y in sheet pixels and turning each PrintText call into word-wrapped lines. BeginPrintDocument
 * opens the job and painter and resets the layout state. readMetrics then derives dpi, sheet size,
 * unprintable edges, line height and tab stop from the device and current font, and
 * applyMarginFloors keeps each margin at least as wide as its unprintable edge. A line that would
 * pass the text bottom triggers pageBreak, which draws the page footer first, and EndPrintDocument
 * draws the last footer before ending the job.
 */
#include "core/printing/pageengine.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {
// Measured at the device's horizontal dpi, so at 600 dpi the tab stops are every 300 pixels.
constexpr double TabStopInches = 0.5;
}

TPageEngine::~TPageEngine()
{
    // Ends an open job without printing a footer and without reporting the target's result, unlike
    // EndPrintDocument.
    if (m_painter.isActive()) {
        m_painter.end();
        m_target.EndJob();
    }
}

bool TPageEngine::BeginPrintDocument()
{
    // A running job is closed, with its footer, before a new one starts.
    if (m_painter.isActive())
        EndPrintDocument();
    m_device = m_target.BeginJob(QStringLiteral("Selvane Data"));
    // A device and a successful painter begin are both needed; on failure m_device is cleared so
    // readMetrics and textWidth treat the engine as idle.
    if (!m_device || !m_painter.begin(m_device)) {
        m_device = nullptr;
        return false;
    }
    m_y = 0;
    m_indent = 0;
    m_autoPageBreak = true;
    m_page = 1;
    // These zero margins are raised by applyMarginFloors, called from readMetrics, to the device's
    // unprintable edges.
    m_marginTop = m_marginBottom = m_marginLeft = m_marginRight = 0;
    m_footer = TPageNumberRecord{};
    m_font = QFont(QStringLiteral("Times New Roman"), 12);
    m_painter.setFont(m_font);
    readMetrics();
    return true;
}

bool TPageEngine::EndPrintDocument()
{
    if (!m_painter.isActive())
        return false;
    printFooter();
    // The painter is ended before EndJob so the target can finish the file; both results must
    // succeed.
    const bool painted = m_painter.end();
    m_device = nullptr;
    return m_target.EndJob() && painted;
}

void TPageEngine::readMetrics()
{
    if (!m_device)
        return;
    m_dpiX = m_device->logicalDpiX();
    m_dpiY = m_device->logicalDpiY();
    const QPageLayout layout = m_device->pageLayout();
    // The full rect is the physical sheet and the paint rect the printable area inside it; their
    // difference gives the four unprintable edges.
    const QRect full = layout.fullRectPixels(m_dpiX);
    const QRect paint = layout.paintRectPixels(m_dpiX);
    m_offsetX = paint.left();
    m_offsetY = paint.top();
    m_sheetWidth = full.width();
    m_sheetHeight = full.height();
    m_pageWidthInches = m_dpiX > 0 ? m_sheetWidth / m_dpiX : 0;
    m_pageHeightInches = m_dpiY > 0 ? m_sheetHeight / m_dpiY : 0;
    m_unprintableRight = m_sheetWidth - m_offsetX - paint.width();
    m_unprintableBottom = m_sheetHeight - m_offsetY - paint.height();
    const QFontMetrics fm(m_font, m_device);
    // Only a positive leading is added, so a negative leading never shrinks the line.
    m_lineHeight = fm.height() + std::max(0, fm.leading());
    // At least one pixel, so the tab arithmetic in textWidth and drawLine never divides by zero.
    m_tabStop = std::max(1, int(TabStopInches * m_dpiX));
    applyMarginFloors();
}

void TPageEngine::applyMarginFloors()
{
    // Each margin is lifted to its unprintable edge and the text band is recomputed; a y above the
    // band's top is moved down to it.
    m_marginTop = std::max(m_marginTop, m_offsetY);
    m_marginBottom = std::max(m_marginBottom, m_unprintableBottom);
    m_marginLeft = std::max(m_marginLeft, m_offsetX);
    m_marginRight = std::max(m_marginRight, m_unprintableRight);
    m_textTop = m_marginTop;
    m_textBottom = m_sheetHeight - m_marginBottom;
    if (m_y < m_textTop)
        m_y = m_textTop;
}

void TPageEngine::SetPrintMargins(double top, double bottom, double left, double right)
{
    if (!m_device || m_dpiX <= 0 || m_dpiY <= 0)
        return;
    // When left and right together reach the page width only the left margin falls back to the
    // printable offset; for top and bottom both fall back.
    if (left + right >= m_pageWidthInches)
        left = double(m_offsetX) / m_dpiX;
    if (top + bottom >= m_pageHeightInches) {
        top = double(m_offsetY) / m_dpiY;
        bottom = double(m_unprintableBottom) / m_dpiY;
    }
    // Inches become pixels by truncation, e.g. 0.75 in at 600 dpi gives 450.
    m_marginTop = int(std::trunc(top * m_dpiY));
    m_marginBottom = int(std::trunc(bottom * m_dpiY));
    m_marginLeft = int(std::trunc(left * m_dpiX));
    m_marginRight = int(std::trunc(right * m_dpiX));
    applyMarginFloors();
}

void TPageEngine::SetPrintFont(const QString &name, int pointSize, QFont::Weight weight, bool italic,
                               bool strikeOut)
{
    QFont font(name, pointSize, weight, italic);
    font.setStrikeOut(strikeOut);
    m_font = font;
    // Metrics are re-read on each font change because line height and width measurements depend on
    // the font.
    if (m_painter.isActive())
        m_painter.setFont(m_font);
    readMetrics();
}

// Tabs advance to the next half-inch stop from the start of the text.
int TPageEngine::textWidth(const QString &text) const
{
    if (!m_device)
        return 0;
    const QFontMetrics fm(m_font, m_device);
    int width = 0;
    // Each tab moves strictly past the current width to the next multiple of m_tabStop: with stops
    // of 300, a width of 250 goes to 300 and a width of 300 goes to 600.
    const QStringList parts = text.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        width += fm.horizontalAdvance(parts[i]);
        if (i + 1 < parts.size())
            width = (width / m_tabStop + 1) * m_tabStop;
    }
    return width;
}

double TPageEngine::TextWidthInches(const QString &text) const
{
    return m_dpiX > 0 ? double(textWidth(text)) / m_dpiX : 0;
}

void TPageEngine::PrintText(int x, int mode, const QString &text)
{
    if (!m_painter.isActive())
        return;
    // x is in sheet pixels and is kept inside the printable area before the indent is added.
    if (x == LeftMargin)
        x = m_marginLeft;
    x = std::max(x, m_offsetX);
    if (m_indent > 0)
        x += int(std::trunc(m_indent * m_dpiX));

    // Greedy word wrap at blanks; every word keeps the blank after it, and a
    // line takes at least one word even when that word alone is too wide.
    const int available = m_offsetX + m_sheetWidth - m_marginRight - x;
    // available is the room from x to the right margin, in sheet pixels.
    QStringList words;
    QString word;
    for (const QChar c : text) {
        word += c;
        if (c == QLatin1Char(' ')) {
            words << word;
            word.clear();
        }
    }
    // Trailing text without a blank becomes the last word; empty text gives one empty word so the
    // mode still moves the y.
    if (!word.isEmpty() || words.isEmpty())
        words << word;

    QStringList lines;
    QString line;
    for (const QString &w : words) {
        // A word joins the line only while the line stays narrower than available, so reaching
        // exactly available starts a new line.
        if (!line.isEmpty() && textWidth(line + w) >= available) {
            lines << line;
            line.clear();
        }
        line += w;
    }
    lines << line;

    // Only the first line uses the caller's mode; wrapped lines advance with NewLineMode and so
    // may break the page.
    for (qsizetype i = 0; i < lines.size(); ++i)
        drawLine(x, i == 0 ? mode : NewLineMode, lines[i]);
}

void TPageEngine::drawLine(int x, int mode, const QString &line)
{
    // An absolute y is kept at or below the printable top, and a y beyond the sheet goes to the
    // last printable row; SameLineMode leaves m_y unchanged.
    if (mode >= 0) {
        m_y = std::max(mode, m_offsetY);
        if (m_y > m_sheetHeight)
            m_y = m_sheetHeight - m_unprintableBottom;
    } else if (mode == NewLineMode) {
        // The break comes before the advance, so the first line of a new page lands one line
        // height below the text top.
        if (m_autoPageBreak && m_y + m_lineHeight > m_textBottom)
            pageBreak();
        m_y += m_lineHeight;
    }
    // The top left corner of the text at (x, y) of the sheet. Tabs are drawn
    // piece by piece at their stops.
    const QFontMetrics fm(m_font, m_device);
    const QStringList parts = line.split(QLatin1Char('\t'));
    int dx = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parts[i].isEmpty())
            m_painter.drawText(x + dx - m_offsetX, m_y - m_offsetY + fm.ascent(), parts[i]);
        dx += fm.horizontalAdvance(parts[i]);
        if (i + 1 < parts.size())
            dx = (dx / m_tabStop + 1) * m_tabStop;
    }
}

void TPageEngine::PrintLine(int x1, int y1, int x2, int y2, int penWidth)
{
    if (!m_painter.isActive())
        return;
    QPen pen(Qt::black);
    pen.setWidth(penWidth);
    m_painter.setPen(pen);
    m_painter.drawLine(x1 - m_offsetX, y1 - m_offsetY, x2 - m_offsetX, y2 - m_offsetY);
}

void TPageEngine::NewLine()
{
    // Only moves the y; the page-break check happens only in drawLine for NewLineMode.
    m_y += m_lineHeight;
}

void TPageEngine::NewLines(int count)
{
    for (int i = 0; i < count; ++i)
        NewLine();
}

void TPageEngine::NewPage()
{
    if (m_painter.isActive())
        pageBreak();
}

void TPageEngine::pageBreak()
{
    // The footer is drawn before newPage so it lands on the page being finished; the page number
    // rises afterwards.
    printFooter();
    m_y = m_textTop;
    m_device->newPage();
    ++m_page;
}

void TPageEngine::printFooter()
{
    // The caller's font and indent are saved and restored, and readMetrics runs at the end so the
    // line height matches the restored font.
    const QFont saved = m_font;
    const double savedIndent = m_indent;
    SetPrintFont(m_footer.fontName, m_footer.fontSize, QFont::Normal, m_footer.italic);
    // Auto break is off so a wrapped footer line cannot start another page from inside pageBreak.
    m_autoPageBreak = false;
    m_indent = 0;
    // The rule sits one footer-font line below the text bottom and the footer text one line
    // further down.
    const int lineY = m_textBottom + m_lineHeight;
    PrintLine(m_marginLeft, lineY, m_sheetWidth - m_marginRight, lineY, 1);
    m_footer.position = m_textBottom + 2 * m_lineHeight;
    const int y = m_y;
    // Each "%d" becomes the page number, so "Page %d" on page 3 prints "Page 3"; m_y is restored
    // because the absolute-y print moves it.
    PrintText(m_marginLeft, m_footer.position, QString(m_footer.format).replace(QStringLiteral("%d"), QString::number(m_page)));
    m_y = y;
    m_autoPageBreak = true;
    m_indent = savedIndent;
    m_font = saved;
    m_painter.setFont(m_font);
    readMetrics();
}
