/*
 * Computes moon phases for a date. PhaseHunt finds the lunation whose mean new moon is at or
 * before a Julian day and refines seven principal phase times with TruePhase. MoonAge derives the
 * moon's age in days from the Sun's and Moon's longitudes. ComputeMoonPhases works on linear day
 * counts and reports a principal phase when one falls on the given calendar day. Otherwise it
 * picks an intermediate phase from the age and estimates the neighbouring events, replacing the
 * estimates with computed times when those are within nine days.
 */
#include "core/sky/moonphase.h"

#include "core/sky/linearday.h"

#include <algorithm>
#include <cmath>

using moonphase::JulianDayOfDateZero;
using moonphase::SynodicMonth;

namespace {

const double Pi = 4.0 * std::atan(1.0);
constexpr double DegToRad = 0.017453292519943295;

double SinD(double degrees)
{
    return std::sin(degrees * DegToRad);
}

double CosD(double degrees)
{
    return std::cos(degrees * DegToRad);
}

// Reduces an angle in degrees to [0, 360).
double Fix(double degrees)
{
    // Example: -30 becomes 330, and 725 becomes 5.
    return degrees - 360.0 * std::floor(degrees / 360.0);
}

// Solves Kepler's equation E - e sin E = m (radians) by Newton's iteration.
double Kepler(double m, double eccentricity)
{
    // Newton's iteration starts from E = m. The stop test uses the residual measured before each
    // update.
    double e = m;
    double delta;
    do {
        delta = e - eccentricity * std::sin(e) - m;
        e -= delta / (1.0 - eccentricity * std::cos(e));
    } while (std::fabs(delta) > 1e-6);
    return e;
}

} // namespace

QString MoonPhaseName(int kind)
{
    static const char *const names[] = {"New Moon",        "First Quarter",  "Full Moon",
                                        "Last Quarter",    "Waxing Crescent", "Waxing Gibbous",
                                        "Waning Gibbous",  "Waning Crescent"};
    // An out-of-range kind gives an empty string.
    if (kind < 0 || kind > 7)
        return {};
    return QString::fromLatin1(names[kind]);
}

QString EclipseName(int kind)
{
    // Index 0 is a placeholder so that eclipse kinds index the table directly. Kind 0 is rejected
    // below and also yields an empty string.
    static const char *const names[] = {"",
                                        "Total Solar Eclipse",
                                        "Annular Solar Eclipse",
                                        "Annular/Total Solar Eclipse",
                                        "Partial Solar Eclipse",
                                        "Total Lunar Eclipse",
                                        "Partial Lunar Eclipse",
                                        "Penumbral Lunar Eclipse"};
    if (kind < 1 || kind > 7)
        return {};
    return QString::fromLatin1(names[kind]);
}

double MeanPhase(double julianDay, double offset, double &k)
{
    int year = 0, month = 0, day = 0;
    // The Julian day is turned into a calendar date through the linear day count.
    DecodeDate(linearday::ToDateTime(julianDay - JulianDayOfDateZero), year, month, day);
    // Estimates the number of lunations since the start of 1900 from the year and a month fraction
    // in twelfths, floors it, then adds the offset. January 2000 gives floor(100 * 12.3685) =
    // 1236.
    k = std::floor((year + (month - 1) * 0.08333333333333333 - 1900) * 12.3685) + offset;
    const double t = (julianDay - 2415020.0) / 36525.0; // Julian centuries from 1900 January 0.5
    const double t2 = t * t;
    return 2415020.75933 + SynodicMonth * k + 0.0001178 * t2 - 1.55e-7 * t2 * t
        + 0.00033 * SinD(166.56 + 132.87 * t - 0.009173 * t2);
}

