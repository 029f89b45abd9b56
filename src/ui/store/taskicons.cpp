/*
 * Draws the task toolbar's icons in code. Each public function passes a painting lambda to Drawn.
 * The helpers draw the shared pieces (a vertical arrow, three text lines, a cross) with
 * round-capped pens, in coordinates that run from about 4 to 31.
 */
#include "ui/store/taskicons.h"

#include "ui/app/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {
using namespace TIcons;

QPen pen(const QColor &color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A vertical arrow from y0 to y1 (head at y1), with an optional bar beyond it.
void arrow(QPainter &p, double y0, double y1, bool bar)
{
    p.setPen(pen(Ink, 3.2));
    p.drawLine(QPointF(16, y0), QPointF(16, y1));
    // d points back along the shaft, so the barbs trail the tip. For MoveUp (27 to 6) d is 8, and
    // the barbs end at y 14, meeting the tip at 6.
    const double d = y1 < y0 ? 8 : -8;
    QPainterPath head;
    head.moveTo(8, y1 + d);
    head.lineTo(16, y1);
    head.lineTo(24, y1 + d);
    p.drawPath(head);
    if (bar) {
        // The bar lies 4 beyond the head. MoveTop's head is at 10 with its bar at 6; MoveBottom's
        // head is at 22 with its bar at 26.
        const double y = y1 < y0 ? y1 - 4 : y1 + 4;
        p.setPen(pen(InkLight, 3.2));
        p.drawLine(QPointF(6, y), QPointF(26, y));
    }
}

void lines(QPainter &p)
{
    p.setPen(pen(InkLight, 2.4));
    for (int y : {8, 16, 24})
        p.drawLine(QPointF(4, y), QPointF(20, y));
}

void cross(QPainter &p, double x, double y, double r)
{
    p.setPen(pen(Accent, 3.4));
    p.drawLine(QPointF(x - r, y - r), QPointF(x + r, y + r));
    p.drawLine(QPointF(x - r, y + r), QPointF(x + r, y - r));
}
} // namespace

namespace TTaskIcons {

QIcon EditTask()
{
    return Drawn([](QPainter &p) {
        lines(p);
        QPainterPath pencil;
        pencil.moveTo(12, 28);
        pencil.lineTo(14, 21);
        pencil.lineTo(26, 9);
        pencil.lineTo(31, 14);
        pencil.lineTo(19, 26);
        pencil.closeSubpath();
        p.setPen(pen(Ink, 1.6));
        p.setBrush(QColor(240, 190, 80));
        p.drawPath(pencil);
    });
}

QIcon Done()
{
    return Drawn([](QPainter &p) {
        QPainterPath tick;
        tick.moveTo(5, 17);
        tick.lineTo(13, 25);
        tick.lineTo(27, 7);
        p.setPen(pen(Green, 4.2));
        p.drawPath(tick);
    });
}

QIcon MoveTop()
{
    return Drawn([](QPainter &p) { arrow(p, 28, 10, true); });
}

QIcon MoveUp()
{
    return Drawn([](QPainter &p) { arrow(p, 27, 6, false); });
}

QIcon MoveDown()
{
    return Drawn([](QPainter &p) { arrow(p, 5, 26, false); });
}

QIcon MoveBottom()
{
    return Drawn([](QPainter &p) { arrow(p, 4, 22, true); });
}

QIcon DeleteTask()
{
    return Drawn([](QPainter &p) { cross(p, 16, 16, 9); });
}

QIcon DeleteAll()
{
    return Drawn([](QPainter &p) {
        lines(p);
        // A smaller cross, moved to the lower right, lies over the ends of the text lines so both
        // shapes read.
        cross(p, 22, 21, 7);
    });
}

} // namespace TTaskIcons
