#pragma once

#include "core/datetime/datetime.h"
#include "core/sky/moonphase.h"
#include "core/sky/sign.h"
#include "core/db/sqlitedb.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// The sign list: the twelve zodiac signs and the ten bodies of the sky chart,
// and the knowledge of the ephemeris file "Planets.zdb" (opened read-only and
// never written):
//
// - the sign names and the day and month on which the Sun usually enters each
//   sign (for any date, also outside the file's range);
// - for a date inside the file's range, the exact sign of the Sun, the Moon
//   and the planets (UpdateSky);
// - the moon phase of a date with the events around it (GetMoonPhaseInfo).
//
// A missing, empty or unreadable file, or one with fewer than twelve signs,
// is no error: the list then uses the built-in sign names and entry days, the
// covered range is empty (only the Sun is placed, from the entry days) and
// moon phases are computed. Nothing is shown to the user for it.
//
// Positions 0 to 11 of the list are the signs in the file's order (Aries
// first), 12 to 21 the bodies Sun, Moon, Mercury, Venus, Mars, Jupiter,
// Saturn, Uranus, Neptune, Pluto. Date values are Universal Time. Use from one
// thread.
class TSignList
{
public:
    static constexpr int SignCount = 12;
    static constexpr int BodyCount = 10;
    static constexpr int FirstBodyPosition = SignCount;
    enum Body { Sun, Moon, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune, Pluto };

    // Opens and loads the ephemeris file at `planetsPath`; an empty path means
    // no file.
    explicit TSignList(const QString &planetsPath = QString());
    ~TSignList();
    TSignList(const TSignList &) = delete;
    TSignList &operator=(const TSignList &) = delete;

    // ---- The list
    int count() const { return SignCount + BodyCount; }
    // The object at a list position; nullptr outside 0 .. count() - 1.
    TSign *item(int position);
    const TSign *item(int position) const;
    const TSign *sign(int signIndex) const { return item(signIndex); }
    const TSign *body(int bodyIndex) const;

    // Sign name and usual entry day and month of the Sun, sign index 0 to 11
    // (empty / 0 outside).
    QString signName(int signIndex) const;
    int entryDay(int signIndex) const;
    int entryMonth(int signIndex) const;

    // ---- The covered range
    // True when the ephemeris file was loaded.
    bool hasEphemeris() const { return m_hasEphemeris; }
    // First and last day covered by the file (0 when there is no file).
    TDateTime StartDate() const { return m_startDate; }
    TDateTime EndDate() const { return m_endDate; }
    // True when the file covers `date`; always false without a file.
    bool isInRange(TDateTime date) const;

    // ---- The sky of a date
    // Places the Sun, and inside the covered range the Moon and the planets,
    // in their signs for `date`, and lays the chart out.
    void UpdateSky(TDateTime date);
    // Results of the last UpdateSky:
    bool inRange() const { return m_inRange; }
    int currentSign() const { return m_currentSign; }    // the Sun's sign index
    double sunDegreesAhead() const { return m_sunDegreesAhead; } // of its sign, 30 at entry to 0
    double rotation() const { return m_rotation; }        // chart rotation, radians
    // Sign index of a body, or -1 when the body is not placed.
    int signOfBody(int bodyIndex) const;

    // Chart layout: the centre is at (h div 2, h div 2) for a chart of height h.
    static constexpr int DefaultChartHeight = 274;
    int chartHeight() const { return m_chartHeight; }

    // ---- Moon phases
    // From the file's moon phase table, or by computation where the table has
    // no answer.
    MoonPhaseInfo GetMoonPhaseInfo(TDateTime date);
    // From the table alone: false when it cannot answer for `date` (no file,
    // date outside the table, or the date's event is the last one of the
    // 28-day window).
    bool LookupMoonPhases(TDateTime date, MoonPhaseInfo &info);

private:
    struct PhaseRow
    {
        TDateTime date;
        double linearDate; // for comparisons, see linearday.h
        std::uint8_t phase;
        std::uint8_t eclipse;
    };

    void createObjects();
    void load(const QString &planetsPath);
    void useBuiltInSigns();
    // These take t as a linear day count (see linearday.h).
    void placeSunFromTable(double t, std::size_t row);
    void placeSunFromEntryDays(double t);
    bool placeBodies(double t);
    void link(TSign &body, int signIndex);
    void layOutChart();

    std::array<TSign, SignCount + BodyCount> m_items;
    bool m_hasEphemeris = false;
    TDateTime m_startDate = 0;
    TDateTime m_endDate = 0;

    SqliteDatabase m_db;
    // The SUN table, read once: entry instants (linear day counts) and sign
    // ids, in date order.
    std::vector<double> m_sunDates;
    std::vector<std::uint8_t> m_sunSignIds;
    // Prepared once, run with the window's day texts bound.
    SqliteStatement m_planetsQuery;
    SqliteStatement m_phasesQuery;
    // First and last instant of the moon phase table (linear day counts):
    // outside them a lookup cannot succeed and is not run.
    double m_firstPhase = 0;
    double m_lastPhase = -1;
    std::vector<PhaseRow> m_phaseRows; // reused buffer

    bool m_inRange = false;
    int m_currentSign = 0;
    double m_sunDegreesAhead = 30;
    double m_rotation = 0;
    int m_chartHeight = DefaultChartHeight;
};
