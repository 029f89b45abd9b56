/*
 * Paints the calendar's artwork with QPainter: round zodiac or month badges (Glyph), 400 by 300
 * scene pictures scaled to any size (Picture), a twelve-sign wheel (Wheel), and horizontal strips
 * built from the first two. Star fields and scattered motifs come from a seeded generator, so a
 * given style and index always gives the same picture. Indexes are reduced to 0 to 11 in
 * ZodiacSymbol, AccentColor and Picture. Month pictures use seasonal skies and motifs; zodiac
 * pictures use a night sky, a ring with the sign's arc lit, and the sign's element, quality and
 * ruler, plus the fixed dates for the tropical style.
 */
#include "core/calendar/signart.h"

#include "core/style/signstyle.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>
#include <QtMath>
#include <array>
#include <cstdint>

namespace SignArt {

namespace {

constexpr std::array<const char *, 12> SignNames = {
    "Aries", "Taurus", "Gemini", "Cancer", "Leo", "Virgo",
    "Libra", "Scorpio", "Sagittarius", "Capricorn", "Aquarius", "Pisces"};
constexpr std::array<const char *, 4> Elements = {"Fire", "Earth", "Air", "Water"};
constexpr std::array<const char *, 3> Qualities = {"Cardinal", "Fixed", "Mutable"};
constexpr std::array<const char *, 12> Rulers = {
    "Mars", "Venus", "Mercury", "the Moon", "the Sun", "Mercury",
    "Venus", "Mars", "Jupiter", "Saturn", "Saturn", "Jupiter"};
// Fixed dates of the tropical definition, as "start - end".
constexpr std::array<const char *, 12> TropicalDates = {
    "21 Mar \u2013 19 Apr", "20 Apr \u2013 20 May", "21 May \u2013 20 Jun", "21 Jun \u2013 22 Jul",
    "23 Jul \u2013 22 Aug", "23 Aug \u2013 22 Sep", "23 Sep \u2013 22 Oct", "23 Oct \u2013 21 Nov",
    "22 Nov \u2013 21 Dec", "22 Dec \u2013 19 Jan", "20 Jan \u2013 18 Feb", "19 Feb \u2013 20 Mar"};
constexpr std::array<const char *, 12> MonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Small deterministic generator for star fields: the same picture on every build.
class Lcg
{
public:
    // The seed is mixed by a multiply and add first, so neighbouring seeds such as 107 and 108 do
    // not start from neighbouring states.
    explicit Lcg(std::uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
    double next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The top 24 bits of the state are divided by 2^24, giving a value in [0, 1).
        return double(m_state >> 8) / double(1u << 24);
    }

private:
    std::uint32_t m_state;
};

// Worked: December is 11, and (11+1)%12/3 gives 0; March 2 gives 3/3 = 1; September 8 gives 9/3 =
// 3.
int Season(int month0)
{
    // 0 winter (Dec-Feb), 1 spring, 2 summer, 3 autumn.
    return ((month0 + 1) % 12) / 3;
}

QFont MakeFont(const QString &family, int pixelSize, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QString SerifFamily()
{
    // The lambda runs once and its result is cached. It tries the installed family, then loading
    // the font files from the listed paths, and otherwise uses the symbol font family.
    static const QString family = [] {
        const QString wanted = QStringLiteral("DejaVu Serif");
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        for (const char *path : {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
            if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                return QFontDatabase::applicationFontFamilies(id).first();
        }
        return SignStyle::SymbolFontFamily();
    }();
    return family;
}

// A text as a path centred on `centre` by its ink bounds.
QPainterPath CentredText(const QString &text, const QFont &font, QPointF centre)
{
    QPainterPath path;
    // The text is laid out at the origin; centring uses the ink box, not the font metrics, so the
    // glyph shapes themselves land on the centre.
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    path.translate(centre - box.center());
    return path;
}

void DrawGlow(QPainter &p, const QPainterPath &path, QColor colour, double width, int steps)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    // The widest, faintest stroke is drawn first, and each narrower stroke on top is more opaque.
    // With width 18 and 5 steps, the widths run from 18 down to 3.6 and the alphas from 0.10 up to
    // 0.30.
    for (int i = steps; i >= 1; --i) {
        QColor c = colour;
        c.setAlphaF(0.10 + 0.05 * (steps - i));
        p.setPen(QPen(c, width * i / steps, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    p.restore();
}

void DrawStars(QPainter &p, QRectF area, int count, std::uint32_t seed, double maxRadius)
{
    Lcg rng(seed);
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF at(area.left() + rng.next() * area.width(),
                         area.top() + rng.next() * area.height());
        // The product of two uniform values favours small radii, so most stars are dim points.
        // Radii lie between 0.35 and 0.35 plus maxRadius.
        const double r = 0.35 + rng.next() * rng.next() * maxRadius;
        const double light = 0.35 + 0.65 * rng.next();
        QColor c = QColor::fromRgbF(1.0, 0.97, 0.88 + 0.12 * rng.next());
        c.setAlphaF(light);
        p.setBrush(c);
        p.drawEllipse(at, r, r);
        // Only stars whose radius passes 70% of maxRadius get the rays, and the product above
        // makes these rare.
        if (r > maxRadius * 0.7) {
            // The few bright stars get a soft cross.
            QColor ray = c;
            ray.setAlphaF(light * 0.45);
            p.setPen(QPen(ray, 0.6));
            p.drawLine(at - QPointF(r * 3, 0), at + QPointF(r * 3, 0));
            p.drawLine(at - QPointF(0, r * 3), at + QPointF(0, r * 3));
            p.setPen(Qt::NoPen);
        }
    }
    p.restore();
}

void DrawBadge(QPainter &p, QRectF box, QColor accent, bool hot)
{
    const QPointF c = box.center();
    // A radius of 46% of the box width leaves a margin inside the image for the outline pen.
    const double r = box.width() * 0.46;
    // The gradient's focus sits up and to the left of centre, so the badge looks lit from that
    // side.
    QRadialGradient g(c - QPointF(r * 0.35, r * 0.45), r * 1.5);
    g.setColorAt(0.0, (hot ? accent.lighter(175) : accent.lighter(135)));
    g.setColorAt(0.55, (hot ? accent.lighter(120) : accent));
    g.setColorAt(1.0, accent.darker(hot ? 150 : 190));
    p.setPen(QPen(accent.darker(240), box.width() / 40.0));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    if (hot) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 214, 102), box.width() / 16.0));
        // The ring's centre line is inset by width/32, half of its width/16 pen, so its outer edge
        // meets the badge edge instead of spilling past it.
        p.drawEllipse(c, r - box.width() / 32.0, r - box.width() / 32.0);
    }
}

void DrawSnowflake(QPainter &p, QPointF c, double r, QColor colour)
{
    p.save();
    p.setPen(QPen(colour, qMax(1.0, r / 9), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 6; ++i) {
        // There are six spokes 60 degrees apart. Each spoke has a pair of side branches at 45% and
        // another at 70% of its length, both 45 degrees off the spoke.
        const double a = i * M_PI / 3;
        const QPointF dir(std::cos(a), std::sin(a));
        const QPointF tip = c + dir * r;
        p.drawLine(c, tip);
        for (double t : {0.45, 0.7}) {
            const QPointF base = c + dir * (r * t);
            for (double side : {-1.0, 1.0}) {
                const double b = a + side * M_PI / 4;
                p.drawLine(base, base + QPointF(std::cos(b), std::sin(b)) * (r * 0.28));
            }
        }
    }
    p.restore();
}

void DrawBlossom(QPainter &p, QPointF c, double r, QColor petal)
{
    p.save();
    p.setPen(QPen(petal.darker(130), qMax(0.8, r / 14)));
    for (int i = 0; i < 5; ++i) {
        // The five petals start straight up (-pi/2) and step by 72 degrees. Each petal is centred
        // at half the radius, so the petals overlap around the yellow centre.
        const double a = -M_PI / 2 + i * 2 * M_PI / 5;
        const QPointF pc = c + QPointF(std::cos(a), std::sin(a)) * (r * 0.5);
        QRadialGradient g(pc, r * 0.55);
        g.setColorAt(0, petal.lighter(130));
        g.setColorAt(1, petal);
        p.setBrush(g);
        p.drawEllipse(pc, r * 0.48, r * 0.48);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 80));
    p.drawEllipse(c, r * 0.25, r * 0.25);
    p.restore();
}

void DrawSun(QPainter &p, QPointF c, double r, QColor colour)
{
    p.save();
    p.setPen(QPen(colour, qMax(1.0, r / 8), Qt::SolidLine, Qt::RoundCap));
    // There are twelve rays 30 degrees apart, running from 0.68r to r. The disc drawn after them
    // has radius 0.52r, which leaves a gap before the rays.
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        const QPointF dir(std::cos(a), std::sin(a));
        p.drawLine(c + dir * (r * 0.68), c + dir * r);
    }
    QRadialGradient g(c - QPointF(r * 0.15, r * 0.15), r * 0.6);
    g.setColorAt(0, colour.lighter(150));
    g.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r * 0.52, r * 0.52);
    p.restore();
}

