// The computed moon phases: the fallback for dates the ephemeris file does
// not cover. Reference instants are the Swiss Ephemeris values of the
// generated file and published phases (see planetsdb_test.cpp for sources).

#include "core/sky/linearday.h"
#include "core/sky/moonphase.h"

#include <gtest/gtest.h>

namespace {

constexpr double Minute = 1.0 / 1440;

TDateTime At(const char *text)
{
    return StoredTextToDateTime(QString::fromLatin1(text));
}

double Jd(TDateTime date)
{
    return linearday::FromDateTime(date) + moonphase::JulianDayOfDateZero;
}

TEST(MoonPhaseNames, AllKinds)
{
    const char *const phases[] = {"New Moon",       "First Quarter",  "Full Moon",
                                  "Last Quarter",   "Waxing Crescent", "Waxing Gibbous",
                                  "Waning Gibbous", "Waning Crescent"};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(MoonPhaseName(k), QString::fromLatin1(phases[k]));
    EXPECT_TRUE(MoonPhaseName(8).isEmpty());
    EXPECT_TRUE(MoonPhaseName(-1).isEmpty());

    const char *const eclipses[] = {"",
                                    "Total Solar Eclipse",
                                    "Annular Solar Eclipse",
                                    "Annular/Total Solar Eclipse",
                                    "Partial Solar Eclipse",
                                    "Total Lunar Eclipse",
                                    "Partial Lunar Eclipse",
                                    "Penumbral Lunar Eclipse"};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(EclipseName(k), QString::fromLatin1(eclipses[k]));
    EXPECT_TRUE(EclipseName(8).isEmpty());
}

// Meeus' lunation number counts from January 1900 in steps of 1/12 year.
TEST(MeanPhase, LunationFromYearAndMonth)
{
    double k = 0;
    const double mean = MeanPhase(Jd(EncodeDate(2008, 8, 5)), 0, k);
    EXPECT_EQ(k, std::floor((2008 + 7 * 0.08333333333333333 - 1900) * 12.3685));
    double k2 = 0;
    EXPECT_NEAR(MeanPhase(Jd(EncodeDate(2008, 8, 5)), 0.5, k2) - mean, 0.5 * moonphase::SynodicMonth, 1e-3);
    EXPECT_EQ(k2, k + 0.5);
    // The mean new moon lies within a day of the true one (1 August 2008 10:13 UT).
    EXPECT_NEAR(mean, Jd(At("2008-08-01 10:12:31")), 1.0);
}

// True phases against published instants (USNO, phases of the Moon, UT):
// Meeus' formulas give Ephemeris Time, within a few minutes of these.
TEST(TruePhase, PublishedPhases)
{
    struct Case
    {
        const char *published;
        double fraction;
    };
    const Case cases[] = {
        {"2000-01-06 18:14", 0.0},  // new moon
        {"2000-01-14 13:34", 0.25}, // first quarter
        {"2000-01-21 04:40", 0.5},  // full moon (total lunar eclipse)
        {"2000-01-28 07:57", 0.75}, // last quarter
        {"2008-08-16 21:16", 0.5},
        {"2024-04-08 18:21", 0.0},
        {"1850-06-10 07:19:58", 0.0}, // this one from the generated file (Swiss Ephemeris)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.published);
        const double jd = Jd(At(c.published));
        const double k = std::round((jd - 2415020.75933) / moonphase::SynodicMonth - c.fraction);
        EXPECT_NEAR(TruePhase(k, c.fraction), jd, 4 * Minute);
    }
    // Any other fraction gives the mean time.
    EXPECT_NEAR(TruePhase(1300, 0.1) - TruePhase(1300, 0.0), 0.1 * moonphase::SynodicMonth, 1.0);
}

TEST(PhaseHunt, EventsOfTheLunation)
{
    // 5 August 2008: the lunation began with the new moon of 1 August.
    const std::array<double, 7> e = PhaseHunt(Jd(EncodeDate(2008, 8, 5)));
    EXPECT_NEAR(e[0], Jd(At("2008-08-01 10:13")), 4 * Minute);
    EXPECT_NEAR(e[1], Jd(At("2008-08-08 20:20")), 4 * Minute);
    EXPECT_NEAR(e[2], Jd(At("2008-08-16 21:16")), 4 * Minute);
    EXPECT_NEAR(e[3], Jd(At("2008-08-23 23:50")), 4 * Minute);
    EXPECT_NEAR(e[4], Jd(At("2008-08-30 19:58")), 4 * Minute);
    for (int i = 1; i < 7; ++i)
        EXPECT_LT(e[i - 1], e[i]);
}

// The Moon's age is its elongation in units of the mean lunation: about 0
// at new moon, 7.38 at first quarter, 14.77 at full moon.
TEST(MoonAge, AtPrincipalPhases)
{
    EXPECT_NEAR(std::fmod(MoonAge(Jd(At("2008-08-01 10:13"))) + 1, moonphase::SynodicMonth) - 1, 0.0, 0.1);
    EXPECT_NEAR(MoonAge(Jd(At("2008-08-08 20:20"))), moonphase::SynodicMonth / 4, 0.1);
    EXPECT_NEAR(MoonAge(Jd(At("2008-08-16 21:16"))), moonphase::SynodicMonth / 2, 0.1);
}

TEST(ComputeMoonPhases, DayOfAPrincipalPhase)
{
    // Full moon of 16 August 2008 (a partial lunar eclipse: never named here).
    const TDateTime x = EncodeDate(2008, 8, 16);
    MoonPhaseInfo m;
    ComputeMoonPhases(x, m);
    const std::array<double, 7> e = PhaseHunt(Jd(x));
    EXPECT_EQ(m.CurPhase, FullMoon);
    EXPECT_EQ(Jd(m.CurDate), e[2]);
    EXPECT_EQ(m.PrevPhase, FirstQuarter);
    EXPECT_EQ(Jd(m.PrevDate), e[1]);
    EXPECT_EQ(m.NextPhase, LastQuarter);
    EXPECT_EQ(Jd(m.NextDate), e[3]);
    EXPECT_EQ(m.PrevEclipse + m.CurEclipse + m.NextEclipse, 0);
}

// 3.9 days after the new moon of 1 August 2008: a waxing crescent between the
// computed new moon and the computed first quarter.
TEST(ComputeMoonPhases, BetweenEvents)
{
    const TDateTime x = EncodeDateTime(2008, 8, 5, 3, 0);
    MoonPhaseInfo m;
    ComputeMoonPhases(x, m);
    const std::array<double, 7> e = PhaseHunt(Jd(x));
    EXPECT_EQ(m.CurPhase, WaxingCrescent);
    EXPECT_EQ(m.CurDate, x);
    EXPECT_EQ(m.PrevPhase, NewMoon);
    EXPECT_EQ(Jd(m.PrevDate), e[0]); // less than 9 days back: the computed event
    EXPECT_EQ(m.NextPhase, FirstQuarter);
    EXPECT_EQ(Jd(m.NextDate), e[1]);
    EXPECT_EQ(m.CurEclipse, 0);
}

// When the computed events are far off, the estimates from the Moon's age in
// whole days stay: 6 May 2000, age 2, previous new moon estimated 4 May 00:00
// and first quarter 11 May 00:00 (the hunt's lunation does not hold the date).
TEST(ComputeMoonPhases, EstimatesFromTheAge)
{
    const TDateTime x = EncodeDate(2000, 5, 6);
    MoonPhaseInfo m;
    ComputeMoonPhases(x, m);
    EXPECT_EQ(static_cast<int>(MoonAge(Jd(x))), 2);
    EXPECT_EQ(m.CurPhase, WaxingCrescent);
    EXPECT_EQ(m.PrevDate, EncodeDate(2000, 5, 4));
    EXPECT_EQ(m.NextDate, EncodeDate(2000, 5, 11));
}

// On the day of the first of the seven computed events the previous event is
// that event itself.
TEST(ComputeMoonPhases, DayOfTheFirstComputedEvent)
{
    const TDateTime x = EncodeDate(2000, 3, 6); // new moon at 05:19 computed
    MoonPhaseInfo m;
    ComputeMoonPhases(x, m);
    EXPECT_EQ(m.CurPhase, NewMoon);
    EXPECT_NEAR(m.CurDate, At("2000-03-06 05:19"), 2 * Minute);
    EXPECT_EQ(m.PrevDate, m.CurDate);
    EXPECT_EQ(m.PrevPhase, LastQuarter);
    EXPECT_EQ(m.NextPhase, FirstQuarter);
}

// Before 1900 date values with a time of day are not linear; the computation
// must still land on the right instants.
TEST(ComputeMoonPhases, BeforeNineteenHundred)
{
    MoonPhaseInfo m;
    ComputeMoonPhases(EncodeDate(1850, 6, 10), m);
    EXPECT_EQ(m.CurPhase, NewMoon);
    EXPECT_NEAR(linearday::FromDateTime(m.CurDate), linearday::FromDateTime(At("1850-06-10 07:19:58")),
                4 * Minute);
    EXPECT_EQ(DecodeDateTime(m.CurDate).hour, 7);
}

} // namespace
