// The sign list over small hand-made ephemeris files: where the Sun, the Moon
// and the planets are placed for a date, the chart layout, and what happens
// without a usable file.

#include "core/sky/signlist.h"
#include "planetsfixture.h"
#include "support/tempenv.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TDateTime At(const char *text)
{
    return StoredTextToDateTime(QString::fromLatin1(text));
}

const TSign &BodyOf(const TSignList &list, int body)
{
    return *list.body(body);
}

class SignListTest : public ::testing::Test
{
protected:
    TempEnv env;
    QString path = env.filePath(QStringLiteral("Planets.zdb"));
};

TEST_F(SignListTest, ReadsNamesEntryDaysAndRange)
{
    {
        PlanetsFixture f(path);
        f.setRange(QStringLiteral("2008-01-01 00:00:00.000"), QStringLiteral("2008-12-31 00:00:00.000"));
    }
    TSignList list(path);
    EXPECT_TRUE(list.hasEphemeris());
    EXPECT_EQ(list.StartDate(), EncodeDate(2008, 1, 1));
    EXPECT_EQ(list.EndDate(), EncodeDate(2008, 12, 31));
    EXPECT_EQ(list.count(), 22);
    EXPECT_EQ(list.item(0)->name, QStringLiteral("Aries"));
    EXPECT_EQ(list.signName(11), QStringLiteral("Pisces"));
    EXPECT_EQ(list.entryDay(9), 21);
    EXPECT_EQ(list.entryMonth(9), 12);
    EXPECT_EQ(list.item(12)->name, QStringLiteral("Sun"));
    EXPECT_EQ(list.item(21)->name, QStringLiteral("Pluto"));
    EXPECT_EQ(list.item(21)->kind, TSign::BodyKind);
    EXPECT_EQ(list.item(21)->index, 9);
    EXPECT_EQ(list.item(-1), nullptr);
    EXPECT_EQ(list.item(22), nullptr);
    EXPECT_TRUE(list.signName(12).isEmpty());
}

// An entry at 14:00 does not yet count at 00:00 of its day: the Sun is still
// in the previous sign, with almost none of it left.
TEST_F(SignListTest, SunEntryLaterThatDayDoesNotCount)
{
    {
        PlanetsFixture f(path);
        f.setRange(QStringLiteral("2008-01-01 00:00:00.000"), QStringLiteral("2008-12-31 00:00:00.000"));
        f.addSun(QStringLiteral("2008-06-21 00:00:00.000"), 4);
        f.addSun(QStringLiteral("2008-07-22 14:00:00.000"), 5);
        f.addSun(QStringLiteral("2008-08-22 21:00:00.000"), 6);
    }
    TSignList list(path);
    list.UpdateSky(EncodeDate(2008, 7, 22));
    EXPECT_TRUE(list.inRange());
    EXPECT_EQ(list.currentSign(), 3);
    const double expected = 30.0 * (14.0 / 24) / (At("2008-07-22 14:00:00.000") - At("2008-06-21 00:00:00.000"));
    EXPECT_NEAR(list.sunDegreesAhead(), expected, 1e-9);
    EXPECT_LT(list.sunDegreesAhead(), 1.0);
    EXPECT_EQ(BodyOf(list, TSignList::Sun).caption, QStringLiteral("Sun in Cancer"));

    list.UpdateSky(At("2008-07-22 14:00:00.000"));
    EXPECT_EQ(list.currentSign(), 4);
    EXPECT_DOUBLE_EQ(list.sunDegreesAhead(), 30.0);
    EXPECT_NEAR(list.rotation(), M_PI + M_PI * 30 / 180, 1e-12);

    // After the last entry the range's end closes the sign.
    list.UpdateSky(EncodeDate(2008, 12, 31));
    EXPECT_EQ(list.currentSign(), 5);
    EXPECT_DOUBLE_EQ(list.sunDegreesAhead(), 0.0);
}

