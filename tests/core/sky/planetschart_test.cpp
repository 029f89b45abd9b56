// The Planets picture over small hand-made ephemeris files: what is drawn for
// a date in and out of the covered range, the highlight under the mouse and
// the hint texts.

#include "core/sky/planetschart.h"
#include "core/sky/signlist.h"
#include "core/sky/skypalette.h"
#include "planetsfixture.h"
#include "support/dates.h"
#include "support/tempenv.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

constexpr QRgb White = 0xffffff;

QRgb Rgb(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xffffff;
}

// True when every pixel of `r` is white.
bool AllWhite(const QImage &image, const QRect &r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Rgb(image, x, y) != White)
                return false;
    return true;
}

bool AnyPixel(const QImage &image, const QRect &r, const std::function<bool(QRgb)> &test)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(Rgb(image, x, y)))
                return true;
    return false;
}

QRect LegendLine(int body, int width = TPlanetsChart::DefaultWidth)
{
    return QRect(TPlanetsChart::LegendLeft, TPlanetsChart::LegendTop + TPlanetsChart::LegendStep * body,
                 width - TPlanetsChart::LegendLeft, TPlanetsChart::LegendHeight);
}

// The Sun near the end of Capricorn on 19 January 2009; the Moon and Mars
// together in Pisces, two signs on, at the lower left of the wheel where the
// two sit diagonally close; the other bodies spread out.
class PlanetsChartTest : public ::testing::Test
{
protected:
    PlanetsChartTest()
    {
        PlanetsFixture f(path);
        f.setRange(QStringLiteral("2008-01-01 00:00:00.000"), QStringLiteral("2009-12-31 00:00:00.000"));
        f.addSun(QStringLiteral("2008-12-21 12:04:00.000"), 10);
        f.addSun(QStringLiteral("2009-01-19 23:40:00.000"), 11);
        f.addPlanets(QStringLiteral("2009-01-15 00:00:00.000"), {12, 11, 11, 12, 10, 11, 12, 11, 9});
    }

    TempEnv env;
    QString path = env.filePath(QStringLiteral("Planets.zdb"));
};

