#include "core/sky/skysymbols.h"

#include "core/sky/skypalette.h"
#include "core/style/signstyle.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

namespace skysymbols {

namespace {

// Sun, Moon, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune, Pluto.
constexpr std::array<char16_t, BodyCount> BodyGlyphs = {0x2609, 0x263D, 0x263F, 0x2640, 0x2642,
                                                        0x2643, 0x2644, 0x2645, 0x2646, 0x2647};
const std::array<QColor, BodyCount> BodyColors = {
    QColor(214, 128, 0),  QColor(84, 96, 128), QColor(110, 110, 40), QColor(40, 130, 80),
    QColor(190, 50, 30),  QColor(150, 90, 30), QColor(110, 80, 60),  QColor(20, 130, 150),
    QColor(40, 70, 170),  QColor(100, 50, 120)};
const QColor HighlightText(210, 0, 0);

QPainterPath GlyphPath(char16_t glyph, int pixelSize)
{
    QFont f(SignStyle::SymbolFontFamily());
    f.setPixelSize(pixelSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    QPainterPath path;
    path.addText(0, 0, f, QString(QChar(glyph)));
    // Centre the glyph's own outline in the square.
    const QRectF box = path.boundingRect();
    path.translate(QPointF(Size / 2.0, Size / 2.0) - box.center());
    return path;
}

QImage Blank(int scale)
{
    QImage img(Size * scale, Size * scale, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(scale);
    img.fill(Qt::transparent);
    return img;
}

} // namespace

QImage Body(int index, bool highlighted, int scale)
{
    QImage img = Blank(scale);
    if (index < 0 || index >= BodyCount)
        return img;
    QPainter p(&img);
    const QColor ink = highlighted ? HighlightText : BodyColors[size_t(index)];
    // An aliased opaque disc as the outermost ring of pixels, so each form
    // fully covers the other; everything smoothed lies inside it.
    p.setPen(Qt::NoPen);
    p.setBrush(highlighted ? skypalette::HighlightGray() : QColor(Qt::white));
    p.drawEllipse(QRect(0, 0, Size - 1, Size - 1));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(highlighted ? HighlightText : skypalette::WheelColor(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 1.5, Size - 3, Size - 3));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(GlyphPath(BodyGlyphs[size_t(index)], 13));
    return img;
}

QImage Sign(int index, bool highlighted, int scale)
{
    QImage img = Blank(scale);
    if (index < 0 || index >= SignCount)
        return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = highlighted ? HighlightText : SignStyle::ElementColor(index).darker(130);
    // A disc in the cell's own colour under the glyph: drawn over the other
    // form it hides that one's glyph, while on its cell it does not show.
    // It keeps clear of the picture's top row, where the cell's colour is read.
    // Aliased, so its edge has exactly the cell's colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(highlighted ? skypalette::HighlightGray() : QColor(Qt::white));
    p.drawEllipse(QRect(1, 1, Size - 2, Size - 2));
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath glyph = GlyphPath(char16_t(0x2648 + index), 15);
    p.setPen(QPen(ink, 0.6));
    p.setBrush(ink);
    p.drawPath(glyph);
    return img;
}

QImage BodyStrip(int scale)
{
    QImage strip(2 * BodyCount * Size * scale, Size * scale, QImage::Format_ARGB32_Premultiplied);
    strip.setDevicePixelRatio(scale);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int i = 0; i < 2 * BodyCount; ++i)
        p.drawImage(i * Size, 0, Body(i % BodyCount, i >= BodyCount, scale));
    return strip;
}

QImage SignStrip(int scale)
{
    QImage strip(2 * SignCount * Size * scale, Size * scale, QImage::Format_ARGB32_Premultiplied);
    strip.setDevicePixelRatio(scale);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int i = 0; i < 2 * SignCount; ++i)
        p.drawImage(i * Size, 0, Sign(i % SignCount, i >= SignCount, scale));
    return strip;
}

QImage FromStrip(const QImage &strip, int index, int scale)
{
    const int cell = Size * std::max(1, scale);
    if (index < 0 || strip.height() < cell || (index + 1) * cell > strip.width())
        return QImage();
    QImage picture = strip.copy(index * cell, 0, cell, cell).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(std::max(1, scale));
    return picture;
}

} // namespace skysymbols
