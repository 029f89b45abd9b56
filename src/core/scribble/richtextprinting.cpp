/*
 * Prints without touching the document. A clone is laid out for the device with a page size of the
 * printable area less one inch on each side. Each page's slice of that single layout is then drawn
 * on its own sheet.
 */
#include "core/scribble/richtextprinting.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <memory>

int PrintRichText(const QTextDocument &document, QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    const int dpiX = device.logicalDpiX();
    const int dpiY = device.logicalDpiY();
    // The painter's origin is the printable area's corner.
    const QRect printable = device.pageLayout().paintRectPixels(dpiX);
    // One inch is dpi device pixels, and each dimension is at least one inch. For example, 5100 px
    // printable at 600 dpi leaves 3900 px.
    const QRectF area(dpiX, dpiY, std::max(dpiX, printable.width() - 2 * dpiX),
                      std::max(dpiY, printable.height() - 2 * dpiY));

    // Laid out again for the device, so sizes in points come out right.
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->documentLayout()->setPaintDevice(&device);
    copy->setDocumentMargin(0);
    copy->setPageSize(area.size());
    const int pages = std::max(1, copy->pageCount());
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        painter.save();
        // Moves page N's slice, which starts at N times the page height, up to the top margin; the
        // clip keeps the neighbouring pages off the sheet.
        painter.translate(area.left(), area.top() - page * area.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, page * area.height(), area.width(), area.height());
        painter.setClipRect(context.clip);
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
    return pages;
}
