#pragma once

#include <QAbstractButton>
#include <QColor>

// The header of a day cell: a flat button with the day's caption, drawn in
// the colour scheme's button colours and in bold while the mouse is over it.
class TDayButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int ButtonHeight = 16;

    explicit TDayButton(int tag, QWidget *parent = nullptr);

    int Tag() const { return m_tag; }
    void setColors(const QColor &back, const QColor &font);
    QColor FontColor() const { return m_font; }

    QSize sizeHint() const override;

signals:
    // A right-button press, before the pop-up menu opens.
    void rightPressed(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_tag;
    QColor m_back;
    QColor m_font;
    bool m_hot = false;
};
