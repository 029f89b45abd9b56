#include "ui/store/taskicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {
const QColor Ink(52, 74, 120);
const QColor InkLight(120, 146, 196);
const QColor Paper(255, 253, 240);
const QColor Red(200, 64, 56);
const QColor Green(46, 140, 70);

// Drawn at 16, 24 and 32 pixels on a 32-unit canvas.
QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPen pen(const QColor &color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A vertical arrow from y0 to y1 (head at y1), with an optional bar beyond it.
void arrow(QPainter &p, double y0, double y1, bool bar)
{
    p.setPen(pen(Ink, 3.2));
    p.drawLine(QPointF(16, y0), QPointF(16, y1));
    const double d = y1 < y0 ? 8 : -8;
    QPainterPath head;
    head.moveTo(8, y1 + d);
    head.lineTo(16, y1);
    head.lineTo(24, y1 + d);
    p.drawPath(head);
    if (bar) {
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
    p.setPen(pen(Red, 3.4));
    p.drawLine(QPointF(x - r, y - r), QPointF(x + r, y + r));
    p.drawLine(QPointF(x - r, y + r), QPointF(x + r, y - r));
}
} // namespace

namespace TTaskIcons {

QIcon EditTask()
{
    return drawn([](QPainter &p) {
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
    return drawn([](QPainter &p) {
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
    return drawn([](QPainter &p) { arrow(p, 28, 10, true); });
}

QIcon MoveUp()
{
    return drawn([](QPainter &p) { arrow(p, 27, 6, false); });
}

QIcon MoveDown()
{
    return drawn([](QPainter &p) { arrow(p, 5, 26, false); });
}

QIcon MoveBottom()
{
    return drawn([](QPainter &p) { arrow(p, 4, 22, true); });
}

QIcon DeleteTask()
{
    return drawn([](QPainter &p) { cross(p, 16, 16, 9); });
}

QIcon DeleteAll()
{
    return drawn([](QPainter &p) {
        lines(p);
        cross(p, 22, 21, 7);
    });
}

} // namespace TTaskIcons
