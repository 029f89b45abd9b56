/*
 * List view that paints zebra rows. The delegate fills each unselected item with the RowColor of
 * its row, and paintEvent continues the same alternation over the empty space below the last item.
 * Rows have the fixed ItemHeight, so the filler bands line up with the item rows.
 */
#include "ui/controls/qmstripelistbox.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {
// Rows of the list's own height on the stripe colours; owners that draw
// their items themselves replace it with a delegate of their own.
class StripeDelegate : public QStyledItemDelegate
{
public:
    explicit StripeDelegate(TQmStripeListBox *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The height ignores content, so every row, real or filler, is ItemHeight tall.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_list->ItemHeight());
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!(option.state & QStyle::State_Selected))
            painter->fillRect(option.rect, m_list->RowColor(index.row()));
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TQmStripeListBox *m_list;
};
} // namespace

TQmStripeListBox::TQmStripeListBox(QWidget *parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setItemDelegate(new StripeDelegate(this));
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
    // Kept at least 1 so the filler loop in paintEvent always advances; doItemsLayout makes the
    // view ask sizeHint again.
    m_itemHeight = qMax(1, height);
    doItemsLayout();
}

QColor TQmStripeListBox::RowColor(int position) const
{
    // Even positions, including the first item, take the list's base colour.
    return (position % 2) ? m_stripe : Color();
}

void TQmStripeListBox::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (m_stripe == Color())
        return;   // plain list: nothing to continue

    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    // With no rows, the bands start at the top as position 0.
    int y = 0;
    int position = 0;
    if (rows > 0) {
        // Filler starts right under the last item and continues its numbering. For example, 3 rows
        // ending at bottom 47 give y = 48 and position 3, which is odd and so a striped band.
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
