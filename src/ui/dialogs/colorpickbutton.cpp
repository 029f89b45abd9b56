/*
 * Tool button whose instant pop-up menu offers an Automatic entry, a grid of forty fixed palette
 * colours and a colour dialog. Every route ends in pickColor, which stores the colour, repaints
 * the button's swatch and emits colorPicked. setColor alone changes the shown colour without a
 * signal.
 */
#include "ui/dialogs/colorpickbutton.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWidgetAction>

namespace {

constexpr int PaletteColumns = 8;
constexpr int SwatchSize = 16;

QIcon swatchIcon(const QColor &color, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(96, 96, 96));
    p.setBrush(color);
    // Shrunk by one pixel so the one-pixel border lands inside the pixmap: a 16 by 16 icon gets a
    // border from 0 to 15.
    p.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

const QList<QColor> &TColorPickButton::PaletteColors()
{
    // Built once on the first call and shared; its forty entries fill five rows of PaletteColumns.
    static const QList<QColor> colors = [] {
        const QRgb rgb[] = {
            0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
            0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
            0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x969696,
            0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
            0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF,
        };
        QList<QColor> out;
        for (QRgb c : rgb)
            out << QColor(c);
        return out;
    }();
    return colors;
}

TColorPickButton::TColorPickButton(QWidget *parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(40, 14));
    setMinimumWidth(64);

    auto *menu = new QMenu(this);
    QAction *automatic = menu->addAction(QStringLiteral("Automatic"));
    connect(automatic, &QAction::triggered, this, [this] { pickColor(m_automatic); });
    // The Automatic swatch is repainted each time the menu opens, so it shows the current
    // automatic colour.
    connect(menu, &QMenu::aboutToShow, this, [this, automatic] {
        automatic->setIcon(swatchIcon(m_automatic, QSize(SwatchSize, SwatchSize)));
    });

    auto *grid = new QWidget(menu);
    auto *layout = new QGridLayout(grid);
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);
    const QList<QColor> &colors = PaletteColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto *swatch = new QToolButton(grid);
        swatch->setAutoRaise(true);
        swatch->setIcon(swatchIcon(colors[i], QSize(SwatchSize, SwatchSize)));
        swatch->setIconSize(QSize(SwatchSize, SwatchSize));
        swatch->setToolTip(colors[i].name().toUpper());
        const QColor color = colors[i];
        connect(swatch, &QToolButton::clicked, this, [this, menu, color] {
            // The click goes to this tool button, not to a menu action, so the menu is closed by
            // hand before picking.
            menu->close();
            pickColor(color);
        });
        // Row-major placement: index 13 lands in row 1, column 5.
        layout->addWidget(swatch, i / PaletteColumns, i % PaletteColumns);
    }
    auto *gridAction = new QWidgetAction(menu);
    gridAction->setDefaultWidget(grid);
    menu->addAction(gridAction);

    menu->addSeparator();
    QAction *other = menu->addAction(QStringLiteral("Other Colors..."));
    connect(other, &QAction::triggered, this, &TColorPickButton::chooseOtherColor);
    setMenu(menu);
    updateIcon();
}

void TColorPickButton::setColor(const QColor &color)
{
    m_color = color;
    updateIcon();
}

void TColorPickButton::pickColor(const QColor &color)
{
    // Invalid colours are ignored: nothing is stored and colorPicked is not emitted.
    if (!color.isValid())
        return;
    setColor(color);
    emit colorPicked(color);
}

void TColorPickButton::chooseOtherColor()
{
    // The dialog starts on the current colour; cancelling returns an invalid colour, so nothing
    // changes.
    const QColor chosen = QColorDialog::getColor(m_color, window(), QStringLiteral("Other Colors..."));
    if (chosen.isValid())
        pickColor(chosen);
}

void TColorPickButton::updateIcon()
{
    // The swatch fills the button's current icon size, and the tooltip shows the colour's hex name
    // in upper case.
    setIcon(swatchIcon(m_color, iconSize()));
    setToolTip(m_color.name().toUpper());
}
