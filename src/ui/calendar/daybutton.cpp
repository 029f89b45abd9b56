/*
 * Paints a day cell's header button by hand. setColors supplies the fill and text colours. The
 * hover flag, set by the enter and leave events, and the pressed state make the caption bold. A
 * right-button press becomes the rightPressed signal instead of a click.
 */
#include "ui/calendar/daybutton.h"

#include <QMouseEvent>
#include <QPainter>

TDayButton::TDayButton(int tag, QWidget *parent)
    : QAbstractButton(parent), m_tag(tag), m_back(Qt::lightGray), m_font(Qt::black)
{
    // Names are zero-padded to two digits, so tag 7 gives btnDay07.
    setObjectName(QStringLiteral("btnDay%1").arg(tag, 2, 10, QLatin1Char('0')));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFixedHeight(ButtonHeight);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
}

void TDayButton::setColors(const QColor &back, const QColor &font)
{
    // Returns early when the colours are unchanged, so repeated calls with the same scheme cause
    // no repaint.
    if (back == m_back && font == m_font)
        return;
    m_back = back;
    m_font = font;
    update();
}

QSize TDayButton::sizeHint() const
{
    // The width is the caption's advance plus 8 pixels; the height is always ButtonHeight.
    return QSize(fontMetrics().horizontalAdvance(text()) + 8, ButtonHeight);
}

void TDayButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    // A light top edge and a darker bottom edge give the flat button a little depth.
    p.fillRect(r, m_back);
    p.setPen(m_back.lighter(112));
    p.drawLine(r.topLeft(), r.topRight());
    p.setPen(m_back.darker(115));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    QFont f = font();
    f.setBold(m_hot || isDown());
    p.setFont(f);
    p.setPen(m_font);
    p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void TDayButton::enterEvent(QEnterEvent *event)
{
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TDayButton::leaveEvent(QEvent *event)
{
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TDayButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The event is accepted and not passed on, so a right press never puts the button down or
        // emits clicked.
        emit rightPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}