double TruePhase(double k, double phase)
{
    // The phase fraction is added to k, and t is taken from k rather than from the date.
    k += phase;
    const double t = k / 1236.85;
    const double t2 = t * t;
    const double t3 = t2 * t;
    double pt = 2415020.75933 + SynodicMonth * k + 0.0001178 * t2 - 1.55e-7 * t3
        + 0.00033 * SinD(166.56 + 132.87 * t - 0.009173 * t2);
    const double m = 359.2242 + 29.10535608 * k - 0.0000333 * t2 - 3.47e-6 * t3; // Sun's mean anomaly
    const double mp = 306.0253 + 385.81691806 * k + 0.0107306 * t2 + 0.00001236 * t3; // Moon's
    const double f = 21.2964 + 390.67050646 * k - 0.0016528 * t2 - 2.39e-6 * t3; // argument of latitude

    // The 0.01 tolerance selects the correction set: one for new and full moons, another for the
    // quarters. Any other phase fraction gets no periodic correction.
    if (phase < 0.01 || std::fabs(phase - 0.5) < 0.01) {
        pt += (0.1734 - 0.000393 * t) * SinD(m) + 0.0021 * SinD(2 * m) - 0.4068 * SinD(mp)
            + 0.0161 * SinD(2 * mp) - 0.0004 * SinD(3 * mp) + 0.0104 * SinD(2 * f)
            - 0.0051 * SinD(m + mp) - 0.0074 * SinD(m - mp) + 0.0004 * SinD(2 * f + m)
            - 0.0004 * SinD(2 * f - m) - 0.0006 * SinD(2 * f + mp) + 0.0010 * SinD(2 * f - mp)
            + 0.0005 * SinD(m + 2 * mp);
    } else if (std::fabs(phase - 0.25) < 0.01 || std::fabs(phase - 0.75) < 0.01) {
        pt += (0.1721 - 0.0004 * t) * SinD(m) + 0.0021 * SinD(2 * m) - 0.6280 * SinD(mp)
            + 0.0089 * SinD(2 * mp) - 0.0004 * SinD(3 * mp) + 0.0079 * SinD(2 * f)
            - 0.0119 * SinD(m + mp) - 0.0047 * SinD(m - mp) + 0.0003 * SinD(2 * f + m)
            - 0.0004 * SinD(2 * f - m) - 0.0006 * SinD(2 * f + mp) + 0.0021 * SinD(2 * f - mp)
            + 0.0003 * SinD(m + 2 * mp) + 0.0004 * SinD(m - 2 * mp) - 0.0003 * SinD(2 * m + mp);
        // The quarters share one series. The first quarter then gets a small shift and the last
        // quarter the same shift with every sign reversed.
        if (phase < 0.5)
            pt += 0.0028 - 0.0004 * CosD(m) + 0.0003 * CosD(mp);
        else
            pt += -0.0028 + 0.0004 * CosD(m) - 0.0003 * CosD(mp);
    }
    return pt;
}

std::array<double, 7> PhaseHunt(double julianDay, double &k1)
{
    // Starts 45 days early and steps one synodic month at a time until mean1 <= julianDay < mean2.
    // On exit, k1 is the lunation of the last mean new moon at or before the day.
    double d = julianDay - 45;
    double mean1 = MeanPhase(d, 0, k1);
    double k2 = 0;
    for (;;) {
        d += SynodicMonth;
        // k2 comes from the advanced date on each pass, not from k1 + 1.
        const double mean2 = MeanPhase(d, 0, k2);
        if (mean1 <= julianDay && mean2 > julianDay)
            break;
        mean1 = mean2;
        k1 = k2;
    }
    // Indices 0 to 3 are new, first quarter, full and last quarter of lunation k1, and 4 to 6 are
    // the first three of k2. Index mod 4 is therefore the phase kind.
    return {TruePhase(k1, 0), TruePhase(k1, 0.25), TruePhase(k1, 0.5), TruePhase(k1, 0.75),
            TruePhase(k2, 0), TruePhase(k2, 0.25), TruePhase(k2, 0.5)};
}

std::array<double, 7> PhaseHunt(double julianDay)
{
    double k1 = 0;
    return PhaseHunt(julianDay, k1);
}

