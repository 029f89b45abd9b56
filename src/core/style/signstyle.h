#pragma once

#include <QColor>
#include <QString>

// The look the calendar's sign art and the sky's symbols share: the symbol
// font and the colours of the four elements. It sits below both, so the sky
// draws its signs without depending on the calendar.
namespace SignStyle {

// Colour of the element of zodiac sign `index` (0 Aries .. 11 Pisces; fire,
// earth, air, water in turn). The tropical definition has its own, brighter set.
QColor ElementColor(int index, bool tropical = false);

// The family used for the zodiac and planet symbols; the DejaVu font is loaded
// from its file when the system does not know it by name.
QString SymbolFontFamily();

} // namespace SignStyle
