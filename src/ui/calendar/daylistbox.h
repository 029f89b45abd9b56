#pragma once

#include "ui/calendar/dayline.h"
#include "ui/controls/qmstripelistbox.h"

#include <functional>

// The list of a day cell (item height 13) and, striped, the selected-day
// list (item height 16). Both show TDayLine lines and report the mouse and
// key events the main window acts on.
class TDayListBox : public TQmStripeListBox
{
    Q_OBJECT
public:
    static constexpr int CellItemHeight = 13;
    static constexpr int SelectedDayItemHeight = 16;

    // `tag` is the cell number 1..42, or 0 for the selected-day list.
    TDayListBox(int tag, bool striped, QWidget *parent = nullptr);

    int Tag() const { return m_tag; }
    TDayListModel *lineModel() const { return m_model; }

    // Colours of the selected line while the list has the focus (cells) or
    // always (selected-day list).
    void setHighlightColors(const QColor &back, const QColor &font);
    QColor HighlightBackColor() const { return m_highBack; }
    QColor HighlightFontColor() const { return m_highFont; }
    void setColors(const QColor &back, const QColor &font);
    QColor FontColor() const;

    void setLines(QVector<TDayLine> lines);
    int selectedRow() const;
    void selectRow(int row);
    void clearLineSelection();
    const TDayLine *selectedLine() const;
    int rowAtPos(const QPoint &viewportPos) const;
    // True while a pop-up menu opened over this list has the focus.
    bool isActiveForPopup() const { return m_popupFocus; }

    // The hint of a line ("subject\ntext"); set by the window.
    std::function<QString(const TDayLine &)> hintProvider;
    // Keys go to this handler first; it returns true when it used the key.
    std::function<bool(TDayListBox *, QKeyEvent *)> keyHandler;

signals:
    void focusEntered(TDayListBox *list);
    void focusLeft(TDayListBox *list);
    // A click or a key release changed (or confirmed) the selected line.
    void lineChosen(TDayListBox *list);
    void lineDoubleClicked(TDayListBox *list, int row);
    void rightPressed(TDayListBox *list, int row, const QPoint &globalPos);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    int m_tag;
    bool m_striped;
    TDayListModel *m_model;
    QColor m_highBack;
    QColor m_highFont;
    bool m_popupFocus = false;
};
