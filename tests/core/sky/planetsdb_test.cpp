// The generated ephemeris file, checked against the Swiss Ephemeris itself
// (the library the generator uses, called here directly) and against
// instants that are public record.

#include "core/sky/linearday.h"
#include "core/sky/signlist.h"
#include "support/tempenv.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <map>
#include <random>

namespace {

constexpr double Second = 1.0 / 86400;
constexpr double Minute = 1.0 / 1440;
constexpr int32 Flags = SEFLG_MOSEPH;

QString PlanetsPath()
{
    return buildResourcePath(QStringLiteral("Planets.zdb"));
}

double JdOf(TDateTime date)
{
    return linearday::FromDateTime(date) + moonphase::JulianDayOfDateZero;
}

double JdOfText(const QString &text)
{
    return JdOf(StoredTextToDateTime(text));
}

double Longitude(int sweBody, double jd)
{
    double xx[6] = {};
    char serr[AS_MAXCH] = {};
    EXPECT_GE(swe_calc_ut(jd, sweBody, Flags, xx, serr), 0) << serr;
    return xx[0];
}

int SignAt(int sweBody, double jd)
{
    return static_cast<int>(std::floor(Longitude(sweBody, jd) / 30.0)) % 12;
}

int QuarterAt(double jd)
{
    const double e = std::fmod(Longitude(SE_MOON, jd) - Longitude(SE_SUN, jd) + 720.0, 360.0);
    return static_cast<int>(std::floor(e / 90.0)) % 4;
}

class PlanetsDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(PlanetsPath()).isFile()) << "the build writes " << qPrintable(PlanetsPath());
        ASSERT_TRUE(db.open(PlanetsPath(), SqliteDatabase::Mode::ReadOnly));
    }

    TempEnv env;
    SqliteDatabase db;
};

TEST_F(PlanetsDbTest, RangeSizeAndSigns)
{
    EXPECT_LT(QFileInfo(PlanetsPath()).size(), 15 * 1024 * 1024);
    TSignList list(PlanetsPath());
    ASSERT_TRUE(list.hasEphemeris());
    EXPECT_EQ(list.StartDate(), EncodeDate(1800, 1, 1));
    EXPECT_EQ(list.EndDate(), EncodeDate(2200, 12, 31));
    // The built-in fallback carries the same names and entry days.
    const TSignList builtIn;
    for (int k = 0; k < TSignList::SignCount; ++k) {
        EXPECT_EQ(list.signName(k), builtIn.signName(k));
        EXPECT_EQ(list.entryDay(k), builtIn.entryDay(k)) << k;
        EXPECT_EQ(list.entryMonth(k), builtIn.entryMonth(k)) << k;
    }
    // Every table reaches beyond both ends of the range.
    for (const char *table : {"SUN", "PLANETS", "MOON_PHASES"}) {
        SqliteStatement q = db.prepare(QStringLiteral("SELECT MIN(Date), MAX(Date) FROM %1").arg(QLatin1String(table)));
        ASSERT_EQ(q.step(), SqliteStatement::Step::Row);
        EXPECT_LT(q.columnText(0), QStringLiteral("1800-01-01")) << table;
        EXPECT_GT(q.columnText(1), QStringLiteral("2201-01-01")) << table;
    }
}

