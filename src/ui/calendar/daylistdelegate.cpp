/*
 * Paints the lines of the two kinds of day list and supplies their note and alarm pictures. The
 * pictures live in two function-local statics that TDayIcons::Load fills from image files or, when
 * a file is missing, from pictures drawn in code; Note and Alarm draw them on demand if Load has
 * not run. Each delegate reads its line through the index's TDayListModel and takes colours and
 * item height from the TDayListBox it was built for, so a colour change on the list shows at the
 * next paint.
 */
#include "ui/calendar/daylistdelegate.h"

#include "ui/calendar/daylistbox.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int IconWidth = 15;
constexpr int IconHeight = 12;

QPixmap &notePixmap()
{
    static QPixmap pixmap;
    return pixmap;
}

QPixmap &alarmPixmap()
{
    static QPixmap pixmap;
    return pixmap;
}

QPixmap drawNote()
{
    QPixmap pixmap(IconWidth, IconHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 110), 1));
    p.setBrush(QColor(255, 246, 170));
    // Half-pixel coordinates put the 1-pixel pen on whole pixels, so the outline and the rules
    // stay sharp.
    p.drawRect(QRectF(3.5, 0.5, 9, 11));
    p.setPen(QColor(150, 140, 100));
    for (int y : {3, 5, 7, 9})
        p.drawLine(QPointF(5, y + 0.5), QPointF(11, y + 0.5));
    return pixmap;
}

QPixmap drawAlarm()
{
    QPixmap pixmap(IconWidth, IconHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bell;
    bell.moveTo(3, 9.5);
    bell.cubicTo(4.5, 8, 4, 2, 7.5, 1.5);
    bell.cubicTo(11, 2, 10.5, 8, 12, 9.5);
    bell.closeSubpath();
    p.setPen(QPen(QColor(150, 90, 0), 0.9));
    p.setBrush(QColor(248, 184, 40));
    p.drawPath(bell);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 90, 0));
    p.drawEllipse(QPointF(7.5, 10.5), 1.3, 1.1);
    return pixmap;
}

const TDayLine *lineOf(const QModelIndex &index)
{
    // A model that is not a TDayListModel gives null, and the line is then not painted.
    auto *model = qobject_cast<const TDayListModel *>(index.model());
    return model ? model->line(index.row()) : nullptr;
}
} // namespace

namespace TDayIcons {
void Load(const QString &resourceFolder)
{
    const QDir res(QDir(resourceFolder).filePath(QStringLiteral("Res")));
    // On a dense screen the pictures drawn at twice the size, where present.
    const bool dense = qGuiApp->devicePixelRatio() > 1;
    auto load = [&res, dense](const QString &name) {
        if (dense) {
            QPixmap twice(res.filePath(name + QStringLiteral("@2x.png")));
            if (!twice.isNull()) {
                // With ratio 2 a picture twice the size paints in the same logical area as the
                // plain one.
                twice.setDevicePixelRatio(2);
                return twice;
            }
        }
        return QPixmap(res.filePath(name + QStringLiteral(".png")));
    };
    const QPixmap note = load(QStringLiteral("icon_note"));
    const QPixmap alarm = load(QStringLiteral("icon_alarm"));
    // A missing or unreadable file falls back to the drawn picture, so both pictures are non-null
    // after Load.
    notePixmap() = note.isNull() ? drawNote() : note;
    alarmPixmap() = alarm.isNull() ? drawAlarm() : alarm;
}

const QPixmap &Note()
{
    // The pictures are null only before Load has run; they are then drawn here once.
    if (notePixmap().isNull())
        notePixmap() = drawNote();
    return notePixmap();
}

const QPixmap &Alarm()
{
    if (alarmPixmap().isNull())
        alarmPixmap() = drawAlarm();
    return alarmPixmap();
}
} // namespace TDayIcons

TDayListDelegate::TDayListDelegate(TDayListBox *list) : QStyledItemDelegate(list), m_list(list) {}

