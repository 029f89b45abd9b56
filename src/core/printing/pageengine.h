#pragma once

#include <QFont>
#include <QPainter>
#include <QString>

class QPagedPaintDevice;

// Where print jobs go: a printer, or a PDF file in tests and "Print to PDF".
// Each job is one document with its own page numbers.
class TPrintTarget
{
public:
    virtual ~TPrintTarget() = default;
    // The device of a new job titled `title`, or nullptr when no job can start.
    virtual QPagedPaintDevice *BeginJob(const QString &title) = 0;
    // After the painter has ended: the job is complete. False when it failed.
    virtual bool EndJob() = 0;
    // The lists of one printing go into one document, each on a new page,
    // rather than into a job each (a file the user named once).
    virtual bool OneDocument() const { return false; }
};

// The footer printed at each page break and at the end of a job.
struct TPageNumberRecord
{
    QString format = QStringLiteral("Page %d");
    int position = 0; // y of the footer text, in device pixels
    QString fontName = QStringLiteral("Times New Roman");
    int fontSize = 12;
    bool italic = true;
};

// A small page engine that writes lines of plain text onto a paged device
// with word wrap, page breaks and a page-number footer. All lengths are in
// device pixels measured from the top left corner of the physical sheet; the
// painter's origin is the printable area's corner.
class TPageEngine
{
public:
    // Modes of PrintText: a value >= 0 is an absolute y.
    static constexpr int NewLineMode = -1;
    static constexpr int SameLineMode = -2;
    static constexpr int LeftMargin = -1;

    explicit TPageEngine(TPrintTarget &target) : m_target(target) {}
    ~TPageEngine();
    TPageEngine(const TPageEngine &) = delete;
    TPageEngine &operator=(const TPageEngine &) = delete;

    // Starts a job titled "Selvane Data"; false when the target refused it.
    bool BeginPrintDocument();
    // Prints the last page's footer and ends the job. False when no job was
    // running or the target reported a failure.
    bool EndPrintDocument();
    bool IsPrinting() const { return m_painter.isActive(); }
    // Ends the page with its footer; the next line is the new page's first.
    void NewPage();

    // In inches.
    void SetPrintMargins(double top, double bottom, double left, double right);
    void SetPrintFont(const QString &name, int pointSize, QFont::Weight weight = QFont::Normal,
                      bool italic = false, bool strikeOut = false);
    // x in pixels or LeftMargin; mode an absolute y, NewLineMode or SameLineMode.
    void PrintText(int x, int mode, const QString &text);
    void PrintLine(int x1, int y1, int x2, int y2, int penWidth);
    void NewLine();
    void NewLines(int count);

    // Indent in inches added to the x of the following lines (0 = none).
    void SetIndent(double inches) { m_indent = inches; }
    double Indent() const { return m_indent; }
    // Width of a text in the current font, in inches.
    double TextWidthInches(const QString &text) const;

    int y() const { return m_y; }
    int LeftMarginPixels() const { return m_marginLeft; }
    int RightEdge() const { return m_sheetWidth - m_marginRight; }
    int PageNumber() const { return m_page; }

private:
    void readMetrics();
    void applyMarginFloors();
    int textWidth(const QString &text) const;
    void drawLine(int x, int mode, const QString &line);
    void pageBreak();
    void printFooter();

    TPrintTarget &m_target;
    QPainter m_painter;
    QPagedPaintDevice *m_device = nullptr;
    QFont m_font;
    int m_dpiX = 0, m_dpiY = 0;
    int m_offsetX = 0, m_offsetY = 0;
    int m_sheetWidth = 0, m_sheetHeight = 0;
    int m_pageWidthInches = 0, m_pageHeightInches = 0;
    int m_unprintableRight = 0, m_unprintableBottom = 0;
    int m_marginTop = 0, m_marginBottom = 0, m_marginLeft = 0, m_marginRight = 0;
    int m_textTop = 0, m_textBottom = 0;
    int m_y = 0;
    bool m_autoPageBreak = true;
    double m_indent = 0;
    int m_lineHeight = 0;
    int m_tabStop = 1;
    int m_page = 1;
    TPageNumberRecord m_footer;
};
