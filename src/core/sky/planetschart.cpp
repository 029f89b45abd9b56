/*
 * Draws the Planets chart into a QImage at the device pixel ratio. Draw fills it white, clears the
 * highlight and legend box of hidden objects, lays down the cached wheel, then each shown sign and
 * body picture, a legend line per body, and a date-limit notice when the date lies outside an
 * existing ephemeris. Pictures come from the strips given to setPictures; when the ratio exceeds 1
 * the 2x strips are used, and setDevicePixelRatio supplies drawn ones if none were given.
 * HighlightAt sets each object's highlighted flag from the mouse point and redraws only the
 * changed objects onto the existing image. HintText then joins the highlighted names.
 */
#include "core/sky/planetschart.h"

#include "core/sky/floodfill.h"
#include "core/sky/signlist.h"
#include "core/sky/skypalette.h"
#include "core/sky/skysymbols.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const double Pi = 4.0 * std::atan(1.0);
constexpr QRgb White = 0xffffffff;

QRgb HighlightRgb()
{
    return skypalette::HighlightGray().rgb();
}

QFont LegendFont()
{
    return skypalette::TextFont(QStringLiteral("Tahoma"), 8);
}

// The wheel at double size on a 2h x 2h white square (h in pixels: the
// chart's height times the device pixel ratio), reduced to h x h by
// averaging each 2 x 2 block channel by channel: the circles of radius 135
// and 110 units and the twelve sign boundaries come out smooth without
// needing an antialiasing painter.
QImage ReducedWheel(int height, double rotation, qreal ratio)
{
    // Rounded up, so 275 units at ratio 1.5 (412.5) give 413 pixels; the doubled image gives every
    // output pixel a full 2 x 2 block.
    const int h = int(std::ceil(height * ratio));
    const int big = 2 * h;
    QImage wheel(big, big, QImage::Format_RGB32);
    wheel.fill(White);
    {
        QPainter p(&wheel);
        // Coordinates are in units of the doubled wheel: the outer circle of diameter 540 has
        // radius 270, which the halving turns into 135, and the centre is (height, height).
        p.scale(ratio, ratio);
        p.setPen(QPen(skypalette::WheelColor(), 4));
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(4, 4, 540, 540));
        p.drawEllipse(QRect(54, 54, 440, 440));
        p.setPen(QPen(skypalette::WheelColor(), 2));
        for (int i = 0; i < 12; ++i) {
            const double a = i * Pi / 6 + rotation;
            // Sine gives x and cosine gives y, so angle 0 points down and pi points up; each spoke
            // runs from the centre out to the outer circle at 270.
            p.drawLine(QPoint(height, height), QPoint(height + int(std::floor(std::sin(a) * 270)),
                                                      height + int(std::floor(std::cos(a) * 270))));
        }
    }
    QImage small(h, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(wheel.constScanLine(2 * y));
        const QRgb *b = reinterpret_cast<const QRgb *>(wheel.constScanLine(2 * y + 1));
        QRgb *out = reinterpret_cast<QRgb *>(small.scanLine(y));
        for (int x = 0; x < h; ++x) {
            const QRgb p0 = a[2 * x], p1 = a[2 * x + 1], p2 = b[2 * x], p3 = b[2 * x + 1];
            // Shifting right by 2 divides the sum by four: three white samples of 255 and one of 0
            // give 191.
            const int r = (qRed(p0) + qRed(p1) + qRed(p2) + qRed(p3)) >> 2;
            const int g = (qGreen(p0) + qGreen(p1) + qGreen(p2) + qGreen(p3)) >> 2;
            const int bl = (qBlue(p0) + qBlue(p1) + qBlue(p2) + qBlue(p3)) >> 2;
            out[x] = qRgb(r, g, bl);
        }
    }
    // With the ratio set, drawImage in drawWheel places the wheel one unit per ratio pixels.
    small.setDevicePixelRatio(ratio);
    return small;
}

bool IsShown(const TSign &s)
{
    return s.placeCode != TSign::NotShown;
}

} // namespace

TPlanetsChart::TPlanetsChart(TSignList &signs, const TFormatSettings &formats)
    : m_signs(signs), m_formats(formats)
{
    setPictures(QImage(), QImage());
}

void TPlanetsChart::setPictures(const QImage &bodyStrip, const QImage &signStrip, const QImage &bodyStrip2x,
                                const QImage &signStrip2x)
{
    using namespace skysymbols;
    // A strip holds `count` normal pictures followed by `count` highlighted ones, each Size *
    // scale wide, so it needs 2 * count * Size * scale pixels of width.
    auto usable = [](const QImage &strip, int count, int scale) {
        return strip.width() >= 2 * count * Size * scale && strip.height() >= Size * scale;
    };
    m_bodyStrip = usable(bodyStrip, BodyCount, 1) ? bodyStrip.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                                  : BodyStrip();
    m_signStrip = usable(signStrip, SignCount, 1) ? signStrip.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                                  : SignStrip();
    // Without a 2x strip the dense screen gets the drawn pictures at 2x.
    m_bodyStrip2x = usable(bodyStrip2x, BodyCount, 2)
                        ? bodyStrip2x.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        : QImage();
    m_signStrip2x = usable(signStrip2x, SignCount, 2)
                        ? signStrip2x.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        : QImage();
}