void DrawLeaf(QPainter &p, QPointF c, double r, double angle, QColor colour)
{
    p.save();
    p.translate(c);
    p.rotate(angle);
    QPainterPath leaf;
    // Two mirrored cubic curves run from the top tip to the bottom tip. The vein line runs past
    // the lower tip to 1.25r and serves as the stem.
    leaf.moveTo(0, -r);
    leaf.cubicTo(r * 0.75, -r * 0.4, r * 0.6, r * 0.5, 0, r);
    leaf.cubicTo(-r * 0.6, r * 0.5, -r * 0.75, -r * 0.4, 0, -r);
    QLinearGradient g(-r, -r, r, r);
    g.setColorAt(0, colour.lighter(130));
    g.setColorAt(1, colour.darker(130));
    p.setPen(QPen(colour.darker(170), qMax(0.8, r / 12)));
    p.setBrush(g);
    p.drawPath(leaf);
    p.drawLine(QPointF(0, -r * 0.8), QPointF(0, r * 1.25));
    p.restore();
}

void DrawSeasonMotif(QPainter &p, int season, QPointF c, double r, double angle, QColor accent)
{
    switch (season) {
    case 0:
        // A blue shadow keeps the white flake visible on the pale winter sky.
        DrawSnowflake(p, c + QPointF(r / 30 + 0.5, r / 30 + 0.5), r, QColor(60, 100, 170, 150));
        DrawSnowflake(p, c, r, QColor(255, 255, 255, 235));
        break;
    case 1: DrawBlossom(p, c, r, QColor(246, 160, 190)); break;
    case 2: DrawSun(p, c, r, QColor(255, 196, 40)); break;
    // The autumn leaf is the only motif that uses the angle and the accent colour; any season
    // other than 0 to 2 also draws it.
    default: DrawLeaf(p, c, r, angle, accent); break;
    }
}

} // namespace