// Each row's instant lies within a second of the change it records: a second
// later the new sign (or phase) holds, a second earlier it does not.
TEST_F(PlanetsDbTest, InstantsAgreeWithTheEphemeris)
{
    SqliteStatement sun = db.prepare(QStringLiteral("SELECT Date, Sign_ID FROM SUN"));
    int rows = 0;
    while (sun.step() == SqliteStatement::Step::Row) {
        const double jd = JdOfText(sun.columnText(0));
        const int sign = sun.columnInt(1) - 1;
        ASSERT_EQ(SignAt(SE_SUN, jd + Second), sign) << qPrintable(sun.columnText(0));
        ASSERT_EQ(SignAt(SE_SUN, jd - Second), (sign + 11) % 12) << qPrintable(sun.columnText(0));
        ++rows;
    }
    EXPECT_EQ(rows, 4814);

    SqliteStatement phases = db.prepare(QStringLiteral("SELECT Date, Phase FROM MOON_PHASES"));
    while (phases.step() == SqliteStatement::Step::Row) {
        const double jd = JdOfText(phases.columnText(0));
        const int phase = phases.columnInt(1);
        ASSERT_EQ(QuarterAt(jd + Second), phase) << qPrintable(phases.columnText(0));
        ASSERT_EQ(QuarterAt(jd - Second), (phase + 3) % 4) << qPrintable(phases.columnText(0));
    }

    // PLANETS: a sample of rows, all nine bodies.
    SqliteStatement planets = db.prepare(QStringLiteral("SELECT * FROM PLANETS"));
    for (int row = 0; planets.step() == SqliteStatement::Step::Row; ++row) {
        if (row % 29 != 0)
            continue;
        const double jd = JdOfText(planets.columnText(0));
        bool changed = false;
        for (int b = 0; b < 9; ++b) {
            const int sign = planets.columnInt(b + 1) - 1;
            ASSERT_EQ(SignAt(SE_MOON + b, jd + Second), sign) << qPrintable(planets.columnText(0)) << " body " << b;
            changed = changed || SignAt(SE_MOON + b, jd - Second) != sign;
        }
        EXPECT_TRUE(changed) << qPrintable(planets.columnText(0));
    }
}

// Every eclipse the ephemeris finds between 1900 and 2100 sits on its new or
// full moon with its kind, and no other row names one.
TEST_F(PlanetsDbTest, EclipsesOf1900To2100)
{
    const double start = JdOf(EncodeDate(1900, 1, 1)), end = JdOf(EncodeDate(2101, 1, 1));
    std::map<int, int> expected; // kind -> count, from the ephemeris
    SqliteStatement near = db.prepare(QStringLiteral(
        "SELECT Date, Phase, Eclipse FROM MOON_PHASES WHERE Date > ?1 AND Date < ?2 AND Phase = ?3"));
    auto check = [&](double jdMax, int kind) {
        ++expected[kind];
        const TDateTime max = linearday::ToDateTime(jdMax - moonphase::JulianDayOfDateZero);
        near.reset();
        near.bind(1, DateTimeToStoredText(max - 1)).bind(2, DateTimeToStoredText(max + 1));
        near.bind(3, kind >= TotalLunarEclipse ? 2 : 0);
        ASSERT_EQ(near.step(), SqliteStatement::Step::Row) << qPrintable(DateTimeToStoredText(max));
        EXPECT_EQ(near.columnInt(2), kind) << qPrintable(DateTimeToStoredText(max));
        EXPECT_LT(std::fabs(JdOfText(near.columnText(0)) - jdMax), 0.25);
    };
    double tret[10] = {};
    char serr[AS_MAXCH] = {};
    for (double t = start;; t = tret[0] + 20) {
        const int32 r = swe_sol_eclipse_when_glob(t, Flags, 0, tret, 0, serr);
        ASSERT_GE(r, 0) << serr;
        if (tret[0] >= end)
            break;
        check(tret[0], (r & SE_ECL_ANNULAR_TOTAL) ? HybridSolarEclipse
                       : (r & SE_ECL_TOTAL)      ? TotalSolarEclipse
                       : (r & SE_ECL_ANNULAR)    ? AnnularSolarEclipse
                                                 : PartialSolarEclipse);
    }
    for (double t = start;; t = tret[0] + 20) {
        const int32 r = swe_lun_eclipse_when(t, Flags, 0, tret, 0, serr);
        ASSERT_GE(r, 0) << serr;
        if (tret[0] >= end)
            break;
        check(tret[0], (r & SE_ECL_TOTAL)     ? TotalLunarEclipse
                       : (r & SE_ECL_PARTIAL) ? PartialLunarEclipse
                                              : PenumbralLunarEclipse);
    }

    SqliteStatement counts = db.prepare(QStringLiteral(
        "SELECT Eclipse, COUNT(*) FROM MOON_PHASES WHERE Date >= ?1 AND Date < ?2 AND Eclipse <> 0 "
        "GROUP BY Eclipse"));
    counts.bind(1, QStringLiteral("1900-01-01")).bind(2, QStringLiteral("2101-01-01"));
    std::map<int, int> stored;
    while (counts.step() == SqliteStatement::Step::Row)
        stored[counts.columnInt(0)] = counts.columnInt(1);
    EXPECT_EQ(stored, expected);
}

