#pragma once

#include <QFontComboBox>

// Font-name box whose drop-down list may be wider than the box itself.
class TQmFontComboBox : public QFontComboBox
{
    Q_OBJECT
    Q_PROPERTY(int ListWidth READ ListWidth WRITE setListWidth)
public:
    explicit TQmFontComboBox(QWidget *parent = nullptr);
    int ListWidth() const;
    void setListWidth(int width);

private:
    int m_listWidth = 0;
};