TEST_F(PlanetsChartTest, HintNamesUseLatinForFiveBodies)
{
    TSignList list;
    const struct
    {
        int position;
        const char *hint;
    } cases[] = {
        {0, "Aries"},       {11, "Pisces"},    {12, "Sol"},     {13, "Luna"},     {14, "Mercurius"},
        {15, "Venus"},      {16, "Mars"},      {17, "Jupiter"}, {18, "Saturnus"}, {19, "Uranus"},
        {20, "Neptunus"},   {21, "Pluto"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TPlanetsChart::HintName(*list.item(c.position)), QLatin1String(c.hint)) << c.position;
}

TEST_F(PlanetsChartTest, HoverHighlightsAndNamesWhatIsUnderTheMouse)
{
    TSignList list(path);
    list.UpdateSky(D(2009, 1, 19));
    TPlanetsChart chart(list, TFormatSettings::us());
    chart.Draw();
    const QImage fresh = chart.image();
    const TSign &sun = *list.body(TSignList::Sun);
    const TSign &moon = *list.body(TSignList::Moon);
    const TSign &mars = *list.body(TSignList::Mars);
    ASSERT_EQ(list.signOfBody(TSignList::Moon), 11);
    ASSERT_EQ(list.signOfBody(TSignList::Mars), 11);

    // The Sun's picture.
    EXPECT_TRUE(chart.HighlightAt(QPoint(sun.x + 3, sun.y - 4)));
    EXPECT_EQ(chart.HintText(), QStringLiteral("Sol"));
    EXPECT_TRUE(sun.highlighted);
    // Its legend line turns gray with a red caption.
    const QRect sunLine = sun.legendRect;
    EXPECT_EQ(Rgb(chart.image(), sunLine.left() + 24, sunLine.top() + 1),
              skypalette::HighlightGray().rgb() & 0xffffff);
    EXPECT_TRUE(AnyPixel(chart.image(), sunLine.adjusted(30, 0, -20, 0),
                         [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 120; }));
    // Moving within the same picture changes nothing.
    EXPECT_FALSE(chart.HighlightAt(QPoint(sun.x, sun.y)));

    // The Moon's legend line, strictly inside only.
    const QRect moonLine = moon.legendRect;
    EXPECT_TRUE(chart.HighlightAt(moonLine.center()));
    EXPECT_EQ(chart.HintText(), QStringLiteral("Luna"));
    EXPECT_EQ(Rgb(chart.image(), sunLine.left() + 24, sunLine.top() + 1), White);
    chart.HighlightAt(moonLine.topLeft());
    EXPECT_EQ(chart.HintText(), QString());

    // Between the Moon and Mars both are within reach.
    const QPoint between((moon.x + mars.x) / 2, (moon.y + mars.y) / 2);
    ASSERT_LT(std::abs(moon.x - mars.x), 20);
    ASSERT_LT(std::abs(moon.y - mars.y), 20);
    chart.HighlightAt(between);
    EXPECT_EQ(chart.HintText(), QStringLiteral("Luna & Mars"));

    // Leaving the picture tests the point (0, 0): nothing.
    EXPECT_TRUE(chart.HighlightAt(QPoint(0, 0)));
    EXPECT_EQ(chart.HintText(), QString());
    // Every picture and legend line is back as first drawn.
    EXPECT_EQ(chart.image(), fresh);
}

// A highlighted sign colours its whole ring cell, and the cell turns white
// again when the mouse leaves; the wheel's lines stay.
TEST_F(PlanetsChartTest, SignCellTakesTheHighlight)
{
    TSignList list(path);
    list.UpdateSky(D(2009, 1, 19));
    TPlanetsChart chart(list, TFormatSettings::us());
    chart.Draw();
    const QImage fresh = chart.image();
    const TSign &leo = *list.sign(4);
    // A point of the cell away from the picture: outwards along the radius.
    const int cx = list.chartHeight() / 2;
    const QPoint edge(cx + int((leo.x - cx) * 131.0 / 122), cx + int((leo.y - cx) * 131.0 / 122));
    const QRgb gray = skypalette::HighlightGray().rgb() & 0xffffff;
    ASSERT_EQ(Rgb(fresh, edge.x(), edge.y()), White);

    chart.HighlightAt(QPoint(leo.x, leo.y));
    EXPECT_EQ(chart.HintText(), QStringLiteral("Leo"));
    EXPECT_EQ(Rgb(chart.image(), edge.x(), edge.y()), gray);
    // The neighbouring cell keeps white.
    const TSign &virgo = *list.sign(5);
    const QPoint virgoEdge(cx + int((virgo.x - cx) * 131.0 / 122), cx + int((virgo.y - cx) * 131.0 / 122));
    EXPECT_EQ(Rgb(chart.image(), virgoEdge.x(), virgoEdge.y()), White);

    chart.HighlightAt(QPoint(0, 0));
    EXPECT_EQ(Rgb(chart.image(), edge.x(), edge.y()), White);
    // Back as it was drawn, the picture too: no trace of the highlighted glyph.
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
            ASSERT_EQ(Rgb(chart.image(), x, y), Rgb(fresh, x, y)) << x << "," << y;
}

// Inside the range every body has its legend line and no limit text shows;
// outside it only the Sun and its line are drawn, with the range below.
TEST_F(PlanetsChartTest, OutOfRangeShowsOnlyTheSunAndTheDateLimit)
{
    TSignList list(path);
    TPlanetsChart chart(list, TFormatSettings::us());
    const QRect limitArea(240, 240, 260, 34);
    auto grayText = [](QRgb c) {
        return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) < 200;
    };

    list.UpdateSky(D(2009, 1, 19));
    chart.Draw();
    for (int b = 0; b < TSignList::BodyCount; ++b)
        EXPECT_FALSE(AllWhite(chart.image(), LegendLine(b))) << b;
    // (Pluto's line ends at 254.)
    EXPECT_FALSE(AnyPixel(chart.image(), QRect(240, 255, 260, 19), grayText));

    list.UpdateSky(D(2011, 6, 1));
    chart.Draw();
    EXPECT_FALSE(AllWhite(chart.image(), LegendLine(TSignList::Sun)));
    // (The limit text runs through where Pluto's line would be.)
    for (int b = TSignList::Moon; b < TSignList::Pluto; ++b)
        EXPECT_TRUE(AllWhite(chart.image(), LegendLine(b))) << b;
    EXPECT_TRUE(AnyPixel(chart.image(), limitArea.adjusted(40, 0, 0, 0), grayText));
    // Hidden bodies cannot be pointed at through their old legend lines.
    chart.HighlightAt(LegendLine(TSignList::Moon).center());
    EXPECT_EQ(chart.HintText(), QString());
}

} // namespace

// On a screen of twice the pixel density the picture is drawn with twice the
// pixels, not a 1x picture scaled up (which would repeat every pixel in 2 x 2
// blocks), and the highlight finds its cell in the denser picture.
TEST_F(PlanetsChartTest, ADenseScreenGetsItsOwnPixels)
{
    TSignList list(path);
    list.UpdateSky(D(2009, 1, 19));
    TPlanetsChart chart(list, TFormatSettings::us());
    chart.setDevicePixelRatio(2);
    chart.Draw();
    const QImage fresh = chart.image();
    ASSERT_EQ(fresh.size(), QSize(2 * TPlanetsChart::DefaultWidth, 2 * list.chartHeight()));
    EXPECT_EQ(fresh.devicePixelRatio(), 2);
    int finer = 0;
    for (int y = 0; y + 1 < fresh.height(); y += 2)
        for (int x = 0; x + 1 < fresh.width(); x += 2) {
            const QRgb p = Rgb(fresh, x, y);
            if (Rgb(fresh, x + 1, y) != p || Rgb(fresh, x, y + 1) != p || Rgb(fresh, x + 1, y + 1) != p)
                ++finer;
        }
    EXPECT_GT(finer, 1000) << "the picture looks like a 1x one scaled up";

    const TSign &leo = *list.sign(4);
    const int cx = list.chartHeight() / 2;
    const QPoint edge(2 * (cx + int((leo.x - cx) * 131.0 / 122)), 2 * (cx + int((leo.y - cx) * 131.0 / 122)));
    const QRgb gray = skypalette::HighlightGray().rgb() & 0xffffff;
    ASSERT_EQ(Rgb(fresh, edge.x(), edge.y()), White);
    chart.HighlightAt(QPoint(leo.x, leo.y));
    EXPECT_EQ(chart.HintText(), QStringLiteral("Leo"));
    EXPECT_EQ(Rgb(chart.image(), edge.x(), edge.y()), gray);
    chart.HighlightAt(QPoint(0, 0));
    EXPECT_TRUE(chart.image() == fresh) << "the highlight leaves no trace";
}
