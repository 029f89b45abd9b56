#pragma once

#include <string>
#include <vector>

// Instants of sign changes, moon phases and eclipses from the Swiss Ephemeris
// in Moshier mode (analytical theories, no data files).
//
// Positions are geocentric, apparent (light time, aberration, nutation),
// tropical ecliptic longitudes of date. Every instant is a Julian Day in
// Universal Time (UT1). The functions keep no state of their own; the Swiss
// Ephemeris keeps its caches per thread, so several threads may search at once.
namespace skysearch {

// What a search follows: the longitude of one body, cut into 30-degree signs,
// or the Moon's elongation from the Sun, cut into 90-degree quarters.
enum Tracker {
    Sun,
    Moon,
    Mercury,
    Venus,
    Mars,
    Jupiter,
    Saturn,
    Uranus,
    Neptune,
    Pluto,
    Elongation,
    TrackerCount
};

// Segment index at an instant: the sign 0 (Aries) to 11 (Pisces) of a body,
// or for Elongation the moon phase quarter 0 (new moon to first quarter) to 3
// (last quarter to new moon).
int SegmentAt(Tracker tracker, double jdUt);

// One change of segment: the first instant of segment `to`, within half a
// second of the true instant.
struct Crossing
{
    double jdUt;
    Tracker tracker;
    int from;
    int to;
};

// Every change of segment in (jdStart, jdEnd], in time order. A retrograde
// body that leaves a sign and comes back gives both changes. Throws
// std::runtime_error when the ephemeris fails.
std::vector<Crossing> FindCrossings(Tracker tracker, double jdStart, double jdEnd);

// Eclipse kinds as the ephemeris file stores them.
enum EclipseKind {
    NoEclipse = 0,
    TotalSolar = 1,
    AnnularSolar = 2,
    HybridSolar = 3, // annular along part of its path, total along the rest
    PartialSolar = 4,
    TotalLunar = 5,
    PartialLunar = 6,
    PenumbralLunar = 7
};

struct Eclipse
{
    double jdMax; // instant of greatest eclipse, UT
    EclipseKind kind;
};

// Solar and lunar eclipses whose greatest phase lies in [jdStart, jdEnd), in
// time order. Throws std::runtime_error when the ephemeris fails.
std::vector<Eclipse> FindEclipses(double jdStart, double jdEnd);

// "yyyy-mm-dd hh:nn:ss.zzz" of a UT Julian Day, rounded to the millisecond,
// proleptic Gregorian calendar.
std::string JdToStoredText(double jdUt);

// Julian Day of 00:00 UT of a Gregorian date.
double JdOfDate(int year, int month, int day);

} // namespace skysearch
