/*
 * Combo box of sixteen named colours plus a final "Custom..." entry that opens a colour dialog.
 * Each colour item keeps its QColor under ColorRole, and the custom entry is marked by
 * CustomMarkerRole. A colour not in the list goes into one custom item placed just before
 * "Custom...", and later calls reuse that item. m_lastIndex remembers the last real colour, so a
 * cancelled dialog can return to it.
 */
#include "ui/controls/qmcolorbox.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace {
struct NamedColor
{
    const char *name;
    QRgb rgb;
};
constexpr NamedColor StandardColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000}, {"Green", 0x008000},  {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080}, {"Teal", 0x008080},   {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},    {"Lime", 0x00FF00},   {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};
constexpr int ColorRole = Qt::UserRole + 1;
// Only the "Custom..." entry carries this role, and it has no ColorRole data.
constexpr int CustomMarkerRole = Qt::UserRole + 2;

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(0, 0, 16, 12, color);
    p.setPen(QColor(96, 96, 96));
    p.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}
}

TQmColorBox::TQmColorBox(QWidget *parent) : QComboBox(parent)
{
    for (const NamedColor &c : StandardColors)
        addColor(QColor(c.rgb), QString::fromLatin1(c.name));
    addItem(QStringLiteral("Custom..."));
    setItemData(count() - 1, true, CustomMarkerRole);
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, &TQmColorBox::onActivated);
}

int TQmColorBox::addColor(const QColor &color, const QString &name)
{
    const int index = count();
    addItem(swatch(color), name);
    setItemData(index, color, ColorRole);
    return index;
}

int TQmColorBox::ListWidth() const
{
    return m_listWidth > 0 ? m_listWidth : width();
}

void TQmColorBox::setListWidth(int width)
{
    m_listWidth = width;
    view()->setMinimumWidth(width);
}

QColor TQmColorBox::SelectedColor() const
{
    return currentData(ColorRole).value<QColor>();
}

void TQmColorBox::setSelectedColor(const QColor &color)
{
    for (int i = 0; i < count(); ++i) {
        const QVariant v = itemData(i, ColorRole);
        // Matched by rgb(), which ignores alpha, so the first listed entry with the same red,
        // green and blue is chosen.
        if (v.isValid() && v.value<QColor>().rgb() == color.rgb()) {
            setCurrentIndex(i);
            m_lastIndex = i;
            return;
        }
    }
    const QString name = color.name().toUpper();
    if (m_customIndex < 0) {
        // Inserted at the position "Custom..." holds, which pushes it one down so it stays last;
        // later calls rewrite this same item.
        m_customIndex = count() - 1;
        insertItem(m_customIndex, swatch(color), name);
        setItemData(m_customIndex, color, ColorRole);
    } else {
        setItemIcon(m_customIndex, swatch(color));
        setItemText(m_customIndex, name);
        setItemData(m_customIndex, color, ColorRole);
    }
    setCurrentIndex(m_customIndex);
    m_lastIndex = m_customIndex;
}

void TQmColorBox::onActivated(int index)
{
    if (itemData(index, CustomMarkerRole).toBool()) {
        // The dialog starts from the last real colour, because the marker item itself holds none.
        const QColor chosen = QColorDialog::getColor(itemData(m_lastIndex, ColorRole).value<QColor>(),
                                                     this);
        if (!chosen.isValid()) {
            // Cancelled: the selection returns to the previous colour and no colorChanged is
            // emitted.
            setCurrentIndex(m_lastIndex);
            return;
        }
        setSelectedColor(chosen);
    } else {
        m_lastIndex = index;
    }
    emit colorChanged(SelectedColor());
}
