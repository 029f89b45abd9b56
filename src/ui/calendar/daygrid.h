#pragma once

#include <QWidget>
#include <array>

class QLabel;
class TDayButton;
class TDayListBox;

// The weekday row (pnlDay01..07, 15 pixels) and the 42 day cells below it,
// seven columns by six rows sharing the space equally. Each cell is a
// header button (btnDayNN) over a day list (lboxDayNN); NN is the cell's
// Tag, 1..42, and its index is Tag - 1 = 7 * row + column.
class TDayGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CellCount = 42;
    static constexpr int WeekdayRowHeight = 15;

    explicit TDayGrid(QWidget *parent = nullptr);

    TDayButton *button(int index) const { return m_buttons[index]; }
    TDayListBox *list(int index) const { return m_lists[index]; }
    QLabel *weekdayPanel(int column) const { return m_weekdays[column]; }
    // Index of a cell's list, -1 when it is none of ours.
    int indexOfList(const QObject *list) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutCells();

    std::array<TDayButton *, CellCount> m_buttons{};
    std::array<TDayListBox *, CellCount> m_lists{};
    std::array<QLabel *, 7> m_weekdays{};
    QColor m_gridColor;
};
