// Writes Planets.zdb: the Sun's sign entries, the signs of the Moon and the
// planets, the principal moon phases and the eclipses, 1800 to 2200.
//
//   selvane_ephemeris OUTPUT
//
// The same build writes the same bytes: the work is cut into fixed time
// chunks whose results do not depend on how many threads compute them.

#include "planetsdb.h"
#include "skysearch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <thread>

using namespace skysearch;

namespace {

// The range the file covers (DATES) ...
constexpr int FirstYear = 1800;
constexpr int LastYear = 2200;
// ... and the span searched, a month wider on each side, so that a date at
// either end of the range still has the events before and after it.
const double ScanStart = JdOfDate(FirstYear - 1, 12, 1);
const double ScanEnd = JdOfDate(LastYear + 1, 2, 1);
constexpr int ChunkCount = 16;

// The Sun's usual entry day per sign is taken over these years.
constexpr int BasicFirstYear = 1950;
constexpr int BasicLastYear = 2050;

const char *const SignNames[12] = {"Aries", "Taurus", "Gemini", "Cancer", "Leo", "Virgo",
                                   "Libra", "Scorpio", "Sagittarius", "Capricorn", "Aquarius",
                                   "Pisces"};

struct Results
{
    // Per tracker, all crossings over the scanned span in time order.
    std::vector<Crossing> crossings[TrackerCount];
    std::vector<Eclipse> eclipses;
};

// Runs every (chunk, tracker) search and every chunk's eclipse search on a
// pool of threads and joins the pieces in chunk order.
Results Search()
{
    constexpr int JobsPerChunk = TrackerCount + 1; // the last one: eclipses
    constexpr int JobCount = ChunkCount * JobsPerChunk;
    std::vector<std::vector<Crossing>> crossingParts(JobCount);
    std::vector<std::vector<Eclipse>> eclipseParts(ChunkCount);

    auto chunkStart = [](int c) { return ScanStart + (ScanEnd - ScanStart) * c / ChunkCount; };
    std::atomic<int> nextJob{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    auto worker = [&]() {
        for (int job; !failed && (job = nextJob++) < JobCount;) {
            const int chunk = job / JobsPerChunk;
            const int kind = job % JobsPerChunk;
            const double a = chunkStart(chunk);
            const double b = chunk == ChunkCount - 1 ? ScanEnd : chunkStart(chunk + 1);
            try {
                if (kind == TrackerCount)
                    eclipseParts[chunk] = FindEclipses(a, b);
                else
                    crossingParts[job] = FindCrossings(static_cast<Tracker>(kind), a, b);
            } catch (...) {
                if (!failed.exchange(true))
                    failure = std::current_exception();
            }
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back(worker);
    for (auto &t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);

    Results r;
    for (int chunk = 0; chunk < ChunkCount; ++chunk) {
        for (int tr = 0; tr < TrackerCount; ++tr) {
            const auto &part = crossingParts[chunk * JobsPerChunk + tr];
            r.crossings[tr].insert(r.crossings[tr].end(), part.begin(), part.end());
        }
        r.eclipses.insert(r.eclipses.end(), eclipseParts[chunk].begin(), eclipseParts[chunk].end());
    }
    return r;
}

// Each change must leave the segment the previous one entered; a gap means a
// change was missed.
void CheckChains(const Results &r)
{
    for (int tr = 0; tr < TrackerCount; ++tr) {
        int seg = SegmentAt(static_cast<Tracker>(tr), ScanStart);
        for (const Crossing &c : r.crossings[tr]) {
            if (c.from != seg)
                throw std::runtime_error("broken chain of crossings for tracker " + std::to_string(tr)
                                         + " at " + JdToStoredText(c.jdUt));
            seg = c.to;
        }
    }
}

int YearOfText(const std::string &text)
{
    return std::stoi(text.substr(0, 4));
}

PlanetsData Assemble(const Results &r)
{
    PlanetsData data;
    data.startDate = JdToStoredText(JdOfDate(FirstYear, 1, 1));
    data.endDate = JdToStoredText(JdOfDate(LastYear, 12, 31));
    for (int i = 0; i < 12; ++i)
        data.signNames[i] = SignNames[i];

    // SUN, and the most frequent entry day of each sign (ties: the earlier day).
    std::map<std::pair<int, int>, int> entryCounts[12]; // (month, day) -> count
    for (const Crossing &c : r.crossings[Sun]) {
        const std::string text = JdToStoredText(c.jdUt);
        data.sun.push_back({text, c.to + 1});
        const int year = YearOfText(text);
        if (year >= BasicFirstYear && year <= BasicLastYear)
            ++entryCounts[c.to][{std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2))}];
    }
    for (int i = 0; i < 12; ++i) {
        int best = 0;
        for (const auto &[monthDay, count] : entryCounts[i]) {
            if (count > best) {
                best = count;
                data.entryMonth[i] = monthDay.first;
                data.entryDay[i] = monthDay.second;
            }
        }
        if (best == 0)
            throw std::runtime_error("no Sun entries for a sign");
    }

    // PLANETS: one row per instant at which any of the nine changes sign.
    std::vector<Crossing> events;
    for (int tr = Moon; tr <= Pluto; ++tr)
        events.insert(events.end(), r.crossings[tr].begin(), r.crossings[tr].end());
    std::sort(events.begin(), events.end(), [](const Crossing &a, const Crossing &b) {
        return a.jdUt != b.jdUt ? a.jdUt < b.jdUt : a.tracker < b.tracker;
    });
    std::array<std::uint8_t, 9> signs{};
    for (int tr = Moon; tr <= Pluto; ++tr)
        signs[tr - Moon] = static_cast<std::uint8_t>(SegmentAt(static_cast<Tracker>(tr), ScanStart) + 1);
    for (std::size_t i = 0; i < events.size(); ++i) {
        signs[events[i].tracker - Moon] = static_cast<std::uint8_t>(events[i].to + 1);
        const std::string text = JdToStoredText(events[i].jdUt);
        // Changes that fall in the same millisecond share one row.
        if (i + 1 < events.size() && JdToStoredText(events[i + 1].jdUt) == text)
            continue;
        data.planets.push_back({text, signs});
    }

    // MOON_PHASES, with each eclipse put on its new or full moon.
    const std::vector<Crossing> &phases = r.crossings[Elongation];
    for (const Crossing &c : phases)
        data.phases.push_back({JdToStoredText(c.jdUt), c.to, NoEclipse});
    for (const Eclipse &e : r.eclipses) {
        const int wanted = e.kind >= TotalLunar ? 2 : 0;
        auto it = std::lower_bound(phases.begin(), phases.end(), e.jdMax,
                                   [](const Crossing &c, double jd) { return c.jdUt < jd; });
        std::size_t best = phases.size();
        for (auto cand : {it - 1, it}) {
            if (cand < phases.begin() || cand >= phases.end() || cand->to != wanted)
                continue;
            const std::size_t idx = static_cast<std::size_t>(cand - phases.begin());
            if (best == phases.size()
                || std::abs(cand->jdUt - e.jdMax) < std::abs(phases[best].jdUt - e.jdMax))
                best = idx;
        }
        if (best == phases.size() || std::abs(phases[best].jdUt - e.jdMax) > 1.0
            || data.phases[best].eclipse != NoEclipse)
            throw std::runtime_error("eclipse at " + JdToStoredText(e.jdMax)
                                     + " has no new or full moon of its own");
        data.phases[best].eclipse = e.kind;
    }
    return data;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n  writes the ephemeris database Planets.zdb to OUTPUT\n",
                     argv[0]);
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        const Results results = Search();
        CheckChains(results);
        const PlanetsData data = Assemble(results);
        std::string error;
        if (!WritePlanetsDb(argv[1], data, error)) {
            std::fprintf(stderr, "selvane_ephemeris: cannot write %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("Planets.zdb: %zu Sun entries, %zu planet rows, %zu moon phases, %zu eclipses "
                    "(%s to %s) in %.1f s\n",
                    data.sun.size(), data.planets.size(), data.phases.size(), results.eclipses.size(),
                    data.startDate.substr(0, 10).c_str(), data.endDate.substr(0, 10).c_str(), seconds);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "selvane_ephemeris: %s\n", e.what());
        return 1;
    }
    return 0;
}
