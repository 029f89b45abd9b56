/*
 * Font-name box whose list width reads as the box's own width until it is set above zero; setting
 * it widens the drop-down.
 */
#include "ui/controls/qmfontcombobox.h"

#include <QAbstractItemView>

TQmFontComboBox::TQmFontComboBox(QWidget *parent) : QFontComboBox(parent) {}

int TQmFontComboBox::ListWidth() const
{
    return m_listWidth > 0 ? m_listWidth : width();
}

void TQmFontComboBox::setListWidth(int width)
{
    m_listWidth = width;
    view()->setMinimumWidth(width);
}