void TPlanetsChart::setDevicePixelRatio(qreal ratio)
{
    // Any ratio above 1, even 3 or 4, uses the 2x strips, so they are made here if setPictures
    // left them null.
    m_ratio = std::clamp(ratio, qreal(1), qreal(4));
    if (m_ratio > 1) {
        if (m_bodyStrip2x.isNull())
            m_bodyStrip2x = skysymbols::BodyStrip(2);
        if (m_signStrip2x.isNull())
            m_signStrip2x = skysymbols::SignStrip(2);
    }
}

QImage TPlanetsChart::picture(const TSign &object, bool highlighted) const
{
    using namespace skysymbols;
    const bool dense = m_ratio > 1;
    // The highlighted form sits SignCount or BodyCount places after the normal one in the same
    // strip.
    if (object.kind == TSign::SignKind)
        return FromStrip(dense ? m_signStrip2x : m_signStrip, object.index + (highlighted ? SignCount : 0),
                         dense ? 2 : 1);
    return FromStrip(dense ? m_bodyStrip2x : m_bodyStrip, object.index + (highlighted ? BodyCount : 0),
                     dense ? 2 : 1);
}

QPoint TPlanetsChart::pixelOf(QPoint unitPoint) const
{
    // Rounded down: unit 15 at ratio 1.5 is pixel 22.
    return QPoint(int(std::floor(unitPoint.x() * m_ratio)), int(std::floor(unitPoint.y() * m_ratio)));
}

