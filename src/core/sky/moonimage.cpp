/*
 * Renders the Moon tab picture. LitMask builds a gray mask of the lit part of the moon. A quarter
 * gets a band of vertical lines, and the four intermediate phases get a band of half-ellipse arcs.
 * In both cases the dark area on the lit side is then flood-filled to white. RenderMoonTab
 * multiplies the photograph, or PlainDisc, by the mask, turns it for the southern hemisphere and
 * draws it at (2, 2). It then draws the text lines that MoonTexts lays out from the phase record
 * using the formatting helpers.
 */
#include "core/sky/moonimage.h"

#include "core/sky/floodfill.h"
#include "core/sky/skypalette.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace moonimage {

namespace {

const double Pi = 4.0 * std::atan(1.0);

QRgb Gray(int level)
{
    return qRgb(level, level, level);
}

// Gray level of line or arc j of a band of n: the first half rises from near
// the dark side's level to near white, the rest halves the distance to white.
class BandShade
{
public:
    explicit BandShade(int n) : m_n(n) {}
    int next()
    {
        // Integer division sets the step: for n = 50, 205 / 50 is 4, so j = 0 gives DarkGray + 8
        // and j = 24 gives DarkGray + 200. From j = 25 on, each level moves halfway to 255.
        if (m_j < m_n / 2)
            m_level = (205 / m_n) * (2 * m_j + 2) + skypalette::DarkGray;
        else
            m_level = (m_level + 255) / 2;
        ++m_j;
        return m_level;
    }

private:
    int m_n;
    int m_j = 0;
    int m_level = skypalette::DarkGray;
};

void QuarterMask(QImage &mask, bool first)
{
    // The 50 lines run from the centre column toward the lit side, each one pixel further out and
    // lighter.
    const int n = 50;
    BandShade shade(n);
    QPainter p(&mask);
    for (int j = 0; j < n; ++j) {
        const int x = first ? Size / 2 + j : Size / 2 - j;
        p.setPen(QColor::fromRgb(Gray(shade.next())));
        // The lines span the full height, so they wall off the half beyond the band from the dark
        // half.
        p.drawLine(x, 0, x, Size - 1);
    }
    p.end();
    // The seed is a corner on the lit side. The fill turns only the DarkGray area beyond the band
    // white and leaves the other half dark.
    FloodFillSurface(mask, first ? QPoint(Size - 1, 0) : QPoint(0, 0), Gray(skypalette::DarkGray),
                     Gray(255));
}

// The spans between principal phases: a band of half-ellipse arcs whose
// width follows the phase angle, lit beyond the band.
void SpanMask(QImage &mask, const MoonPhaseInfo &info)
{
    TDateTime c = info.CurDate;
    if (c == std::trunc(c))
        c += 0.5; // a whole day stands for its middle
    const double span = info.NextDate - info.PrevDate;
    // Theta is the fraction of the span elapsed, scaled to a quarter turn. With a span of 7.4 days
    // and 3.7 days elapsed, theta is pi / 4. A zero or negative span gives 0.
    double theta = span > 0 ? (c - info.PrevDate) * Pi / (span * 2) : 0;
    theta = std::clamp(theta, 0.0, Pi / 2);

    const int kind = info.CurPhase;
    const bool crescentLike = kind == WaxingCrescent || kind == WaningGibbous;
    // For crescent-like kinds, theta 0 gives w = 135 (half of Size) and theta pi / 2 gives 0,
    // which is raised to 2. At pi / 4, w is floor(95.46) = 95. The other kinds run the reverse way
    // through sine.
    int w = int(std::floor((crescentLike ? std::cos(theta) : std::sin(theta)) * 135));
    w = std::max(w, 2);
    // The band has between 20 and 50 arcs. Crescent-like kinds go from 20 at theta 0 to 50 at pi /
    // 2, and the other kinds go the reverse way. At pi / 4 both give 35.
    const int n = crescentLike ? int(std::floor(theta * 60 / Pi)) + 20
                               : int(std::floor((Pi - 2 * theta) * 30 / Pi)) + 20;
    // Waxing Crescent and Waning Gibbous bulge right; the other two left.
    const bool rightHalf = crescentLike;
    const bool waxing = kind == WaxingCrescent || kind == WaxingGibbous;

    BandShade shade(n);
    QPainter p(&mask);
    for (int j = 0; j < n; ++j) {
        const int m = waxing ? Size / 2 + j : Size / 2 - j;
        p.setPen(QColor::fromRgb(Gray(shade.next())));
        // From the bottom point to the top one through the chosen side.
        const QRect box(m - w, 0, 2 * w, Size - 1);
        // Qt angles are in sixteenths of a degree, counted counter-clockwise from three o'clock.
        // Starting at -90 and sweeping 180 draws the right half. Starting at 90 draws the left
        // half.
        p.drawArc(box, (rightHalf ? -90 : 90) * 16, 180 * 16);
    }
    p.end();
    const QRgb dark = Gray(skypalette::DarkGray), lit = Gray(255);
    // For crescents, a wide arc can leave the image on the lit side and cut the lit area into a
    // top part and a bottom part. Seeding both corners on that side fills each part.
    switch (kind) {
    case WaxingCrescent:
        FloodFillSurface(mask, QPoint(Size - 1, 0), dark, lit);
        FloodFillSurface(mask, QPoint(Size - 1, Size - 1), dark, lit);
        break;
    case WaxingGibbous:
        FloodFillSurface(mask, QPoint(Size - 1, 0), dark, lit);
        break;
    case WaningGibbous:
        FloodFillSurface(mask, QPoint(0, 0), dark, lit);
        break;
    default: // WaningCrescent
        FloodFillSurface(mask, QPoint(0, 0), dark, lit);
        FloodFillSurface(mask, QPoint(0, Size - 1), dark, lit);
        break;
    }
}

QString ShortDate(TDateTime d, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("ddddd"), d, fs);
}