// The 21st century (2001-2100) by the NASA eclipse catalogues (F. Espenak and
// J. Meeus, Five Millennium Canon of Solar / Lunar Eclipses): 224 solar
// eclipses, 68 total, 72 annular, 7 hybrid, 77 partial; 228 lunar eclipses,
// 85 total, 57 partial, 86 penumbral.
TEST_F(PlanetsDbTest, TwentyFirstCenturyEclipseCounts)
{
    SqliteStatement counts = db.prepare(QStringLiteral(
        "SELECT Eclipse, COUNT(*) FROM MOON_PHASES WHERE Date >= '2001-01-01' AND Date < '2101-01-01' "
        "AND Eclipse <> 0 GROUP BY Eclipse"));
    std::map<int, int> stored;
    while (counts.step() == SqliteStatement::Step::Row)
        stored[counts.columnInt(0)] = counts.columnInt(1);
    const std::map<int, int> published{{1, 68}, {2, 72}, {3, 7}, {4, 77}, {5, 85}, {6, 57}, {7, 86}};
    EXPECT_EQ(stored, published);
}

// Instants that are public record, to the minute (UT):
// - equinoxes and solstices: U.S. Naval Observatory, "Earth's Seasons";
// - moon phases: U.S. Naval Observatory, "Phases of the Moon";
// - eclipse kinds: NASA eclipse web site (F. Espenak).
TEST_F(PlanetsDbTest, PublishedInstants)
{
    struct SunCase
    {
        const char *instant;
        int signId;
    };
    const SunCase sunCases[] = {
        {"2000-03-20 07:35", 1},  {"2000-06-21 01:48", 4}, {"2000-09-22 17:27", 7},
        {"2000-12-21 13:37", 10}, {"2020-03-20 03:50", 1}, {"2020-06-20 21:44", 4},
        {"2020-09-22 13:31", 7},  {"2020-12-21 10:02", 10},
    };
    SqliteStatement sun = db.prepare(QStringLiteral("SELECT Date FROM SUN WHERE Date > ?1 AND Date < ?2 AND Sign_ID = ?3"));
    for (const SunCase &c : sunCases) {
        const TDateTime published = StoredTextToDateTime(QString::fromLatin1(c.instant));
        sun.reset();
        sun.bind(1, DateToStoredDayText(published - 1)).bind(2, DateToStoredDayText(published + 2)).bind(3, c.signId);
        ASSERT_EQ(sun.step(), SqliteStatement::Step::Row) << c.instant;
        EXPECT_NEAR(StoredTextToDateTime(sun.columnText(0)), published, Minute) << c.instant;
    }

    struct PhaseCase
    {
        const char *instant;
        int phase;
        int eclipse;
    };
    const PhaseCase phaseCases[] = {
        {"2000-01-21 04:40", FullMoon, TotalLunarEclipse},
        {"2008-08-01 10:13", NewMoon, TotalSolarEclipse},
        {"2008-08-08 20:20", FirstQuarter, NoEclipse},
        {"2008-08-16 21:16", FullMoon, PartialLunarEclipse},
        {"2008-08-23 23:50", LastQuarter, NoEclipse},
        {"2017-08-21 18:30", NewMoon, TotalSolarEclipse},
        {"2020-01-10 19:21", FullMoon, PenumbralLunarEclipse},
        {"2022-10-25 10:49", NewMoon, PartialSolarEclipse},
        {"2022-11-08 11:02", FullMoon, TotalLunarEclipse},
        {"2023-04-20 04:13", NewMoon, HybridSolarEclipse},
        {"2023-10-14 17:55", NewMoon, AnnularSolarEclipse},
        {"2024-04-08 18:21", NewMoon, TotalSolarEclipse},
    };
    TSignList list(PlanetsPath());
    for (const PhaseCase &c : phaseCases) {
        SCOPED_TRACE(c.instant);
        const TDateTime published = StoredTextToDateTime(QString::fromLatin1(c.instant));
        MoonPhaseInfo m;
        ASSERT_TRUE(list.LookupMoonPhases(DateOf(published), m));
        EXPECT_EQ(m.CurPhase, c.phase);
        EXPECT_NEAR(m.CurDate, published, Minute);
        EXPECT_EQ(m.CurEclipse, c.eclipse);
    }
}

