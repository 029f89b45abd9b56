/*
 * Wraps a TDayListModel in a stripe list box that is either a day cell (tag 1..42) or the striped
 * selected-day list (tag 0); the constructor picks item height, delegate, scroll bar and font by
 * that choice. setLines feeds the model and keeps the accessible description in step, and the
 * selection helpers map rows to lines. Mouse, key and focus handlers turn input into signals for
 * the window. A flag set when the focus goes to a pop-up menu keeps the selected line highlighted
 * and holds back the focus signals until the menu returns the focus.
 */
#include "ui/calendar/daylistbox.h"

#include "ui/calendar/daylistdelegate.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStringList>
#include <QToolTip>
#include <algorithm>

TDayListBox::TDayListBox(int tag, bool striped, QWidget *parent)
    : TQmStripeListBox(parent), m_tag(tag), m_striped(striped), m_model(new TDayListModel(this)),
      m_highBack(palette().color(QPalette::Highlight)),
      m_highFont(palette().color(QPalette::HighlightedText))
{
    // Tag 7 gives lboxDay07; the selected-day list (tag 0) gets no object name.
    if (tag > 0)
        setObjectName(QStringLiteral("lboxDay%1").arg(tag, 2, 10, QLatin1Char('0')));
    // The window names a cell's list after its date once the dates are known.
    setAccessibleName(tag > 0 ? QStringLiteral("Day %1").arg(tag) : QStringLiteral("Notes of the selected day"));
    setAccessibleDescription(QStringLiteral("No notes"));
    setModel(m_model);
    setFrameShape(QFrame::NoFrame);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setItemHeight(striped ? SelectedDayItemHeight : CellItemHeight);
    setItemDelegate(striped ? static_cast<QAbstractItemDelegate *>(new TSelectedDayDelegate(this))
                            : static_cast<QAbstractItemDelegate *>(new TDayListDelegate(this)));
    // A cell list's stripe colour is its own colour, so no stripes show; setColors keeps the two
    // equal.
    if (!striped) {
        setStripeColor(Color());
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // A slim bar: the cells are small, and a full scroll bar with its
        // arrows would take a quarter of a cell's width on a small screen.
        verticalScrollBar()->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
            "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 80); border-radius: 3px;"
            " min-height: 10px; margin: 1px; }"
            "QScrollBar::handle:vertical:hover { background: rgba(0, 0, 0, 130); }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
        QFont f = font();
        f.setPixelSize(11);
        setFont(f);
    }
    setAutoFillBackground(true);
}

void TDayListBox::setHighlightColors(const QColor &back, const QColor &font)
{
    // The viewport is repainted only on a real change, and the delegates read these colours afresh
    // on each paint.
    if (back == m_highBack && font == m_highFont)
        return;
    m_highBack = back;
    m_highFont = font;
    viewport()->update();
}

void TDayListBox::setColors(const QColor &back, const QColor &font)
{
    QPalette pal = palette();
    if (pal.color(QPalette::Base) == back && pal.color(QPalette::Text) == font)
        return;
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::Text, font);
    setPalette(pal);
    // For cell lists the stripe follows the background, so the list stays unstriped.
    if (!m_striped)
        setStripeColor(back);
}

QColor TDayListBox::FontColor() const
{
    return palette().color(QPalette::Text);
}

void TDayListBox::setLines(QVector<TDayLine> lines)
{
    // A screen reader reads the day on entering the list: its first notes
    // and how many more there are (each line reads itself when reached), so
    // a page flip does not compose the text of every line of the page.
    constexpr qsizetype ReadAhead = 10;
    QStringList said;
    // For 13 lines the description is the texts of the first 10 followed by "and 3 more"; with no
    // lines it is "No notes".
    for (qsizetype i = 0; i < std::min(lines.size(), ReadAhead); ++i)
        said << AccessibleText(lines[i]);
    if (lines.size() > ReadAhead)
        said << QStringLiteral("and %1 more").arg(lines.size() - ReadAhead);
    const QString description = said.isEmpty() ? QStringLiteral("No notes") : said.join(QStringLiteral("; "));
    // The description is set only when it changes, so an unchanged day leaves it as it is.
    if (description != accessibleDescription())
        setAccessibleDescription(description);
    // Pointers from selectedLine or lineModel()->line point into the old lines and are stale after
    // this call.
    m_model->setLines(std::move(lines));
}