QSize TDayListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The width of 40 is nominal; the height is the list's item height, 13 for a cell.
    return QSize(40, m_list->ItemHeight());
}

void TDayListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const TDayLine *line = lineOf(index);
    if (!line)
        return;
    const bool selected = option.state & QStyle::State_Selected;
    // A pop-up menu borrows the focus but the line it acts on stays highlighted.
    const bool highlighted = selected && (m_list->hasFocus() || m_list->isActiveForPopup());
    QColor back = highlighted ? m_list->HighlightBackColor() : m_list->Color();
    QColor text = highlighted ? m_list->HighlightFontColor() : m_list->FontColor();
    // The system's grey: the list's own palette carries the cell's text
    // colour in every colour group.
    if (!selected && !line->entry.isNote())
        text = QApplication::palette(m_list).color(QPalette::Disabled, QPalette::Text);
    const QRect r = option.rect;
    painter->fillRect(r, back);
    int x = r.left() + 2;
    // With an alarm the 15-pixel picture sits at the left edge and the text starts at 18;
    // otherwise the text starts at 2.
    if (line->hasAlarm) {
        painter->drawPixmap(r.left(), r.top() + 1, TDayIcons::Alarm());
        x = r.left() + 18;
    }
    painter->setFont(option.font);
    painter->setPen(text);
    // The subject is cut with an ellipsis to fit the room up to the row's right edge.
    const QRect textRect(x, r.top(), r.right() - x, r.height());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(line->subject, Qt::ElideRight, textRect.width()));
}

TSelectedDayDelegate::TSelectedDayDelegate(TDayListBox *list) : QStyledItemDelegate(list), m_list(list)
{
}

int TSelectedDayDelegate::TimeColumnWidth(const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);
    // Thirteen bold digit widths, as many characters as "10:00 - 24:00".
    return QFontMetrics(bold).horizontalAdvance(QStringLiteral("0000000000000"));
}

QSize TSelectedDayDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(200, m_list->ItemHeight());
}

void TSelectedDayDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const TDayLine *line = lineOf(index);
    if (!line)
        return;
    const bool selected = option.state & QStyle::State_Selected;
    // Odd rows swap the list and stripe colours between the row and its time column, so the column
    // always stands out from its row; a selected row uses the one highlight colour for both.
    const bool odd = index.row() % 2;
    const QColor listColor = m_list->Color();
    const QColor stripe = m_list->StripeColor();
    QColor back = odd ? stripe : listColor;
    QColor columnBack = odd ? listColor : stripe;
    QColor text = m_list->FontColor();
    if (selected) {
        back = columnBack = m_list->HighlightBackColor();
        text = m_list->HighlightFontColor();
    }
    const QRect r = option.rect;
    painter->fillRect(r, back);
    // Both pictures go to the same spot at left + 2, so for a note with an alarm the alarm is
    // drawn over the note.
    if (line->entry.isNote())
        painter->drawPixmap(r.left() + 2, r.top() + 1, TDayIcons::Note());
    if (line->hasAlarm)
        painter->drawPixmap(r.left() + 2, r.top() + 1, TDayIcons::Alarm());

    const int columnWidth = TimeColumnWidth(option.font);
    // The column starts at TimeColumnLeft (23), to the right of the pictures, and is as wide as
    // TimeColumnWidth gives for this font.
    const QRect column(r.left() + TimeColumnLeft, r.top(), columnWidth, r.height());
    painter->fillRect(column, columnBack);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(text);
    painter->drawText(column, Qt::AlignCenter | Qt::TextSingleLine, line->timeText);

    painter->setFont(option.font);
    // The subject starts 7 pixels after the column and ends 2 pixels inside the row's right edge.
    const QRect subject(column.right() + 7, r.top(), r.right() - column.right() - 8, r.height());
    painter->drawText(subject, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(line->subject, Qt::ElideRight, subject.width()));
}