double MoonAge(double julianDay)
{
    constexpr double Eccentricity = 0.016718; // of the Earth's orbit
    constexpr double PerigeeLongitude = 282.596403; // Sun's ecliptic longitude at perigee, 1980.0
    const double day = julianDay - 2444238.5; // days from 1980 January 0.0

    // Sun.
    const double n = Fix(0.9856473320990837 * day); // 360 / 365.2422 per day
    const double m = Fix(n + 278.83354 - PerigeeLongitude);
    const double e = Kepler(m * Pi / 180.0, Eccentricity);
    const double f = std::sqrt((1 + Eccentricity) / (1 - Eccentricity));
    const double v = 2.0 * std::atan(f * std::tan(e / 2.0)) * 180.0 / Pi; // true anomaly
    const double sunLongitude = Fix(v + PerigeeLongitude);

    // Moon.
    const double l = Fix(13.1763966 * day + 64.975464);
    const double mm = Fix(l - 0.1114041 * day - 349.383063);
    const double evection = 1.2739 * SinD(2 * (l - sunLongitude) - mm);
    const double annual = 0.1858 * SinD(m);
    const double a3 = 0.37 * SinD(m);
    const double mmCorrected = mm + evection - annual - a3;
    const double centre = 6.2886 * SinD(mmCorrected);
    const double a4 = 0.214 * SinD(2 * mmCorrected);
    const double l1 = l + evection + centre - annual + a4;
    const double variation = 0.6583 * SinD(2 * (l1 - sunLongitude));
    const double l2 = l1 + variation;

    // The elongation's fraction of a full turn times the synodic month is the age: 90 degrees
    // gives a quarter of SynodicMonth.
    return Fix(l2 - sunLongitude) / 360.0 * SynodicMonth;
}

void ComputeMoonPhases(TDateTime x, MoonPhaseInfo &info)
{
    // Times below are linear day counts (see linearday.h); JD = days + 2415018.5.
    const double lx = linearday::FromDateTime(x);
    const double jd = lx + JulianDayOfDateZero;
    double k1 = 0;
    const std::array<double, 7> hunt = PhaseHunt(jd, k1);
    std::array<double, 7> e{};
    for (std::size_t j = 0; j < e.size(); ++j)
        e[j] = hunt[j] - JulianDayOfDateZero;
    auto date = [](double days) { return linearday::ToDateTime(days); };

    int i = 5;
    // Selects the first event at or after the date among e[0] to e[5]. If there is none, i stays
    // 5, and e[6] then serves as the next event.
    for (int j = 0; j <= 5; ++j) {
        if (lx <= e[j]) {
            i = j;
            break;
        }
    }

    info.PrevEclipse = info.CurEclipse = info.NextEclipse = NoEclipse;
    // A principal phase on the same calendar day becomes the current phase, with the events on
    // either side in the hunt array as previous and next.
    if (DateOf(date(e[i])) == DateOf(x)) {
        info.CurDate = date(e[i]);
        info.CurPhase = static_cast<std::uint8_t>(i % 4);
        info.PrevDate = date(e[std::max(i - 1, 0)]);
        // Phase kinds follow from the index: i = 2 (Full Moon) gives previous 1 and next 3, and i
        // = 4 (New Moon) gives previous 3 and next 1.
        info.PrevPhase = static_cast<std::uint8_t>((i + 3) % 4);
        info.NextDate = date(e[i + 1]);
        info.NextPhase = static_cast<std::uint8_t>((i + 1) % 4);
        return;
    }

    const double age = MoonAge(jd);
    const int g = static_cast<int>(age);
    // Whole days of age select the span: 0 to 6 waxing crescent, 7 to 13 waxing gibbous, 14 to 21
    // waning gibbous, 22 and up waning crescent.
    const double b = lx - g; // the last new moon, estimated in whole days
    struct Span
    {
        std::uint8_t cur, prev, next;
        int prevOffset, nextOffset;
    };
    static constexpr Span Spans[] = {
        {WaxingCrescent, NewMoon, FirstQuarter, 0, 7},
        {WaxingGibbous, FirstQuarter, FullMoon, 7, 14},
        {WaningGibbous, FullMoon, LastQuarter, 14, 22},
        {WaningCrescent, LastQuarter, NewMoon, 22, 29},
    };
    const Span &s = Spans[g <= 6 ? 0 : g <= 13 ? 1 : g <= 21 ? 2 : 3];
    info.CurDate = x;
    info.CurPhase = s.cur;
    info.PrevPhase = s.prev;
    info.NextPhase = s.next;
    info.PrevDate = date(b + s.prevOffset);
    // Example: an age of 10.4 gives g = 10, so the phase is Waxing Gibbous, with First Quarter at
    // b + 7 and Full Moon at b + 14.
    info.NextDate = date(b + s.nextOffset);
    // The computed events replace the estimates where they are close.
    if (i > 0 && lx - e[i - 1] < 9)
        info.PrevDate = date(e[i - 1]);
    // The i > 0 test above keeps e[i - 1] inside the array. A next event under nine days away
    // replaces the estimate in the same way.
    if (e[i] - lx < 9)
        info.NextDate = date(e[i]);
}
