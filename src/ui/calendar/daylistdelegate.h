#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

class TDayListBox;

// The 15 x 12 note and alarm pictures of the day lists, from the resource
// folder's Res/ when present, otherwise drawn.
namespace TDayIcons {
void Load(const QString &resourceFolder);
const QPixmap &Note();
const QPixmap &Alarm();
}

// Lines of a day cell: alarm picture, grey standalone alarms, highlighted
// colours for the selected line only while the list has the focus.
class TDayListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TDayListDelegate(TDayListBox *list);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TDayListBox *m_list;
};

// Lines of the selected-day list: striped, note and alarm pictures, a bold
// centred time column and the subject.
class TSelectedDayDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TSelectedDayDelegate(TDayListBox *list);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Left edge and width of the time column.
    static constexpr int TimeColumnLeft = 23;
    static int TimeColumnWidth(const QFont &font);

private:
    TDayListBox *m_list;
};
