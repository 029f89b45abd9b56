// The Moon picture: the lit mask of every phase kind, its composition with the
// photograph for either hemisphere, and the texts beside it.

#include "core/sky/moonimage.h"
#include "support/dates.h"

#include <gtest/gtest.h>

namespace {

using moonimage::Size;

int Level(const QImage &mask, int x, int y)
{
    return qRed(mask.pixel(x, y));
}

// How much of the mask is lit: 0 all dark gray, 1 all white.
double Brightness(const QImage &mask)
{
    double sum = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            sum += Level(mask, x, y);
    return (sum / (Size * Size) - 50) / (255 - 50);
}

MoonPhaseInfo Principal(int phase, int eclipse = 0)
{
    MoonPhaseInfo info;
    info.PrevDate = D(2008, 2, 14, 3, 33);
    info.PrevPhase = std::uint8_t((phase + 3) % 4);
    info.CurDate = D(2008, 2, 21, 3, 30);
    info.CurPhase = std::uint8_t(phase);
    info.CurEclipse = std::uint8_t(eclipse);
    info.NextDate = D(2008, 2, 29, 2, 18);
    info.NextPhase = std::uint8_t((phase + 1) % 4);
    return info;
}

// Between two events, `share` of the way from the previous to the next.
MoonPhaseInfo Between(int kind, double share)
{
    MoonPhaseInfo info;
    info.PrevDate = D(2008, 3, 7, 17, 14);
    info.PrevPhase = std::uint8_t(kind - 4);
    info.NextDate = info.PrevDate + 7.4;
    info.NextPhase = std::uint8_t((kind - 3) % 4);
    info.CurDate = info.PrevDate + 7.4 * share; // not a whole day
    info.CurPhase = std::uint8_t(kind);
    return info;
}

// A photograph whose every pixel tells where it came from.
QImage Photo()
{
    QImage photo(Size, Size, QImage::Format_ARGB32);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, 200));
    return photo;
}

QRgb Scaled(QRgb c, int level)
{
    return qRgb(qRed(c) * level / 255, qGreen(c) * level / 255, qBlue(c) * level / 255) & 0xffffff;
}

TEST(MoonMask, PrincipalPhases)
{
    const QImage newMoon = moonimage::LitMask(Principal(0));
    const QImage full = moonimage::LitMask(Principal(2));
    const QImage first = moonimage::LitMask(Principal(1));
    const QImage last = moonimage::LitMask(Principal(3));
    for (int y : {0, 135, 269})
        for (int x : {0, 100, 135, 200, 269}) {
            EXPECT_EQ(Level(newMoon, x, y), 50);
            EXPECT_EQ(Level(full, x, y), 255);
        }
    for (int y : {0, 135, 269}) {
        // The lit half beyond a shaded band of 50 lines, darkest at the middle.
        EXPECT_EQ(Level(first, 100, y), 50);
        EXPECT_EQ(Level(first, 135, y), 58);
        EXPECT_EQ(Level(first, 200, y), 255);
        EXPECT_EQ(Level(first, 269, y), 255);
        EXPECT_EQ(Level(last, 170, y), 50);
        EXPECT_EQ(Level(last, 135, y), 58);
        EXPECT_EQ(Level(last, 60, y), 255);
        EXPECT_EQ(Level(last, 0, y), 255);
    }
    for (int j = 1; j < 50; ++j) {
        EXPECT_GE(Level(first, 135 + j, 100), Level(first, 134 + j, 100)) << j;
        EXPECT_LT(Level(first, 135 + j, 100), 255) << j;
    }
}

// Waxing spans are lit on the right, waning ones on the left; crescents show
// less than half, gibbous phases more, and the light grows towards the full
// moon and shrinks after it. A gap in the band would let the fill flood the
// dark side.
TEST(MoonMask, SpansBetweenPrincipalPhases)
{
    const struct
    {
        int kind;
        double share;
    } waxing[] = {{4, 0.1}, {4, 0.9}, {5, 0.1}, {5, 0.9}},
      waning[] = {{7, 0.9}, {7, 0.1}, {6, 0.9}, {6, 0.1}};
    for (const auto &sequence : {waxing, waning}) {
        double previous = 0;
        for (int i = 0; i < 4; ++i) {
            const int kind = sequence[i].kind;
            SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << sequence[i].share);
            const QImage mask = moonimage::LitMask(Between(kind, sequence[i].share));
            const bool right = kind == 4 || kind == 5;
            const int litX = right ? 269 : 0, darkX = right ? 0 : 269;
            EXPECT_EQ(Level(mask, litX, 0), 255);
            EXPECT_EQ(Level(mask, litX, 269), 255);
            EXPECT_EQ(Level(mask, darkX, 135), 50);
            const double b = Brightness(mask);
            EXPECT_GT(b, previous);
            if (kind == 4 || kind == 7) {
                EXPECT_LT(b, 0.5);
            } else {
                EXPECT_GT(b, 0.5);
            }
            previous = b;
        }
    }
    // A whole-day date counts from the middle of its day.
    MoonPhaseInfo info = Between(4, 0.5);
    info.CurDate = std::trunc(info.CurDate);
    MoonPhaseInfo noon = info;
    noon.CurDate += 0.5;
    EXPECT_EQ(moonimage::LitMask(info), moonimage::LitMask(noon));
}

