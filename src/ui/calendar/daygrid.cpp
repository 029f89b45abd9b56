/*
 * Lays out a header row of seven weekday labels over six rows of seven cells, each cell a
 * TDayButton above a TDayListBox. The placement is done by hand in resizeEvent rather than through
 * a layout. paintEvent fills the widget with the grid colour, which shows through the one-pixel
 * gaps between cells as grid lines. indexOfList maps a list back to its cell index.
 */
#include "ui/calendar/daygrid.h"

#include "ui/calendar/daybutton.h"
#include "ui/calendar/daylistbox.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

TDayGrid::TDayGrid(QWidget *parent) : QWidget(parent), m_gridColor(150, 150, 160)
{
    setObjectName(QStringLiteral("pnlGrid"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int c = 0; c < 7; ++c) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("pnlDay%1").arg(c + 1, 2, 10, QLatin1Char('0')));
        // The Tag property counts weekday columns from 1, matching the 01 to 07 in the object
        // name.
        panel->setProperty("Tag", c + 1);
        panel->setAlignment(Qt::AlignCenter);
        QFont f = panel->font();
        f.setPixelSize(11);
        f.setBold(true);
        panel->setFont(f);
        panel->setAutoFillBackground(true);
        m_weekdays[c] = panel;
    }
    for (int i = 0; i < CellCount; ++i) {
        m_buttons[i] = new TDayButton(i + 1, this);
        // Buttons and lists both carry tag i + 1, so cell index 0 has tag 1.
        m_lists[i] = new TDayListBox(i + 1, false, this);
    }
    // Focus moves between the cells by the grid's own keys, not by Tab order.
    for (int i = 0; i + 1 < CellCount; ++i)
        setTabOrder(m_lists[i], m_lists[i + 1]);
}

int TDayGrid::indexOfList(const QObject *list) const
{
    for (int i = 0; i < CellCount; ++i)
        if (m_lists[i] == list)
            return i;
    // Returns -1 when the object is not one of this grid's lists.
    return -1;
}

QSize TDayGrid::minimumSizeHint() const
{
    // Each of the six rows needs a 16-pixel button plus 26 pixels of list (2 x 13), so the height
    // is WeekdayRowHeight + 6 x 42; the width allows 60 pixels per column.
    return QSize(7 * 60, WeekdayRowHeight + 6 * (TDayButton::ButtonHeight + 2 * 13));
}

QSize TDayGrid::sizeHint() const
{
    return QSize(910, 330);
}

void TDayGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCells();
}

void TDayGrid::layoutCells()
{
    const int w = width();
    const int h = height() - WeekdayRowHeight;
    // Column c spans [c * w / 7, (c + 1) * w / 7): the columns share the width
    // equally, the remainder spread over them, and one pixel is left between
    // neighbours for the grid lines.
    auto colLeft = [w](int c) { return c * w / 7; };
    // Rows share the height below the weekday row the same way, so row r starts at
    // WeekdayRowHeight + r * h / 6.
    auto rowTop = [h](int r) { return WeekdayRowHeight + r * h / 6; };
    for (int c = 0; c < 7; ++c)
        m_weekdays[c]->setGeometry(colLeft(c), 0, colLeft(c + 1) - colLeft(c), WeekdayRowHeight);
    for (int i = 0; i < CellCount; ++i) {
        const int r = i / 7;
        const int c = i % 7;
        // With a width of 700, column 1 spans 100 to 200 and its cell starts at x = 101, leaving
        // pixel 100 for the line; column 0 starts at 0 with no gap.
        const int x = colLeft(c) + (c > 0 ? 1 : 0);
        const int right = colLeft(c + 1);
        // The +1 leaves the row's top pixel free as the horizontal grid line.
        const int y = rowTop(r) + 1;
        const int bottom = rowTop(r + 1);
        // qMax keeps widths and heights at least one pixel when the grid is squeezed very small.
        const int cw = qMax(1, right - x);
        m_buttons[i]->setGeometry(x, y, cw, TDayButton::ButtonHeight);
        const int listTop = y + TDayButton::ButtonHeight;
        m_lists[i]->setGeometry(x, listTop, cw, qMax(1, bottom - listTop));
    }
}

void TDayGrid::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), m_gridColor);
}
