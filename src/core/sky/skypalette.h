#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// Colours and fonts shared by the Planets and Moon pictures.
namespace skypalette {

inline QColor WheelColor() { return QColor(2, 77, 130); }
// Background of a highlighted sign cell or legend line; the normal one is white.
inline QColor HighlightGray() { return QColor(247, 247, 247); }
// Unlit side of the moon, as a gray level.
constexpr int DarkGray = 50;

// Point sizes of the drawn texts, as pixel sizes at 96 dots per inch, so the
// pictures come out the same on any screen.
constexpr int PixelsOfPoints(int points) { return (points * 96 + 36) / 72; }

// A text font of `family` ("Arial", "Tahoma") when that family or a
// metric-compatible substitute is installed, else the desktop's sans-serif;
// never a bitmap font.
QFont TextFont(const QString &family, int points, bool bold = false);

} // namespace skypalette
