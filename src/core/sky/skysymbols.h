#pragma once

#include <QImage>

// The 20 x 20 pictures of the sky chart: the ten bodies (Sun to Pluto) and
// the twelve signs (Aries to Pisces), each in a normal and a highlighted
// form, on a transparent background. The asset generator writes them as
// strips into the resource folder; the views draw them with this code when a
// strip is missing.
namespace skysymbols {

constexpr int Size = 20;
constexpr int BodyCount = 10;
constexpr int SignCount = 12;

// Body pictures sit on an opaque disc, so a picture drawn over the other
// form of itself covers it completely.
// At `scale` 2 a picture has twice the pixels and device pixel ratio 2.
QImage Body(int index, bool highlighted, int scale = 1);
// Sign pictures are the glyph on a disc of the ring cell's colour (white, or
// the highlight gray); the cell around them carries the highlight.
QImage Sign(int index, bool highlighted, int scale = 1);

// Strips of Size-wide pictures side by side: the normal forms in order, then
// the same in highlighted form (20 bodies, 24 signs).
QImage BodyStrip(int scale = 1);
QImage SignStrip(int scale = 1);

// Picture `index` of a strip of `scale` times the size (device pixel ratio
// `scale`); a null image when the strip is too small.
QImage FromStrip(const QImage &strip, int index, int scale = 1);

} // namespace skysymbols