// UpdateSky against the ephemeris at random instants over the whole range.
TEST_F(PlanetsDbTest, SkyOfRandomDatesAgreesWithTheEphemeris)
{
    TSignList list(PlanetsPath());
    std::mt19937 random(20080801);
    std::uniform_real_distribution<double> days(linearday::FromDateTime(EncodeDate(1800, 1, 1)),
                                                linearday::FromDateTime(EncodeDate(2200, 12, 31)));
    for (int n = 0; n < 300; ++n) {
        // Whole seconds, away from any change by more than a second.
        const double linear = std::round(days(random) * 86400) / 86400;
        const TDateTime date = linearday::ToDateTime(linear);
        const double jd = linear + moonphase::JulianDayOfDateZero;
        bool nearChange = false;
        for (int b = SE_SUN; b <= SE_PLUTO; ++b)
            nearChange = nearChange || SignAt(b, jd - 2 * Second) != SignAt(b, jd + 2 * Second);
        if (nearChange)
            continue;
        list.UpdateSky(date);
        SCOPED_TRACE(qPrintable(DateTimeToStoredText(date)));
        ASSERT_TRUE(list.inRange());
        for (int b = TSignList::Sun; b <= TSignList::Pluto; ++b)
            EXPECT_EQ(list.signOfBody(b), SignAt(SE_SUN + b, jd)) << "body " << b;
        // The degrees of its sign still ahead of the Sun, from the ephemeris;
        // the list interpolates linearly in time between two entries, which
        // the Sun's changing speed puts up to about 0.06 degrees off.
        const double ahead = 30.0 - std::fmod(Longitude(SE_SUN, jd), 30.0);
        EXPECT_NEAR(list.sunDegreesAhead(), ahead, 0.1);
    }
}

// Every day of a few years from the table: the phase of a day between events
// is the span after the previous one, and the events bracket the day.
TEST_F(PlanetsDbTest, LookupOverWholeYears)
{
    TSignList list(PlanetsPath());
    for (int year : {1850, 2008, 2199}) {
        for (TDateTime x = EncodeDate(year, 1, 1); x < EncodeDate(year + 1, 1, 1); x += 1) {
            MoonPhaseInfo m;
            ASSERT_TRUE(list.LookupMoonPhases(x, m)) << qPrintable(DateTimeToStoredText(x));
            EXPECT_LT(linearday::FromDateTime(m.PrevDate), linearday::FromDateTime(x));
            EXPECT_GE(linearday::FromDateTime(m.NextDate), linearday::FromDateTime(m.CurDate));
            EXPECT_EQ(m.NextPhase, (m.PrevPhase + (m.CurPhase < 4 ? 2 : 1)) % 4);
            if (m.CurPhase >= 4) {
                EXPECT_EQ(m.CurPhase, m.PrevPhase + 4);
            }
        }
    }
    // The day of the partial lunar eclipse of 16 August 2008.
    const MoonPhaseInfo m = list.GetMoonPhaseInfo(EncodeDate(2008, 8, 16));
    EXPECT_EQ(MoonPhaseName(m.CurPhase), QStringLiteral("Full Moon"));
    EXPECT_EQ(EclipseName(m.CurEclipse), QStringLiteral("Partial Lunar Eclipse"));
    EXPECT_EQ(EclipseName(m.PrevEclipse), QString());
    EXPECT_EQ(m.PrevPhase, FirstQuarter);
}

} // namespace
