#pragma once

#include <QColor>
#include <QToolButton>

// A colour-picker button: shows its colour and drops down a palette, an
// "Automatic" choice (the colour's default) and "Other Colors..." for any
// colour.
class TColorPickButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TColorPickButton(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // Shows a colour without telling anyone (the dialog filling its buttons).
    void setColor(const QColor &color);
    // The colour "Automatic" stands for.
    void setAutomaticColor(const QColor &color) { m_automatic = color; }
    QColor automaticColor() const { return m_automatic; }

    // The user chose a colour: shown and reported.
    void pickColor(const QColor &color);
    // "Other Colors...": the full colour dialog.
    void chooseOtherColor();

    // The palette offered in the drop-down, row by row.
    static const QList<QColor> &PaletteColors();

signals:
    void colorPicked(const QColor &color);

private:
    void updateIcon();

    QColor m_color{Qt::black};
    QColor m_automatic{Qt::black};
};