QString TimeGmt(TDateTime d, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("hh:nn"), d, fs) + QStringLiteral(" GMT");
}

QString EventLine(TDateTime date, int phase, int eclipse, const TFormatSettings &fs)
{
    QString line = ShortDate(date, fs) + QStringLiteral(": ") + MoonPhaseName(phase);
    // Eclipse text is added only for the four principal phases (kinds 0 to 3).
    if (phase < 4 && eclipse != 0)
        line += QStringLiteral(" with ") + EclipseName(eclipse);
    return line;
}

} // namespace

QFont TextFont(int points, bool bold)
{
    return skypalette::TextFont(QStringLiteral("Arial"), points, bold);
}

std::vector<TextLine> MoonTexts(const MoonPhaseInfo &info, const TFormatSettings &fs)
{
    constexpr int Left = 290;
    const QColor white(255, 255, 255), silver(192, 192, 192), gray(128, 128, 128);
    std::vector<TextLine> lines;
    lines.push_back({Left, 20, QStringLiteral("Approximate Lunar image"), white, 14, false});
    lines.push_back({Left, 40, QStringLiteral("on ") + ShortDate(info.CurDate, fs), white, 14, false});

    const QString label = QStringLiteral("Phase: ");
    lines.push_back({Left, 70, label, silver, 14, false});
    // The phase name starts where the label ends, measured in the same 14-point font that draws
    // it.
    const int nameX = Left + QFontMetrics(TextFont(14, false)).horizontalAdvance(label);
    QString phase = MoonPhaseName(info.CurPhase);
    // With an eclipse, the line ends in " with". The eclipse name and its time then go on the two
    // lines below.
    if (info.CurPhase < 4)
        phase += info.CurEclipse != 0 ? QStringLiteral(" with")
                                      : QStringLiteral(" at ") + TimeGmt(info.CurDate, fs);
    lines.push_back({nameX, 70, phase, white, 14, false});
    int y0 = 70;
    if (info.CurEclipse != 0) {
        lines.push_back({nameX, 90, EclipseName(info.CurEclipse), white, 14, false});
        lines.push_back({nameX, 110, QStringLiteral("at ") + TimeGmt(info.CurDate, fs), white, 14, false});
        // Moves the events block down by the two extra lines: without an eclipse, "Events:" is at
        // y 110 and the events at 135 and 160; with one, they are at 150, 175 and 200.
        y0 = 110;
    }
    lines.push_back({Left, y0 + 40, QStringLiteral("Events:"), gray, 10, true});
    lines.push_back({Left, y0 + 65, EventLine(info.PrevDate, info.PrevPhase, info.PrevEclipse, fs),
                     silver, 10, false});
    lines.push_back({Left, y0 + 90, EventLine(info.NextDate, info.NextPhase, info.NextEclipse, fs),
                     silver, 10, false});
    return lines;
}

