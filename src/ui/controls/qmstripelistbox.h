#pragma once

#include <QColor>
#include <QListView>

// A list whose zebra stripes go on below the last item, so a short list
// still looks like ruled paper. Items are drawn by their owner's delegate,
// which uses the same alternation (odd positions in StripeColor).
class TQmStripeListBox : public QListView
{
    Q_OBJECT
    Q_PROPERTY(QColor StripeColor READ StripeColor WRITE setStripeColor)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)
public:
    static constexpr QRgb DefaultStripeColor = 0xF7F7F7;

    explicit TQmStripeListBox(QWidget *parent = nullptr);

    QColor StripeColor() const { return m_stripe; }
    void setStripeColor(const QColor &color);
    // The list's own background colour (odd rows take the stripe colour).
    QColor Color() const;
    void setColor(const QColor &color);

    int ItemHeight() const { return m_itemHeight; }
    void setItemHeight(int height);

    // Background of the row at `position` (counted from the first item).
    QColor RowColor(int position) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_stripe{DefaultStripeColor};
    int m_itemHeight = 16;
};
