#pragma once

#include "core/datetime/datetime.h"

#include <QString>
#include <array>
#include <cstdint>

// Moon phases by computation: J. Meeus' mean and true phase (Astronomical
// Formulae for Calculators, epoch 1900 January 0.5) and P. Duffett-Smith's
// Sun and Moon positions for the Moon's age (Practical Astronomy with your
// Calculator, epoch 1980 January 0.0). This is the fallback for dates the
// ephemeris file does not cover; TSignList::GetMoonPhaseInfo looks the file
// up first.
//
// Date values are taken as Universal Time; no time zone is applied anywhere.

// Phase kinds: 0 to 3 are the principal phases (events at an instant), 4 + k
// is the span after principal phase k.
enum MoonPhaseKind : std::uint8_t {
    NewMoon = 0,
    FirstQuarter = 1,
    FullMoon = 2,
    LastQuarter = 3,
    WaxingCrescent = 4,
    WaxingGibbous = 5,
    WaningGibbous = 6,
    WaningCrescent = 7
};

// Eclipse kinds, as the ephemeris file stores them with new and full moons.
enum EclipseKind : std::uint8_t {
    NoEclipse = 0,
    TotalSolarEclipse = 1,
    AnnularSolarEclipse = 2,
    HybridSolarEclipse = 3,
    PartialSolarEclipse = 4,
    TotalLunarEclipse = 5,
    PartialLunarEclipse = 6,
    PenumbralLunarEclipse = 7
};

// The phase of a date and the principal phase events around it.
struct MoonPhaseInfo
{
    TDateTime PrevDate = 0; // the principal phase event before the date
    TDateTime CurDate = 0;  // the event on the date's day, or the date itself
    TDateTime NextDate = 0; // the principal phase event after
    std::uint8_t PrevPhase = 0;
    std::uint8_t CurPhase = 0;
    std::uint8_t NextPhase = 0;
    std::uint8_t PrevEclipse = 0;
    std::uint8_t CurEclipse = 0;
    std::uint8_t NextEclipse = 0;
    friend bool operator==(const MoonPhaseInfo &, const MoonPhaseInfo &) = default;
};

namespace moonphase {
constexpr double SynodicMonth = 29.53058868; // days
// Julian Day of the date value 0 (30 December 1899 00:00 UT).
constexpr double JulianDayOfDateZero = 2415018.5;
} // namespace moonphase

// "New Moon", ..., "Waning Crescent"; empty for any other kind.
QString MoonPhaseName(int kind);
// "Total Solar Eclipse", ..., "Penumbral Lunar Eclipse"; empty for 0 and any other kind.
QString EclipseName(int kind);

// Meeus' mean new moon (plus `offset` lunations) for the lunation counted from
// the year and month of `julianDay`. Returns the Julian Day; `k` receives the
// lunation number used (offset included).
double MeanPhase(double julianDay, double offset, double &k);

// Meeus' true phase: lunation k, phase fraction 0 (new), 0.25, 0.5 or 0.75.
// Any other fraction gives the mean time without corrections.
double TruePhase(double k, double phase);

// The new moon, first quarter, full moon and last quarter of the lunation that
// contains `julianDay`, then the next new moon, first quarter and full moon.
std::array<double, 7> PhaseHunt(double julianDay);
// The same; `k1` receives the lunation number of the first of the seven.
std::array<double, 7> PhaseHunt(double julianDay, double &k1);

// Age of the Moon in days since the last new moon (Duffett-Smith).
double MoonAge(double julianDay);

// The phase record of `date` by computation; it never names an eclipse.
void ComputeMoonPhases(TDateTime date, MoonPhaseInfo &info);
