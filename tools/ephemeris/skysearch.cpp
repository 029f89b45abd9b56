#include "skysearch.h"

#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace skysearch {

namespace {

constexpr int32 EphemerisFlags = SEFLG_MOSEPH; // geocentric, apparent, tropical of date

// Largest rate of change, degrees per day, of each tracked angle over the
// centuries we cover, with a margin. A step never longer than
// (distance to the nearest boundary) / rate cannot jump over a boundary, so no
// change of sign is missed; an angle that never moves backwards may step past
// one boundary (the change is then bracketed), never past two. Every step
// checks the bound (see FindCrossings).
struct TrackerInfo
{
    double maxRate;     // degrees per day
    double minStep;     // days; near a boundary the scan never steps less
    double segmentSize; // degrees
    bool monotonic;     // never moves backwards (no retrograde motion)
};

constexpr TrackerInfo Trackers[TrackerCount] = {
    {1.10, 0.02, 30, true},    // Sun: 0.95 to 1.02 deg/day
    {16.0, 0.01, 30, true},    // Moon: 11.8 to 15.4
    {2.40, 0.02, 30, false},   // Mercury: up to 2.2
    {1.40, 0.02, 30, false},   // Venus: up to 1.26
    {0.90, 0.02, 30, false},   // Mars: up to 0.79
    {0.27, 0.05, 30, false},   // Jupiter: up to 0.25
    {0.15, 0.05, 30, false},   // Saturn: up to 0.13
    {0.08, 0.05, 30, false},   // Uranus: up to 0.07
    {0.05, 0.05, 30, false},   // Neptune: up to 0.04
    {0.05, 0.05, 30, false},   // Pluto: up to 0.04
    {15.5, 0.01, 90, true},    // Moon minus Sun: 10 to 14.5
};

// Crossing instants are bracketed to this width, so the midpoint is within
// a quarter of a second of the true instant.
constexpr double BracketWidth = 0.5 / 86400.0;

double Fix360(double a)
{
    return a - 360.0 * std::floor(a / 360.0);
}

// Signed difference a - b folded into (-180, 180].
double Wrap180(double a)
{
    a = Fix360(a);
    return a > 180.0 ? a - 360.0 : a;
}

double BodyLongitude(int sweBody, double jdUt)
{
    double xx[6] = {};
    char serr[AS_MAXCH] = {};
    const int32 ret = swe_calc_ut(jdUt, sweBody, EphemerisFlags, xx, serr);
    if (ret < 0 || !(ret & SEFLG_MOSEPH))
        throw std::runtime_error(std::string("ephemeris failed for body ") + std::to_string(sweBody)
                                 + ": " + serr);
    return Fix360(xx[0]);
}

double Angle(Tracker tracker, double jdUt)
{
    if (tracker == Elongation)
        return Fix360(BodyLongitude(SE_MOON, jdUt) - BodyLongitude(SE_SUN, jdUt));
    return BodyLongitude(static_cast<int>(tracker), jdUt);
}

int SegmentOf(Tracker tracker, double angle)
{
    const double size = Trackers[tracker].segmentSize;
    const int count = static_cast<int>(360.0 / size);
    return std::clamp(static_cast<int>(std::floor(angle / size)), 0, count - 1);
}

// Finds the instant in [a, b] at which the angle passes `boundary`, given that
// it lies on opposite sides of it at a and b. Regula falsi with the Illinois
// modification, and a plain bisection every third step, so the bracket at
// least halves every three evaluations.
// The angles at a and b are known from the scan.
double FindBoundary(Tracker tracker, double boundary, double a, double angleA, double b, double angleB)
{
    auto g = [&](double t) { return Wrap180(Angle(tracker, t) - boundary); };
    double fa = Wrap180(angleA - boundary), fb = Wrap180(angleB - boundary);
    int lastSide = 0;
    for (int step = 1; b - a > BracketWidth; ++step) {
        if (step > 200)
            throw std::runtime_error("crossing search did not converge");
        double c;
        if (step % 3 == 0 || fa == fb) {
            c = 0.5 * (a + b);
        } else {
            c = (a * fb - b * fa) / (fb - fa);
            // Keep the point strictly inside, so the bracket always shrinks.
            const double margin = BracketWidth * 0.25;
            c = std::clamp(c, a + margin, b - margin);
        }
        const double fc = g(c);
        if ((fc < 0) == (fb < 0)) {
            b = c;
            fb = fc;
            if (lastSide == -1)
                fa *= 0.5;
            lastSide = -1;
        } else {
            a = c;
            fa = fc;
            if (lastSide == 1)
                fb *= 0.5;
            lastSide = 1;
        }
    }
    return 0.5 * (a + b);
}

// civil_from_days / days_from_civil (proleptic Gregorian), days from 1970-01-01.
void CivilFromDays(std::int64_t z, int &year, int &month, int &day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr double JdOfUnixEpoch = 2440587.5;

} // namespace

int SegmentAt(Tracker tracker, double jdUt)
{
    return SegmentOf(tracker, Angle(tracker, jdUt));
}

std::vector<Crossing> FindCrossings(Tracker tracker, double jdStart, double jdEnd)
{
    const TrackerInfo &info = Trackers[tracker];
    const int count = static_cast<int>(360.0 / info.segmentSize);
    std::vector<Crossing> out;

    double t = jdStart;
    double angle = Angle(tracker, t);
    int seg = SegmentOf(tracker, angle);
    double prevT = 0, prevAngle = 0;
    bool havePrev = false;
    while (t < jdEnd) {
        const double lower = seg * info.segmentSize;
        const double upper = lower + info.segmentSize;
        const double distance = info.monotonic ? upper - angle : std::min(angle - lower, upper - angle);
        double step = std::max(distance / info.maxRate, info.minStep);
        if (info.monotonic && havePrev) {
            // Aim a little short of the crossing predicted from the recent
            // rate; the step after that then brackets it closely. A step may
            // overshoot the boundary, never the one after it.
            const double rate = Wrap180(angle - prevAngle) / (t - prevT);
            if (rate > 0) {
                constexpr double Probe = 0.005; // days
                const double predicted = distance / rate;
                step = predicted > 3 * Probe ? predicted - Probe : predicted + Probe;
                step = std::min(step, (distance + 0.9 * info.segmentSize) / info.maxRate);
            }
        }
        const double next = std::min(t + step, jdEnd);
        step = next - t;

        const double nextAngle = Angle(tracker, next);
        // The step length rests on the rate bound: check it at every step.
        if (std::fabs(Wrap180(nextAngle - angle)) > info.maxRate * step + 1e-9)
            throw std::runtime_error("rate bound exceeded for tracker " + std::to_string(tracker));
        const int nextSeg = SegmentOf(tracker, nextAngle);
        if (nextSeg != seg) {
            double boundary;
            if (nextSeg == (seg + 1) % count)
                boundary = nextSeg * info.segmentSize;
            else if (nextSeg == (seg + count - 1) % count)
                boundary = seg * info.segmentSize;
            else
                throw std::runtime_error("a segment was skipped by tracker " + std::to_string(tracker));
            out.push_back({FindBoundary(tracker, boundary, t, angle, next, nextAngle), tracker, seg, nextSeg});
        }
        prevT = t;
        prevAngle = angle;
        havePrev = true;
        t = next;
        angle = nextAngle;
        seg = nextSeg;
    }
    return out;
}

std::vector<Eclipse> FindEclipses(double jdStart, double jdEnd)
{
    std::vector<Eclipse> out;
    char serr[AS_MAXCH] = {};
    double tret[10] = {};

    // Two eclipses of one kind are at least a lunation apart.
    constexpr double Skip = 20.0;
    for (double t = jdStart;;) {
        const int32 r = swe_sol_eclipse_when_glob(t, EphemerisFlags, 0, tret, 0, serr);
        if (r < 0)
            throw std::runtime_error(std::string("solar eclipse search failed: ") + serr);
        if (tret[0] >= jdEnd)
            break;
        EclipseKind kind = PartialSolar;
        if (r & SE_ECL_ANNULAR_TOTAL)
            kind = HybridSolar;
        else if (r & SE_ECL_TOTAL)
            kind = TotalSolar;
        else if (r & SE_ECL_ANNULAR)
            kind = AnnularSolar;
        if (tret[0] >= jdStart)
            out.push_back({tret[0], kind});
        t = tret[0] + Skip;
    }
    for (double t = jdStart;;) {
        const int32 r = swe_lun_eclipse_when(t, EphemerisFlags, 0, tret, 0, serr);
        if (r < 0)
            throw std::runtime_error(std::string("lunar eclipse search failed: ") + serr);
        if (tret[0] >= jdEnd)
            break;
        EclipseKind kind = PenumbralLunar;
        if (r & SE_ECL_TOTAL)
            kind = TotalLunar;
        else if (r & SE_ECL_PARTIAL)
            kind = PartialLunar;
        if (tret[0] >= jdStart)
            out.push_back({tret[0], kind});
        t = tret[0] + Skip;
    }
    std::sort(out.begin(), out.end(),
              [](const Eclipse &a, const Eclipse &b) { return a.jdMax < b.jdMax; });
    return out;
}

std::string JdToStoredText(double jdUt)
{
    constexpr std::int64_t MsPerDay = 86'400'000;
    const std::int64_t ms = std::llround((jdUt - JdOfUnixEpoch) * static_cast<double>(MsPerDay));
    std::int64_t days = ms / MsPerDay;
    std::int64_t msOfDay = ms % MsPerDay;
    if (msOfDay < 0) {
        msOfDay += MsPerDay;
        --days;
    }
    int y = 0, m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d,
                  static_cast<int>(msOfDay / 3'600'000), static_cast<int>(msOfDay / 60'000 % 60),
                  static_cast<int>(msOfDay / 1000 % 60), static_cast<int>(msOfDay % 1000));
    return buf;
}

double JdOfDate(int year, int month, int day)
{
    return JdOfUnixEpoch
        + static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
}

} // namespace skysearch