TEST(MoonTab, ComposesThePhotographForEitherHemisphere)
{
    const QImage photo = Photo();
    const TFormatSettings &us = TFormatSettings::us();
    const QImage full = moonimage::RenderMoonTab(Principal(2), true, photo, us);
    const QImage newMoon = moonimage::RenderMoonTab(Principal(0), true, photo, us);
    const QImage first = moonimage::RenderMoonTab(Principal(1), true, photo, us);
    const QImage southFull = moonimage::RenderMoonTab(Principal(2), false, photo, us);
    const QImage southFirst = moonimage::RenderMoonTab(Principal(1), false, photo, us);
    ASSERT_EQ(full.size(), QSize(500, 274));
    EXPECT_EQ(full.pixel(0, 0) & 0xffffff, 0u);
    EXPECT_EQ(full.pixel(273, 273) & 0xffffff, 0u);
    for (int y : {0, 40, 135, 200, 269})
        for (int x : {0, 60, 134, 135, 250, 269}) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const QRgb source = photo.pixel(x, y) & 0xffffff;
            const QRgb turned = photo.pixel(269 - x, 269 - y) & 0xffffff;
            EXPECT_EQ(full.pixel(x + 2, y + 2) & 0xffffff, source);
            EXPECT_EQ(newMoon.pixel(x + 2, y + 2) & 0xffffff, Scaled(source, 50));
            EXPECT_EQ(southFull.pixel(x + 2, y + 2) & 0xffffff, turned);
            if (x >= 200) {
                EXPECT_EQ(first.pixel(x + 2, y + 2) & 0xffffff, source);
            }
            if (x <= 60) {
                EXPECT_EQ(first.pixel(x + 2, y + 2) & 0xffffff, Scaled(source, 50));
                // Turned: lit on the left, with the photograph upside down.
                EXPECT_EQ(southFirst.pixel(x + 2, y + 2) & 0xffffff, turned);
            }
        }
    // Without a photograph a plain disc stands in, still darkened by the phase.
    const QImage plain = moonimage::RenderMoonTab(Principal(1), true, QImage(), us);
    EXPECT_GT(qRed(plain.pixel(2 + 200, 2 + 135)), 150);
    EXPECT_LT(qRed(plain.pixel(2 + 60, 2 + 135)), 60);
}

TEST(MoonTab, Texts)
{
    auto texts = [](const MoonPhaseInfo &info) {
        QStringList lines;
        for (const moonimage::TextLine &l : moonimage::MoonTexts(info, TFormatSettings::us()))
            lines << QStringLiteral("%1,%2 %3").arg(l.x).arg(l.y).arg(l.text);
        return lines;
    };
    // A full moon with a total lunar eclipse: the eclipse under the phase,
    // the time under that, the events further down.
    MoonPhaseInfo eclipse = Principal(2, 5);
    eclipse.NextEclipse = 0;
    eclipse.PrevPhase = 1;
    const QStringList e = texts(eclipse);
    ASSERT_EQ(e.size(), 9);
    EXPECT_EQ(e[0], QStringLiteral("290,20 Approximate Lunar image"));
    EXPECT_EQ(e[1], QStringLiteral("290,40 on 2/21/2008"));
    EXPECT_EQ(e[2], QStringLiteral("290,70 Phase: "));
    const QString nameX = e[3].section(QLatin1Char(','), 0, 0);
    EXPECT_GT(nameX.toInt(), 290);
    EXPECT_EQ(e[3], nameX + QStringLiteral(",70 Full Moon with"));
    EXPECT_EQ(e[4], nameX + QStringLiteral(",90 Total Lunar Eclipse"));
    EXPECT_EQ(e[5], nameX + QStringLiteral(",110 at 03:30 GMT"));
    EXPECT_EQ(e[6], QStringLiteral("290,150 Events:"));
    EXPECT_EQ(e[7], QStringLiteral("290,175 2/14/2008: First Quarter"));
    EXPECT_EQ(e[8].left(8), QStringLiteral("290,200 "));

    // Between events: no time; previous event with its eclipse.
    MoonPhaseInfo between = Between(4, 0.5);
    between.PrevEclipse = 1;
    const QStringList b = texts(between);
    ASSERT_EQ(b.size(), 7);
    EXPECT_TRUE(b[3].endsWith(QStringLiteral(",70 Waxing Crescent")));
    EXPECT_EQ(b[4], QStringLiteral("290,110 Events:"));
    EXPECT_EQ(b[5], QStringLiteral("290,135 3/7/2008: New Moon with Total Solar Eclipse"));
    EXPECT_EQ(b[6], QStringLiteral("290,160 3/15/2008: First Quarter"));

    // A principal phase without eclipse names its time on the phase line.
    EXPECT_TRUE(texts(Principal(0))[3].endsWith(QStringLiteral(",70 New Moon at 03:30 GMT")));
}

} // namespace
