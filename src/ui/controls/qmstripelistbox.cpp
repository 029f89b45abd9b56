#include "ui/controls/qmstripelistbox.h"

#include <QPainter>
#include <QScrollBar>

TQmStripeListBox::TQmStripeListBox(QWidget *parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void TQmStripeListBox::setStripeColor(const QColor &color)
{
    m_stripe = color;
    viewport()->update();
}

QColor TQmStripeListBox::Color() const
{
    return palette().color(QPalette::Base);
}

void TQmStripeListBox::setColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
    viewport()->update();
}

void TQmStripeListBox::setItemHeight(int height)
{
    m_itemHeight = qMax(1, height);
    doItemsLayout();
}

QColor TQmStripeListBox::RowColor(int position) const
{
    return (position % 2) ? m_stripe : Color();
}

void TQmStripeListBox::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);

    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    int y = 0;
    int position = 0;
    if (rows > 0) {
        const QRect last = visualRect(model()->index(rows - 1, 0, rootIndex()));
        if (last.isValid()) {
            y = last.bottom() + 1;
            position = rows;
        } else {
            // The last item is scrolled out below: no empty rows are visible.
            return;
        }
    }
    QPainter painter(viewport());
    const int width = viewport()->width();
    const int height = viewport()->height();
    for (; y < height; y += m_itemHeight, ++position)
        painter.fillRect(0, y, width, m_itemHeight, RowColor(position));
}
