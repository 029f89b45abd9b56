#pragma once

#include <QImage>
#include <QPoint>

// Replaces the area of colour `surface` that is 4-connected to `seed` with
// `fill` (colours compared on their red, green and blue only). Nothing
// happens when the seed lies outside the image or shows another colour.
// The image must be Format_RGB32 or Format_ARGB32(_Premultiplied).
void FloodFillSurface(QImage &image, QPoint seed, QRgb surface, QRgb fill);
