#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The contents of Planets.zdb, ready to be written. Date-times are the
// 23-character texts "yyyy-mm-dd hh:nn:ss.zzz" in UT, which sort as text in
// time order; sign ids are 1 (Aries) to 12 (Pisces).
struct PlanetsData
{
    std::string startDate; // first day covered
    std::string endDate;   // last day covered
    std::array<std::string, 12> signNames;
    std::array<int, 12> entryDay{};
    std::array<int, 12> entryMonth{};

    struct SunRow
    {
        std::string date;
        int signId;
    };
    std::vector<SunRow> sun;

    // Moon, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune, Pluto.
    struct PlanetRow
    {
        std::string date;
        std::array<std::uint8_t, 9> signIds;
    };
    std::vector<PlanetRow> planets;

    struct PhaseRow
    {
        std::string date;
        int phase;   // 0 new moon, 1 first quarter, 2 full moon, 3 last quarter
        int eclipse; // 0 none, 1 to 4 solar, 5 to 7 lunar
    };
    std::vector<PhaseRow> phases;
};

// Writes the file at `path`, replacing it. The file is built under a
// temporary name beside it and renamed over the target when complete, so an
// interrupted run never leaves a half-written file. The same data gives the
// same bytes. False with `error` set on failure.
bool WritePlanetsDb(const std::string &path, const PlanetsData &data, std::string &error);