void TPlanetsChart::Draw(int width)
{
    const int h = m_signs.chartHeight();
    // Never narrower than the chart height, so the square wheel always fits.
    width = std::max(width, h);
    const QSize pixels(int(std::ceil(width * m_ratio)), int(std::ceil(h * m_ratio)));
    // The image is reallocated only when its pixel size or ratio changes; otherwise it is reused
    // and refilled.
    if (m_image.size() != pixels || m_image.devicePixelRatio() != m_ratio) {
        m_image = QImage(pixels, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(m_ratio);
    }
    m_width = width;
    m_image.fill(White);
    // What is not shown can be neither highlighted nor pointed at.
    for (int i = 0; i < m_signs.count(); ++i) {
        TSign &s = *m_signs.item(i);
        if (!IsShown(s)) {
            s.highlighted = false;
            s.legendRect = QRect();
        }
    }
    drawWheel();
    for (int i = 0; i < m_signs.count(); ++i)
        drawObject(*m_signs.item(i));
    // The notice appears only when an ephemeris is loaded and the date lies outside its range.
    if (!m_signs.inRange() && m_signs.hasEphemeris())
        drawDateLimit();
}

void TPlanetsChart::drawWheel()
{
    const int h = m_signs.chartHeight();
    // Rebuilt only when the rotation, height or ratio changes; a null wheel and the rotation of -1
    // force a build on the first Draw.
    if (m_wheel.isNull() || m_wheelRotation != m_signs.rotation() || m_wheelHeight != h || m_wheelRatio != m_ratio) {
        m_wheel = ReducedWheel(h, m_signs.rotation(), m_ratio);
        m_wheelRotation = m_signs.rotation();
        m_wheelHeight = h;
        m_wheelRatio = m_ratio;
    }
    QPainter p(&m_image);
    p.drawImage(0, 0, m_wheel);
}

void TPlanetsChart::drawObject(TSign &object)
{
    if (!IsShown(object))
        return;
    // The cell is coloured before the picture is drawn, so the picture ends up on top of the new
    // colour.
    if (object.kind == TSign::SignKind)
        colourSignCell(object);
    {
        QPainter p(&m_image);
        // Pictures are centred on the object's position.
        p.drawImage(object.x - skysymbols::Size / 2, object.y - skysymbols::Size / 2,
                    picture(object, object.highlighted));
    }
    if (object.kind == TSign::BodyKind)
        drawLegend(object);
}

// The ring cell of a sign takes the sign's background: the picture's
// neighbourhood is first painted in the cell's present colour so it joins
// the rest of the cell, then the whole cell is flood-filled.
void TPlanetsChart::colourSignCell(const TSign &sign)
{
    // `own` is the colour the cell should end up with; `other` is the colour it must have now for
    // any change to be made.
    const QRgb own = sign.highlighted ? HighlightRgb() : White;
    const QRgb other = sign.highlighted ? White : HighlightRgb();
    const QPoint probe = pixelOf(QPoint(sign.x, sign.y - 10));
    // The probe lies 10 units above the sign's centre, inside its cell. A cell already in `own`,
    // or off the image, is left alone, so drawing again does not refill it. The mask ignores the
    // alpha byte.
    if (!m_image.rect().contains(probe) || (m_image.pixel(probe) & 0xffffff) != (other & 0xffffff))
        return;
    {
        QPainter p(&m_image);
        // The square covers the old picture and the 21-unit line joins its area to the rest of the
        // cell, so the fill from the centre reaches the whole cell.
        p.fillRect(QRect(sign.x - 5, sign.y - 5, 10, 10), QColor::fromRgb(other));
        p.fillRect(QRect(sign.x - 10, sign.y, 21, 1), QColor::fromRgb(other));
    }
    FloodFillSurface(m_image, pixelOf(QPoint(sign.x, sign.y)), other, own);
}

void TPlanetsChart::drawLegend(TSign &body)
{
    const QFont font = LegendFont();
    const int textWidth = QFontMetrics(font).horizontalAdvance(body.caption);
    // One legend line per body index: index 3 starts at top 10 + 3 * 25 = 85, and the line is the
    // caption's width plus LegendExtra wide.
    body.legendRect = QRect(LegendLeft, LegendTop + LegendStep * body.index,
                            textWidth + LegendExtra, LegendHeight);
    const QRect r = body.legendRect;
    QPainter p(&m_image);
    p.fillRect(r, body.highlighted ? skypalette::HighlightGray() : QColor(Qt::white));
    p.drawImage(r.topLeft(), picture(body, body.highlighted));
    p.setFont(font);
    p.setPen(body.highlighted ? QColor(Qt::red) : skypalette::WheelColor());
    // The caption starts 30 units right of the line's left edge, past the body's picture.
    p.drawText(QRect(r.left() + 30, r.top(), textWidth + 2, r.height()),
               Qt::AlignLeft | Qt::AlignVCenter, body.caption);
    // The second picture is the sign the body stands in, taken from its first link and never
    // highlighted.
    if (!body.links.isEmpty())
        p.drawImage(r.left() + r.width() - skysymbols::Size, r.top(), picture(*body.links.first(), false));
}

void TPlanetsChart::drawDateLimit()
{
    const QString text = QStringLiteral("Date limit (")
        + FormatDateTime(QStringLiteral("ddddd"), m_signs.StartDate(), m_formats) + QStringLiteral(" - ")
        + FormatDateTime(QStringLiteral("ddddd"), m_signs.EndDate(), m_formats) + QStringLiteral(")");
    QPainter p(&m_image);
    p.setFont(skypalette::TextFont(QStringLiteral("Tahoma"), 14));
    p.setPen(QColor(128, 128, 128));
    p.drawText(QRect(240, 240, m_width - 240, m_signs.chartHeight() - 240),
               Qt::AlignLeft | Qt::AlignTop, text);
}

bool TPlanetsChart::HighlightAt(QPoint point)
{
    bool changed = false;
    for (int i = 0; i < m_signs.count(); ++i) {
        TSign &s = *m_signs.item(i);
        bool over = false;
        if (IsShown(s)) {
            // A square test with strict bounds: the point must be less than PickReach away on both
            // axes.
            over = std::abs(point.x() - s.x) < PickReach && std::abs(point.y() - s.y) < PickReach;
            const QRect &r = s.legendRect;
            // Only bodies have legend lines, and a point on a line's edge does not count.
            if (s.kind == TSign::BodyKind && !r.isEmpty() && point.x() > r.left()
                && point.x() < r.left() + r.width() && point.y() > r.top()
                && point.y() < r.top() + r.height())
                over = true;
        }
        // Objects whose state is unchanged are skipped, so only the changed ones are redrawn and
        // counted.
        if (over == s.highlighted)
            continue;
        s.highlighted = over;
        changed = true;
        // Before the first Draw there is no image; the flag still changes and shows at the next
        // Draw.
        if (!m_image.isNull())
            drawObject(s);
    }
    return changed;
}

QString TPlanetsChart::HintText() const
{
    QStringList names;
    for (int i = 0; i < m_signs.count(); ++i) {
        const TSign &s = *m_signs.item(i);
        if (s.highlighted)
            names << HintName(s);
    }
    return names.join(QStringLiteral(" & "));
}

QString TPlanetsChart::HintName(const TSign &object)
{
    if (object.kind == TSign::BodyKind) {
        switch (object.index) {
        case TSignList::Sun: return QStringLiteral("Sol");
        case TSignList::Moon: return QStringLiteral("Luna");
        case TSignList::Mercury: return QStringLiteral("Mercurius");
        case TSignList::Saturn: return QStringLiteral("Saturnus");
        case TSignList::Neptune: return QStringLiteral("Neptunus");
        default: break;
        }
    }
    // Signs and the other five bodies use their stored name.
    return object.name;
}
