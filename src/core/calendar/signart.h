#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Drawn artwork of the calendar definitions: toolbar glyph strips and sign
// pictures. The build's asset generator writes these into the resource folder,
// and the built-in fallback definition draws its glyphs with the same code, so
// both look alike. Everything is drawn with QPainter and the DejaVu fonts and is
// deterministic for a given font installation.
namespace SignArt {

enum class Style { Zodiac, Tropical, Months };

constexpr int GlyphSize = 40;
constexpr int PictureWidth = 400;
constexpr int PictureHeight = 300;

// Element colour of a sign (fire, earth, air, water in turn from Aries), or for
// months the colour of the season.
QColor AccentColor(Style style, int index);

// One glyph, ARGB on a transparent background.
QImage Glyph(Style style, int index, bool hot, int size = GlyphSize);

// A strip in the definition file layout: 24 glyphs side by side (0-11 normal,
// 12-23 hot) in the top band, and below each glyph its mask (black where the
// glyph is, white where it is transparent).
QImage GlyphStrip(Style style, int size = GlyphSize);

// One picture and the strip of twelve, side by side.
QImage Picture(Style style, int index, int width = PictureWidth, int height = PictureHeight);
QImage PictureStrip(Style style, int width = PictureWidth, int height = PictureHeight);

// The zodiac wheel (ring of the twelve signs round a sun), transparent outside.
// Glyphs are drawn in the ring when size is at least 96 pixels.
QImage Wheel(int size);

// Zodiac symbol of sign index 0 (Aries) to 11 (Pisces), U+2648..U+2653.
QString ZodiacSymbol(int index);

} // namespace SignArt
