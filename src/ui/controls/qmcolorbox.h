#pragma once

#include <QColor>
#include <QComboBox>

// Colour box: the sixteen standard colours with swatches, plus "Custom..."
// which asks for any colour. Its drop-down list may be wider than the box.
class TQmColorBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int ListWidth READ ListWidth WRITE setListWidth)
    Q_PROPERTY(QColor SelectedColor READ SelectedColor WRITE setSelectedColor NOTIFY colorChanged)
public:
    explicit TQmColorBox(QWidget *parent = nullptr);

    int ListWidth() const;
    void setListWidth(int width);

    QColor SelectedColor() const;
    // Selects the colour, adding it as a custom entry when it is not listed.
    void setSelectedColor(const QColor &color);

signals:
    void colorChanged(const QColor &color);

private:
    void onActivated(int index);
    int addColor(const QColor &color, const QString &name);

    int m_listWidth = 0;
    int m_customIndex = -1;
    int m_lastIndex = 0;
};