QString ZodiacSymbol(int index)
{
    // Negative indexes wrap as well: -1 gives ((-1 % 12) + 12) % 12 = 11, the last of the twelve
    // consecutive zodiac characters from U+2648.
    return QString(QChar(char16_t(0x2648 + ((index % 12) + 12) % 12)));
}

QColor AccentColor(Style style, int index)
{
    index = ((index % 12) + 12) % 12;
    if (style == Style::Months) {
        static const std::array<QColor, 4> seasons = {
            QColor(70, 120, 190), QColor(90, 160, 80), QColor(230, 150, 30), QColor(180, 80, 40)};
        // In the Months style, the colour follows the season from the table above, so all three
        // months of a season share one accent.
        return seasons[size_t(Season(index))];
    }
    return SignStyle::ElementColor(index, style == Style::Tropical);
}

QImage Glyph(Style style, int index, bool hot, int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size, size);
    const QColor accent = AccentColor(style, index);
    DrawBadge(p, box, accent, hot);

    QPainterPath text;
    if (style == Style::Months) {
        // The month name is cut to its first three letters, such as "Jan", and set bold at 36% of
        // the size.
        const QString abbrev = QString::fromLatin1(MonthNames[size_t(index % 12)]).left(3);
        text = CentredText(abbrev, MakeFont(SignStyle::SymbolFontFamily(), qRound(size * 0.36), true),
                           box.center());
    } else {
        text = CentredText(ZodiacSymbol(index),
                           MakeFont(SignStyle::SymbolFontFamily(), qRound(size * (hot ? 0.62 : 0.58))),
                           box.center());
    }
    // The dark stroke is drawn first and the fill over it, so only the outer half of the stroke
    // shows, as a border around the letters.
    p.setPen(QPen(accent.darker(260), size / 20.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(text);
    p.setPen(Qt::NoPen);
    p.setBrush(hot ? QColor(255, 248, 220) : QColor(255, 255, 255));
    p.drawPath(text);
    if (style == Style::Tropical) {
        // A small sun mark tells the fixed-date calendar apart at a glance.
        DrawSun(p, QPointF(size * 0.82, size * 0.18), size * 0.16, QColor(255, 200, 60));
    }
    return img;
}

QImage GlyphStrip(Style style, int size)
{
    // The strip has 24 cells in two rows. The top row holds the 12 plain glyphs and then the 12
    // hot ones; the row below holds each glyph's mask in the same column.
    QImage strip(24 * size, 2 * size, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int i = 0; i < 24; ++i) {
        // The glyph is converted to non-premultiplied ARGB32 so that its scan lines can be read as
        // plain QRgb values below.
        const QImage g = Glyph(style, i % 12, i >= 12, size).convertToFormat(QImage::Format_ARGB32);
        p.drawImage(i * size, 0, g);
        QImage mask(size, size, QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y) {
            const QRgb *src = reinterpret_cast<const QRgb *>(g.constScanLine(y));
            QRgb *dst = reinterpret_cast<QRgb *>(mask.scanLine(y));
            for (int x = 0; x < size; ++x)
                dst[x] = qAlpha(src[x]) > 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
        p.drawImage(i * size, size, mask);
    }
    return strip;
}

QImage Picture(Style style, int index, int width, int height)
{
    index = ((index % 12) + 12) % 12;
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The scene is drawn in a fixed 400 by 300 space and scaled. When the target's aspect ratio
    // differs, the picture is stretched, not letterboxed.
    p.scale(width / 400.0, height / 300.0);
    const QRectF area(0, 0, 400, 300);
    const QColor accent = AccentColor(style, index);
    const QPointF centre(128, 150);

    if (style == Style::Months) {
        const int season = Season(index);
        static const std::array<std::array<QColor, 2>, 4> skies = {{
            {QColor(186, 212, 240), QColor(246, 250, 255)},
            {QColor(170, 220, 170), QColor(255, 236, 244)},
            {QColor(110, 180, 235), QColor(255, 232, 170)},
            {QColor(235, 170, 100), QColor(120, 60, 40)},
        }};
        QLinearGradient sky(0, 0, 0, 300);
        sky.setColorAt(0, skies[size_t(season)][0]);
        sky.setColorAt(1, skies[size_t(season)][1]);
        p.fillRect(area, sky);
        // Gentle hills along the bottom.
        QPainterPath hills;
        hills.moveTo(0, 300);
        hills.lineTo(0, 240);
        hills.cubicTo(90, 200, 170, 260, 260, 230);
        hills.cubicTo(320, 210, 370, 225, 400, 215);
        hills.lineTo(400, 300);
        hills.closeSubpath();
        QColor ground = season == 0 ? QColor(250, 252, 255) : accent.lighter(115);
        ground.setAlpha(200);
        p.fillPath(hills, ground);

        // Each month seeds its own scatter, so, for example, all three winter months show their
        // flakes in different places, but the same places on every run.
        Lcg rng(std::uint32_t(100 + index));
        for (int i = 0; i < 14; ++i) {
            const QPointF at(rng.next() * 400, rng.next() * 280);
            const double r = 6 + rng.next() * 10;
            p.setOpacity(0.55);
            DrawSeasonMotif(p, season, at, r, rng.next() * 360, accent);
        }
        p.setOpacity(1.0);
        // The main motif's size steps through 70, 74 and 78, and its angle through 10, 25 and 40
        // degrees, as index % 3 cycles, so months within a season differ.
        DrawSeasonMotif(p, season, centre, 70 + 4 * (index % 3), 10.0 + 15.0 * (index % 3), accent);

        const QString name = QString::fromLatin1(MonthNames[size_t(index)]);
        QPainterPath t;
        t.addText(0, 0, MakeFont(SerifFamily(), 40, true), name);
        constexpr double maxWidth = 180;
        // Worked: a name 240 wide is reset at int(40 * 180 / 240) = 30 pixels, which brings it to
        // about 180 wide.
        if (t.boundingRect().width() > maxWidth) {
            const int size = int(40 * maxWidth / t.boundingRect().width());
            t = QPainterPath();
            t.addText(0, 0, MakeFont(SerifFamily(), size, true), name);
        }
        // Only x is centred, on 300; the baseline from addText stays at y = 128.
        t.translate(QPointF(300, 128) - QPointF(t.boundingRect().center().x(), 0));
        // A translucent white halo is stroked first and the dark fill goes on top, which keeps the
        // name readable over the motifs.
        p.setPen(QPen(QColor(255, 255, 255, 200), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(t);
        p.setPen(Qt::NoPen);
        p.setBrush(accent.darker(170));
        p.drawPath(t);
        static const std::array<const char *, 4> seasonNames = {"Winter", "Spring", "Summer",
                                                                "Autumn"};
        QFont sub = MakeFont(SignStyle::SymbolFontFamily(), 16);
        p.setFont(sub);
        p.setPen(accent.darker(200));
        p.drawText(QRectF(200, 142, 200, 26), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromLatin1(seasonNames[size_t(season)]) + QStringLiteral(" \u00b7 ")
                       + QString::number(index + 1) + QStringLiteral(" of 12"));
        return img;
    }

    // Night sky tinted by the sign's element.
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(8, 12, 38));
    sky.setColorAt(0.7, QColor(18, 22, 62));
    sky.setColorAt(1, accent.darker(260));
    p.fillRect(area, sky);
    QRadialGradient nebula(centre, 170);
    QColor neb = accent;
    neb.setAlpha(120);
    nebula.setColorAt(0, neb);
    neb.setAlpha(0);
    nebula.setColorAt(1, neb);
    p.fillRect(area, nebula);
    // Adding 50 for the tropical style gives it a different star field from the sidereal picture
    // of the same sign.
    DrawStars(p, area, 150, std::uint32_t(7 + index + (style == Style::Tropical ? 50 : 0)), 1.6);

    // A ring with twelve ticks, this sign's arc lit.
    const QColor gold(236, 200, 120);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(236, 200, 120, 90), 1.2));
    p.drawEllipse(centre, 104, 104);
    p.drawEllipse(centre, 84, 84);
    for (int i = 0; i < 12; ++i) {
        // The ticks start at the left (180 degrees) and step 30 degrees. The sine is negated
        // because screen y grows downward.
        const double a = qDegreesToRadians(180.0 - i * 30.0);
        const QPointF dir(std::cos(a), -std::sin(a));
        p.drawLine(centre + dir * 84, centre + dir * 104);
    }
    QPainterPath arc;
    const QRectF outer(centre.x() - 94, centre.y() - 94, 188, 188);
    // Qt arc angles run counter-clockwise from three o'clock, so index 0 lights 180 to 210
    // degrees, just below the left tick. The radius of 94 is midway between the two ring circles.
    arc.arcMoveTo(outer, 180.0 + index * 30.0);
    arc.arcTo(outer, 180.0 + index * 30.0, 30.0);
    p.setPen(QPen(gold, 9, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arc);

    const QPainterPath symbol =
        CentredText(ZodiacSymbol(index), MakeFont(SignStyle::SymbolFontFamily(), 110), centre);
    // The glow is drawn before the gradient fill, so the symbol sits over its own halo.
    DrawGlow(p, symbol, accent.lighter(160), 18, 5);
    QLinearGradient fill(centre.x(), centre.y() - 55, centre.x(), centre.y() + 55);
    fill.setColorAt(0, QColor(255, 250, 230));
    fill.setColorAt(1, gold);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(symbol);

    const QString name = QString::fromLatin1(SignNames[size_t(index)]);
    QPainterPath t;
    t.addText(0, 0, MakeFont(SerifFamily(), 34, true), name);
    // Long names are set smaller so they keep clear of the ring and the edge.
    constexpr double maxWidth = 150;
    if (t.boundingRect().width() > maxWidth) {
        const int size = int(34 * maxWidth / t.boundingRect().width());
        t = QPainterPath();
        t.addText(0, 0, MakeFont(SerifFamily(), size, true), name);
    }
    t.translate(QPointF(320, 118) - QPointF(t.boundingRect().center().x(), 0));
    QLinearGradient tf(0, 90, 0, 120);
    tf.setColorAt(0, QColor(255, 248, 225));
    tf.setColorAt(1, gold);
    p.setBrush(tf);
    p.drawPath(t);

    p.setFont(MakeFont(SignStyle::SymbolFontFamily(), 14));
    p.setPen(QColor(226, 226, 240));
    // The element cycles every four signs and the quality every three: index 0 gives Fire and
    // Cardinal, 1 gives Earth and Fixed, and 4 gives Fire and Fixed.
    const QString element = QString::fromLatin1(Elements[size_t(index % 4)])
                            + QStringLiteral(" \u00b7 ")
                            + QString::fromLatin1(Qualities[size_t(index % 3)]);
    p.drawText(QRectF(240, 134, 160, 22), Qt::AlignHCenter | Qt::AlignTop, element);
    p.setPen(QColor(190, 196, 226));
    p.drawText(QRectF(240, 156, 160, 22), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Ruled by ") + QString::fromLatin1(Rulers[size_t(index)]));
    if (style == Style::Tropical) {
        p.setFont(MakeFont(SignStyle::SymbolFontFamily(), 13));
        p.setPen(gold);
        p.drawText(QRectF(240, 184, 160, 22), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromUtf8(TropicalDates[size_t(index)]));
    }
    return img;
}

QImage PictureStrip(Style style, int width, int height)
{
    // RGB32 without alpha is enough here because every picture paints its whole area with an
    // opaque sky.
    QImage strip(12 * width, height, QImage::Format_RGB32);
    QPainter p(&strip);
    for (int i = 0; i < 12; ++i)
        p.drawImage(i * width, 0, Picture(style, i, width, height));
    return strip;
}

QImage Wheel(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 256.0;
    p.scale(s, s);
    const QPointF c(128, 128);
    // Below 96 pixels, the wheel leaves out the sign symbols and stars and uses thicker pens and a
    // smaller inner disc, so it still reads when scaled down.
    const bool detailed = size >= 96;
    const double outerR = 124, innerR = detailed ? 84 : 70;

    // Twelve ring segments in their element colours, Aries at the left as on a chart.
    for (int i = 0; i < 12; ++i) {
        QPainterPath seg;
        const QRectF outer(c.x() - outerR, c.y() - outerR, 2 * outerR, 2 * outerR);
        const QRectF inner(c.x() - innerR, c.y() - innerR, 2 * innerR, 2 * innerR);
        const double start = 180.0 + i * 30.0;
        seg.arcMoveTo(outer, start);
        seg.arcTo(outer, start, 30.0);
        // The reverse sweep along the inner circle comes back to the start angle, and closing the
        // path then gives one ring segment.
        seg.arcTo(inner, start + 30.0, -30.0);
        seg.closeSubpath();
        const QColor accent = AccentColor(Style::Zodiac, i);
        QRadialGradient g(c, outerR);
        // The gradient starts at the inner edge (84/124, about 0.68, when detailed), so the
        // dark-to-light ramp covers only the ring band.
        g.setColorAt(innerR / outerR, accent.darker(140));
        g.setColorAt(1.0, accent.lighter(115));
        p.setPen(QPen(QColor(250, 226, 160), detailed ? 1.5 : 4));
        p.setBrush(g);
        p.drawPath(seg);
        if (detailed) {
            const double a = qDegreesToRadians(start + 15.0);
            // Each symbol sits at the middle radius (104 when detailed) and in the middle of its
            // 30-degree segment.
            const QPointF at = c + QPointF(std::cos(a), -std::sin(a)) * ((outerR + innerR) / 2);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 250, 236));
            p.drawPath(CentredText(ZodiacSymbol(i), MakeFont(SignStyle::SymbolFontFamily(), 26), at));
        }
    }
    // Night disc with a sun.
    QRadialGradient night(c, innerR);
    night.setColorAt(0, QColor(36, 44, 110));
    night.setColorAt(1, QColor(10, 14, 44));
    p.setPen(QPen(QColor(250, 226, 160), detailed ? 2 : 5));
    p.setBrush(night);
    p.drawEllipse(c, innerR, innerR);
    if (detailed)
        DrawStars(p, QRectF(c.x() - 55, c.y() - 55, 110, 110), 22, 99, 1.4);
    DrawSun(p, c, detailed ? 46 : 56, QColor(255, 190, 40));
    return img;
}

} // namespace SignArt