QImage LitMask(const MoonPhaseInfo &info)
{
    QImage mask(Size, Size, QImage::Format_RGB32);
    // Black first, so a phase value outside the eight known kinds leaves the whole mask unlit.
    mask.fill(Gray(0));
    switch (info.CurPhase) {
    case NewMoon:
        mask.fill(Gray(skypalette::DarkGray));
        break;
    case FullMoon:
        mask.fill(Gray(255));
        break;
    case FirstQuarter:
    case LastQuarter:
        mask.fill(Gray(skypalette::DarkGray));
        QuarterMask(mask, info.CurPhase == FirstQuarter);
        break;
    case WaxingCrescent:
    case WaxingGibbous:
    case WaningGibbous:
    case WaningCrescent:
        mask.fill(Gray(skypalette::DarkGray));
        SpanMask(mask, info);
        break;
    default:
        break; // no phase: nothing lit
    }
    return mask;
}

QImage PlainDisc()
{
    QImage disc(Size, Size, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 214, 206));
    // The disc is inset by one pixel so its antialiased edge stays inside the square.
    p.drawEllipse(QRectF(1, 1, Size - 2, Size - 2));
    return disc;
}

QImage RenderMoonTab(const MoonPhaseInfo &info, bool northernHemisphere, const QImage &photo,
                     const TFormatSettings &formats, int width, int height)
{
    // Zero or negative sizes still give a valid 1 x 1 image.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(Qt::black);

    // The photograph's colours, with its transparent surround as black.
    QImage source(Size, Size, QImage::Format_RGB32);
    source.fill(Qt::black);
    {
        QPainter p(&source);
        p.drawImage(0, 0, photo.isNull() ? PlainDisc() : photo);
    }
    const QImage mask = LitMask(info);

    // Each pixel: the photograph's channels times the mask's level, with the
    // level as alpha (already multiplied), turned by 180 degrees for the
    // southern hemisphere.
    QImage moon(Size, Size, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < Size; ++i) {
        // For the south, reading row Size - 1 - i and column Size - 1 - k turns the moon by 180
        // degrees.
        const int si = northernHemisphere ? i : Size - 1 - i;
        const QRgb *src = reinterpret_cast<const QRgb *>(source.constScanLine(si));
        const QRgb *lvl = reinterpret_cast<const QRgb *>(mask.constScanLine(si));
        QRgb *out = reinterpret_cast<QRgb *>(moon.scanLine(i));
        for (int k = 0; k < Size; ++k) {
            const int sk = northernHemisphere ? k : Size - 1 - k;
            const int g = qRed(lvl[sk]);
            const QRgb c = src[sk];
            // A photo pixel (200, 180, 160) under mask level 128 becomes (100, 90, 80) with alpha
            // 128. No channel can exceed alpha, which keeps the pixel valid premultiplied.
            out[k] = qRgba(qRed(c) * g / 255, qGreen(c) * g / 255, qBlue(c) * g / 255, g);
        }
    }
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Partly lit pixels blend toward the black background according to their mask level.
        p.drawImage(2, 2, moon);
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const TextLine &line : MoonTexts(info, formats)) {
        p.setFont(TextFont(line.points, line.bold));
        p.setPen(line.color);
        // Each text box reaches the image's right edge and is 200 pixels tall, so text longer than
        // that is clipped.
        p.drawText(QRect(line.x, line.y, std::max(image.width() - line.x, 1), 200),
                   Qt::AlignLeft | Qt::AlignTop, line.text);
    }
    p.end();
    return image;
}

} // namespace moonimage