int TDayListBox::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TDayListBox::selectRow(int row)
{
    // Any row outside the model, -1 included, clears the selection instead.
    if (row < 0 || row >= m_model->rowCount()) {
        clearLineSelection();
        return;
    }
    const QModelIndex index = m_model->index(row);
    // ClearAndSelect leaves exactly this row selected and current, and scrollTo then brings it
    // into view.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void TDayListBox::clearLineSelection()
{
    selectionModel()->clear();
}

const TDayLine *TDayListBox::selectedLine() const
{
    return m_model->line(selectedRow());
}

int TDayListBox::rowAtPos(const QPoint &viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? index.row() : -1;
}

void TDayListBox::focusInEvent(QFocusEvent *event)
{
    TQmStripeListBox::focusInEvent(event);
    // The flag is set only by a focus-out to a pop-up, so only that return skips focusEntered.
    if (m_popupFocus && event->reason() == Qt::PopupFocusReason) {
        // Back from the pop-up menu: nothing changed for the day.
        m_popupFocus = false;
        viewport()->update();
        return;
    }
    m_popupFocus = false;
    viewport()->update();
    emit focusEntered(this);
}

void TDayListBox::focusOutEvent(QFocusEvent *event)
{
    TQmStripeListBox::focusOutEvent(event);
    // A pop-up menu of the list only borrows the focus; the line it acts on
    // stays selected.
    if (event->reason() == Qt::PopupFocusReason) {
        // Returning here skips the repaint and focusLeft; the delegate reads this flag through
        // isActiveForPopup to keep the line highlighted.
        m_popupFocus = true;
        return;
    }
    m_popupFocus = false;
    viewport()->update();
    emit focusLeft(this);
}

void TDayListBox::keyPressEvent(QKeyEvent *event)
{
    // A key the handler used is accepted and never reaches the base class, so it neither moves the
    // selection nor scrolls.
    if (keyHandler && keyHandler(this, event)) {
        event->accept();
        return;
    }
    TQmStripeListBox::keyPressEvent(event);
}

void TDayListBox::keyReleaseEvent(QKeyEvent *event)
{
    TQmStripeListBox::keyReleaseEvent(event);
    // Only while focused, so a release after the focus has moved elsewhere chooses nothing.
    if (hasFocus())
        emit lineChosen(this);
}

void TDayListBox::mousePressEvent(QMouseEvent *event)
{
    const int row = rowAtPos(event->position().toPoint());
    // A right press moves the focus and the selection to the row under the pointer (an empty spot
    // clears it) before rightPressed, so the receiver can read selectedLine; the base class never
    // sees this press.
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        selectRow(row);
        emit rightPressed(this, row, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    TQmStripeListBox::mousePressEvent(event);
    // A left press below the last line leaves no line selected.
    if (row < 0)
        clearLineSelection();
}

void TDayListBox::mouseReleaseEvent(QMouseEvent *event)
{
    TQmStripeListBox::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit lineChosen(this);
}

void TDayListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Other buttons are dropped without reaching the base class.
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAtPos(event->position().toPoint());
    selectRow(row);
    emit lineChosen(this);
    // The row is -1 for a double click below the lines.
    emit lineDoubleClicked(this, row);
    event->accept();
}

bool TDayListBox::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const TDayLine *line = m_model->line(rowAtPos(help->pos()));
        // Without a hintProvider, or with no line under the pointer, the hint is empty and any
        // tooltip shown is hidden.
        const QString hint = line && hintProvider ? hintProvider(*line) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, viewport(), visualRect(m_model->index(
                                   rowAtPos(help->pos()))));
        // The tooltip is bound to the row's rectangle, so it goes away when the pointer leaves
        // that row; returning true keeps the base class from showing a tooltip of its own.
        return true;
    }
    return TQmStripeListBox::viewportEvent(event);
}
