/*
 * Draws the toolbar and menu pictures in code. Drawn renders one painting routine into 16, 24 and
 * 32 pixel pixmaps of a single icon. Each public function passes it a lambda that draws on a
 * 32-unit square with the shared palette. Two private helpers, a chevron stroke and a ruled page,
 * are reused by the navigation pictures and the note pictures.
 */
#include "ui/app/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace TIcons {

// Each size gets a new transparent pixmap, so the area outside the drawing stays see-through.
// Scaling by size/32 lets every routine draw in fixed 32-unit coordinates: at 16 pixels a point at
// (16, 16) lands at (8, 8).
QIcon Drawn(const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        // Painting is ended before the pixmap is handed to the icon, so the icon gets the finished
        // picture.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace TIcons

namespace {
using namespace TIcons;

// Draws an open angle 8 units wide and 20 tall, from y 6 to y 26, with its point at mid-height 16.
// x is the left edge in both directions: a left chevron at x 6 runs from (14, 6) to (6, 16) to
// (14, 26).
void chevron(QPainter &p, double x, bool left, const QColor &color)
{
    QPainterPath path;
    if (left) {
        path.moveTo(x + 8, 6);
        path.lineTo(x, 16);
        path.lineTo(x + 8, 26);
    } else {
        path.moveTo(x, 6);
        path.lineTo(x + 8, 16);
        path.lineTo(x, 26);
    }
    p.setPen(QPen(color, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Draws a page whose top-right corner is cut from (20, 3) to (26, 9), with four ruled lines. The
// note pictures call it first and then draw their badge over its lower right.
void sheet(QPainter &p)
{
    QPainterPath page;
    page.moveTo(6, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(6, 29);
    page.closeSubpath();
    p.setPen(QPen(Ink, 1.6));
    p.setBrush(Paper);
    p.drawPath(page);
    p.setPen(QPen(InkLight, 1.4));
    for (int y : {13, 17, 21, 25})
        p.drawLine(QPointF(10, y), QPointF(22, y));
}
} // namespace

namespace TIcons {

// The chevrons at x 6 and 16 cover 6 to 24. NextYear's chevrons at 8 and 18 cover 8 to 26.
QIcon PreviousYear()
{
    return Drawn([](QPainter &p) {
        chevron(p, 6, true, Ink);
        chevron(p, 16, true, Ink);
    });
}

QIcon PreviousSign()
{
    // At x 11 the single chevron covers 11 to 19. NextSign's chevron at 13 covers 13 to 21.
    return Drawn([](QPainter &p) { chevron(p, 11, true, Ink); });
}

QIcon NextSign()
{
    return Drawn([](QPainter &p) { chevron(p, 13, false, Ink); });
}

QIcon NextYear()
{
    return Drawn([](QPainter &p) {
        chevron(p, 8, false, Ink);
        chevron(p, 18, false, Ink);
    });
}

QIcon Today()
{
    return Drawn([](QPainter &p) {
        p.setPen(QPen(Ink, 1.6));
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(4, 6, 24, 22), 3, 3);
        p.setBrush(Accent);
        p.setPen(Qt::NoPen);
        // The filled band is inset 0.8 units on each side, so it stays inside the 1.6-unit outline
        // of the rounded rectangle.
        p.drawRect(QRectF(4.8, 6.8, 22.4, 5.5));
        p.setPen(QPen(Ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 3.5), QPointF(10, 8.5));
        p.drawLine(QPointF(22, 3.5), QPointF(22, 8.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawEllipse(QPointF(16, 20), 4.2, 4.2);
    });
}

QIcon NewNote()
{
    return Drawn([](QPainter &p) {
        sheet(p);
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        // The 7.5-unit badge at (23, 23) overlaps the sheet's lower right corner; DeleteNote uses
        // the same place and size.
        p.drawEllipse(QPointF(23, 23), 7.5, 7.5);
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23, 19), QPointF(23, 27));
        p.drawLine(QPointF(19, 23), QPointF(27, 23));
    });
}

QIcon EditNote()
{
    return Drawn([](QPainter &p) {
        sheet(p);
        p.save();
        // The pencil is drawn upright around the origin. save, translate and rotate then place it
        // at (21, 19), tilted 45 degrees, and restore returns the painter to the plain 32-unit
        // frame.
        p.translate(21, 19);
        p.rotate(45);
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(QColor(236, 178, 58));
        p.drawRect(QRectF(-2.6, -11, 5.2, 16));
        p.setBrush(QColor(240, 210, 170));
        QPainterPath tip;
        tip.moveTo(-2.6, 5);
        tip.lineTo(2.6, 5);
        tip.lineTo(0, 10);
        tip.closeSubpath();
        p.drawPath(tip);
        p.restore();
    });
}

QIcon DeleteNote()
{
    return Drawn([](QPainter &p) {
        sheet(p);
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawEllipse(QPointF(23, 23), 7.5, 7.5);
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 20), QPointF(26, 26));
        p.drawLine(QPointF(26, 20), QPointF(20, 26));
    });
}

QIcon Find()
{
    return Drawn([](QPainter &p) {
        p.setPen(QPen(Ink, 3.2));
        p.setBrush(QColor(220, 234, 250));
        p.drawEllipse(QPointF(13, 13), 8, 8);
        p.setPen(QPen(Ink, 4.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19.5, 19.5), QPointF(27, 27));
    });
}

QIcon GoToDate()
{
    return Drawn([](QPainter &p) {
        p.setPen(QPen(Ink, 1.6));
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(3, 6, 22, 21), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawRect(QRectF(3.8, 6.8, 20.4, 5));
        p.setBrush(InkLight);
        // Draws a 3 by 4 grid of small squares spaced 4.5 units across and 4 down; for example,
        // the last column starts at 6 + 3 * 4.5 = 19.5.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawRect(QRectF(6 + c * 4.5, 14.5 + r * 4, 2.6, 2.4));
        p.setPen(QPen(Green, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(20, 24), QPointF(29, 24));
        p.drawLine(QPointF(25, 20), QPointF(29, 24));
        p.drawLine(QPointF(25, 28), QPointF(29, 24));
    });
}

QIcon Application()
{
    return Drawn([](QPainter &p) {
        QRadialGradient g(QPointF(12, 10), 22);
        g.setColorAt(0, QColor(92, 104, 180));
        g.setColorAt(1, QColor(28, 32, 80));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(1, 1, 30, 30));
        p.setPen(QColor(246, 220, 140));
        // The 20-pixel font size is in canvas units, so the painter's scale shrinks the text along
        // with the disc at 16 and 24 pixels. If the named family is missing, Qt substitutes
        // another font.
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(20);
        p.setFont(f);
        p.drawText(QRectF(1, 1, 30, 30), Qt::AlignCenter, QString(QChar(0x2609)));
    });
}

} // namespace TIcons