// Outside the covered range the Sun's sign comes from the usual entry days
// and no other body is placed.
TEST_F(SignListTest, OutOfRangeSunFromEntryDays)
{
    {
        PlanetsFixture f(path);
        f.setRange(QStringLiteral("2008-01-01 00:00:00.000"), QStringLiteral("2008-12-31 00:00:00.000"));
        f.addSun(QStringLiteral("2007-12-22 06:08:00.000"), 10);
        f.addPlanets(QStringLiteral("2007-12-20 00:00:00.000"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    }
    TSignList list(path);
    struct Case
    {
        TDateTime date;
        int sign;
        double degreesAhead;
    };
    const Case cases[] = {
        // 5 January lies in the sign entered on 21 December of the year before.
        {EncodeDate(2300, 1, 5), 9, 30.0 - 15.0 * 30 / 30},
        {EncodeDate(2300, 12, 25), 9, 30.0 - 4.0 * 30 / 30},
        {EncodeDate(1700, 3, 15), 11, 30.0 - 25.0 * 30 / 30}, // Pisces from 18 February to 20 March
        {EncodeDate(1700, 3, 20), 0, 30.0},
        {EncodeDate(1700, 4, 1), 0, 30.0 - 12.0 * 30 / 31},
        {EncodeDate(2009, 2, 18), 11, 30.0},
        {EncodeDate(2009, 1, 19) + 0.5, 9, 30.0 - 29.5 * 30 / 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(DateTimeToStoredText(c.date)));
        list.UpdateSky(c.date);
        EXPECT_FALSE(list.inRange());
        EXPECT_EQ(list.currentSign(), c.sign);
        EXPECT_NEAR(list.sunDegreesAhead(), c.degreesAhead, 1e-9);
        EXPECT_EQ(list.signOfBody(TSignList::Sun), c.sign);
        for (int b = TSignList::Moon; b <= TSignList::Pluto; ++b) {
            EXPECT_EQ(list.signOfBody(b), -1);
            EXPECT_EQ(BodyOf(list, b).placeCode, TSign::NotShown);
        }
    }
}

// A PLANETS row at 00:00 of the selected day applies to that day; a row later
// that day does not. Rows are looked for in the ten days before the date.
TEST_F(SignListTest, PlanetsRowOfTheDay)
{
    {
        PlanetsFixture f(path);
        f.setRange(QStringLiteral("2008-01-01 00:00:00.000"), QStringLiteral("2008-12-31 00:00:00.000"));
        f.addSun(QStringLiteral("2008-04-19 15:51:00.000"), 2);
        f.addPlanets(QStringLiteral("2008-05-01 00:00:00.000"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
        f.addPlanets(QStringLiteral("2008-05-02 00:00:00.000"), {5, 2, 3, 4, 5, 6, 7, 8, 9});
        f.addPlanets(QStringLiteral("2008-05-02 09:30:00.000"), {6, 2, 3, 4, 5, 6, 7, 8, 9});
    }
    TSignList list(path);
    struct Case
    {
        TDateTime date;
        int moonSign; // -1: bodies not placed
    };
    const Case cases[] = {
        {EncodeDate(2008, 4, 30), -1},          // no row yet
        {EncodeDate(2008, 5, 1), 0},
        {EncodeDate(2008, 5, 2), 4},            // the row at 00:00 applies
        {EncodeDate(2008, 5, 2) + 0.39, 4},     // 09:21: the 09:30 row does not yet
        {At("2008-05-02 09:30:00.000"), 5},
        {At("2008-05-12 23:59:00.000"), 5},     // the window starts on 2 May
        {EncodeDate(2008, 5, 13), -1},          // ... and here on 3 May: nothing left
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(DateTimeToStoredText(c.date)));
        list.UpdateSky(c.date);
        EXPECT_EQ(list.signOfBody(TSignList::Moon), c.moonSign);
        EXPECT_EQ(list.signOfBody(TSignList::Pluto), c.moonSign < 0 ? -1 : 8);
        EXPECT_EQ(list.signOfBody(TSignList::Sun), 1); // the Sun is always placed
    }

    list.UpdateSky(EncodeDate(2008, 5, 2));
    const TSign &mars = BodyOf(list, TSignList::Mars);
    EXPECT_EQ(mars.caption, QStringLiteral("Mars in Cancer"));
    ASSERT_EQ(mars.links.size(), 1);
    EXPECT_EQ(mars.links.first(), list.sign(3));
    // Taurus holds the Sun first, then Mercury; Leo the Moon and Jupiter.
    const TSign &taurus = *list.sign(1);
    ASSERT_EQ(taurus.links.size(), 2);
    EXPECT_EQ(taurus.links[0]->index, TSignList::Sun);
    EXPECT_EQ(taurus.links[1]->index, TSignList::Mercury);
    ASSERT_EQ(list.sign(4)->links.size(), 2);
    EXPECT_EQ(list.sign(4)->links[0]->index, TSignList::Moon);
    EXPECT_EQ(list.sign(4)->links[1]->index, TSignList::Jupiter);
    // Every body takes its sign's direction.
    EXPECT_DOUBLE_EQ(mars.angle, list.sign(3)->angle);
}

// Place codes of the bodies sharing a sign that is not the Sun's.
TEST_F(SignListTest, PlaceCodesOfCrowdedSigns)
{
    struct Case
    {
        std::array<int, 9> signIds;       // Moon to Pluto
        std::vector<int> crowdedCodes;    // codes of the bodies in Leo (5), in body order
    };
    const Case cases[] = {
        {{5, 1, 2, 3, 4, 6, 7, 8, 9}, {1}},
        {{5, 5, 5, 5, 1, 2, 3, 4, 6}, {2, 3, 4, 7}},
        {{5, 5, 5, 5, 5, 1, 2, 3, 4}, {2, 3, 5, 6, 7}},
        {{5, 5, 5, 5, 5, 5, 1, 2, 3}, {2, 3, 5, 6, 7, 8}},
        {{5, 5, 5, 5, 5, 5, 5, 1, 2}, {2, 3, 5, 6, 7, 8, TSign::NotShown}},
    };
    for (const Case &c : cases) {
        {
            QFile::remove(path);
            PlanetsFixture f(path);
            f.setRange(QStringLiteral("2008-01-01 00:00:00.000"), QStringLiteral("2008-12-31 00:00:00.000"));
            f.addSun(QStringLiteral("2008-12-21 12:04:00.000"), 10);
            f.addPlanets(QStringLiteral("2008-12-22 00:00:00.000"), c.signIds);
        }
        TSignList list(path);
        list.UpdateSky(EncodeDate(2008, 12, 25));
        const TSign &leo = *list.sign(4);
        ASSERT_EQ(static_cast<std::size_t>(leo.links.size()), c.crowdedCodes.size());
        for (int j = 0; j < leo.links.size(); ++j)
            EXPECT_EQ(leo.links[j]->placeCode, c.crowdedCodes[j]) << "body " << j;
    }
}

// The Sun's code depends on how much of its sign lies ahead of it, and a
// body sharing its sign takes the other side.
TEST_F(SignListTest, PlaceCodesBesideTheSun)
{
    {
        PlanetsFixture f(path);
        f.setRange(QStringLiteral("2008-01-01 00:00:00.000"), QStringLiteral("2008-12-31 00:00:00.000"));
        f.addSun(QStringLiteral("2007-12-21 00:00:00.000"), 10);
        f.addSun(QStringLiteral("2008-01-20 00:00:00.000"), 11);
        f.addSun(QStringLiteral("2008-02-19 00:00:00.000"), 12);
        f.addPlanets(QStringLiteral("2008-01-01 00:00:00.000"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
        f.addPlanets(QStringLiteral("2008-01-15 00:00:00.000"), {11, 2, 3, 4, 5, 6, 7, 8, 9});
        f.addPlanets(QStringLiteral("2008-02-05 00:00:00.000"), {11, 2, 3, 4, 5, 6, 7, 8, 9});
    }
    TSignList list(path);
    struct Case
    {
        TDateTime date;
        int sunCode;
        int moonCode;
    };
    const Case cases[] = {
        {EncodeDate(2008, 1, 5), 1, 1},      // Sun alone with 15 of 30 degrees ahead; Moon alone
        {EncodeDate(2008, 1, 21), 2, 3},     // 29 degrees ahead: Sun -7 degrees, Moon +7
        {EncodeDate(2008, 2, 10), 3, 2},     // 9 degrees ahead
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(DateTimeToStoredText(c.date)));
        list.UpdateSky(c.date);
        EXPECT_EQ(BodyOf(list, TSignList::Sun).placeCode, c.sunCode);
        EXPECT_EQ(BodyOf(list, TSignList::Moon).placeCode, c.moonCode);
    }
    // The chart is centred at half its height; sign symbols sit on radius 122.
    list.UpdateSky(EncodeDate(2008, 2, 10));
    const TSign &aries = *list.sign(0);
    const double a = aries.angle;
    EXPECT_EQ(aries.x, 137 + static_cast<int>(std::floor(std::sin(a) * 122)));
    EXPECT_EQ(aries.y, 137 + static_cast<int>(std::floor(122 * std::cos(a))));
    EXPECT_NEAR(list.sign(10)->angle, -15 * M_PI / 180 + list.rotation(), 1e-12);
}

// The moon phase table is read in a window of whole days round the date:
// for 1 March 2008 from the first moment of 16 February up to the end of
// 14 March. Where the window gives no answer the phases are computed.
TEST_F(SignListTest, MoonPhaseLookupWindow)
{
    struct Row
    {
        const char *date;
        int phase, eclipse;
    };
    struct Case
    {
        const char *what;
        std::vector<Row> rows;
        bool found;
        int curPhase, curEclipse;
        const char *prevDate, *nextDate;
    };
    const Case cases[] = {
        {"first moment of the first day", {{"2008-02-16 00:00:00.000", 0, 0}, {"2008-03-05 12:00:00.000", 1, 0}},
         true, WaxingCrescent, 0, "2008-02-16 00:00:00.000", "2008-03-05 12:00:00.000"},
        {"day before the window", {{"2008-02-15 23:59:59.999", 0, 0}, {"2008-03-05 12:00:00.000", 1, 0}},
         false, 0, 0, nullptr, nullptr},
        {"end of the last day", {{"2008-02-20 00:00:00.000", 2, 0}, {"2008-03-14 23:59:59.999", 3, 0}},
         true, WaningGibbous, 0, "2008-02-20 00:00:00.000", "2008-03-14 23:59:59.999"},
        {"day after the window", {{"2008-02-20 00:00:00.000", 2, 0}, {"2008-03-15 00:00:00.000", 3, 0}},
         false, 0, 0, nullptr, nullptr},
        {"the date's event is the window's last", {{"2008-02-25 02:00:00.000", 3, 0}, {"2008-03-01 06:00:00.000", 0, 4}},
         false, 0, 0, nullptr, nullptr},
        {"date before the table", {{"2008-03-05 12:00:00.000", 1, 0}, {"2008-03-12 12:00:00.000", 2, 0}},
         false, 0, 0, nullptr, nullptr},
        {"event at 00:00 of the date", {{"2008-02-25 02:00:00.000", 3, 0}, {"2008-03-01 00:00:00.000", 0, 4}, {"2008-03-08 10:00:00.000", 1, 0}},
         true, NewMoon, PartialSolarEclipse, "2008-02-25 02:00:00.000", "2008-03-08 10:00:00.000"},
        {"between a first quarter and an eclipsed full moon", {{"2008-02-26 00:00:00.000", 1, 0}, {"2008-03-04 03:30:00.000", 2, 5}, {"2008-03-11 09:00:00.000", 3, 0}},
         true, WaxingGibbous, 0, "2008-02-26 00:00:00.000", "2008-03-04 03:30:00.000"},
    };
    const TDateTime x = EncodeDate(2008, 3, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile::remove(path);
            PlanetsFixture f(path);
            for (const Row &r : c.rows)
                f.addPhase(QString::fromLatin1(r.date), r.phase, r.eclipse);
        }
        TSignList list(path);
        MoonPhaseInfo m;
        ASSERT_EQ(list.LookupMoonPhases(x, m), c.found);
        if (!c.found) {
            MoonPhaseInfo computed;
            ComputeMoonPhases(x, computed);
            EXPECT_EQ(list.GetMoonPhaseInfo(x), computed);
            EXPECT_EQ(computed.CurEclipse, 0);
            continue;
        }
        EXPECT_EQ(list.GetMoonPhaseInfo(x), m);
        EXPECT_EQ(m.CurPhase, c.curPhase);
        EXPECT_EQ(m.CurEclipse, c.curEclipse);
        EXPECT_EQ(m.CurDate, x); // an event at 00:00 or the date itself
        EXPECT_EQ(m.PrevDate, At(c.prevDate));
        EXPECT_EQ(m.NextDate, At(c.nextDate));
    }

    // The last file: the day of its eclipsed full moon.
    TSignList list(path);
    MoonPhaseInfo m;
    ASSERT_TRUE(list.LookupMoonPhases(EncodeDate(2008, 3, 4), m));
    EXPECT_EQ(m.CurPhase, FullMoon);
    EXPECT_EQ(m.CurDate, At("2008-03-04 03:30:00.000"));
    EXPECT_EQ(m.CurEclipse, TotalLunarEclipse);
    EXPECT_EQ(m.PrevPhase, FirstQuarter);
    EXPECT_EQ(m.NextPhase, LastQuarter);
    // The day before, the eclipse is announced with the next event.
    ASSERT_TRUE(list.LookupMoonPhases(EncodeDate(2008, 3, 3), m));
    EXPECT_EQ(m.NextEclipse, TotalLunarEclipse);
    EXPECT_EQ(m.CurEclipse, NoEclipse);
}

// Without a usable file the list still works: built-in signs and entry days,
// an empty range, only the Sun placed, moon phases computed.
TEST_F(SignListTest, UnusableFileFallsBack)
{
    enum Kind { Missing, Empty, Garbage, ElevenSigns, NoPath };
    for (Kind kind : {Missing, Empty, Garbage, ElevenSigns, NoPath}) {
        SCOPED_TRACE(kind);
        QFile::remove(path);
        if (kind == Empty || kind == Garbage) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            if (kind == Garbage)
                f.write(QByteArray(5000, '\x5a'));
        } else if (kind == ElevenSigns) {
            PlanetsFixture f(path, 11);
            f.setRange(QStringLiteral("1800-01-01 00:00:00.000"), QStringLiteral("2200-12-31 00:00:00.000"));
            f.addSun(QStringLiteral("2008-03-20 05:48:00.000"), 1);
            f.addPlanets(QStringLiteral("2008-03-20 00:00:00.000"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
            f.addPhase(QStringLiteral("2008-03-07 17:14:00.000"), 0);
            f.addPhase(QStringLiteral("2008-03-21 18:40:00.000"), 2);
        }
        TSignList list(kind == NoPath ? QString() : path);
        EXPECT_FALSE(list.hasEphemeris());
        EXPECT_EQ(list.StartDate(), 0);
        EXPECT_EQ(list.EndDate(), 0);
        EXPECT_FALSE(list.isInRange(0));
        EXPECT_FALSE(list.isInRange(EncodeDate(2008, 4, 1)));
        EXPECT_EQ(list.signName(0), QStringLiteral("Aries"));
        EXPECT_EQ(list.signName(10), QStringLiteral("Aquarius"));
        EXPECT_EQ(list.entryDay(1), 20);
        EXPECT_EQ(list.entryMonth(1), 4);

        list.UpdateSky(EncodeDate(2008, 4, 1));
        EXPECT_FALSE(list.inRange());
        EXPECT_EQ(list.signOfBody(TSignList::Sun), 0);
        EXPECT_EQ(list.signOfBody(TSignList::Moon), -1);

        const TDateTime date = EncodeDate(2008, 3, 14);
        MoonPhaseInfo computed;
        ComputeMoonPhases(date, computed);
        MoonPhaseInfo looked;
        EXPECT_FALSE(list.LookupMoonPhases(date, looked));
        EXPECT_EQ(list.GetMoonPhaseInfo(date), computed);
    }
}

// A file whose SUN table misses the date still places the Sun, from the
// entry days.
TEST_F(SignListTest, SunBeforeTheFirstEntryRow)
{
    {
        PlanetsFixture f(path);
        f.setRange(QStringLiteral("2008-01-01 00:00:00.000"), QStringLiteral("2008-12-31 00:00:00.000"));
        f.addSun(QStringLiteral("2008-06-20 23:59:00.000"), 4);
    }
    TSignList list(path);
    list.UpdateSky(EncodeDate(2008, 5, 1));
    EXPECT_TRUE(list.inRange());
    EXPECT_EQ(list.currentSign(), 1);
}

} // namespace
