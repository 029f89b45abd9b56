#include "core/sky/signlist.h"

#include "core/sky/linearday.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

const double Pi = 4.0 * std::atan(1.0);

// The signs and the day and month on which the Sun most often entered each
// of them (UT) over 1950-2050: the values the ephemeris generator writes,
// used when there is no usable file.
struct BuiltInSign
{
    const char *name;
    int day, month;
};
constexpr BuiltInSign BuiltInSigns[TSignList::SignCount] = {
    {"Aries", 20, 3},       {"Taurus", 20, 4},    {"Gemini", 21, 5},   {"Cancer", 21, 6},
    {"Leo", 22, 7},         {"Virgo", 23, 8},     {"Libra", 23, 9},    {"Scorpio", 23, 10},
    {"Sagittarius", 22, 11}, {"Capricorn", 21, 12}, {"Aquarius", 20, 1}, {"Pisces", 18, 2},
};

const char *const BodyNames[TSignList::BodyCount] = {"Sun",     "Moon",   "Mercury", "Venus",
                                                     "Mars",    "Jupiter", "Saturn", "Uranus",
                                                     "Neptune", "Pluto"};

// The bodies' columns of PLANETS, Moon to Pluto.
const char *const PlanetsSql =
    "SELECT Date, Moon_Sign_ID, Mercury_Sign_ID, Venus_Sign_ID, Mars_Sign_ID, Jupiter_Sign_ID, "
    "Saturn_Sign_ID, Uranus_Sign_ID, Neptune_Sign_ID, Pluto_Sign_ID FROM PLANETS "
    "WHERE Date > ?1 AND Date < ?2 ORDER BY Date";
const char *const PhasesSql =
    "SELECT Date, Phase, Eclipse FROM MOON_PHASES WHERE Date > ?1 AND Date < ?2 ORDER BY Date";

// Half-widths, in days, of the windows looked up around a date. The bounds
// are day texts "yyyy-mm-dd" compared as text with the stored date-times, so
// a window starts at the first moment of its first day and ends before its
// last day begins.
constexpr int PlanetsWindowDays = 10;
constexpr int PhasesWindowDays = 14;

bool IsSignId(int id)
{
    return id >= 1 && id <= TSignList::SignCount;
}

// The day and month of a year as a date; a day beyond the month's end runs
// into the next month (30 February is 1 March). False outside years 1-9999.
bool EntryDate(int year, int month, int day, TDateTime &result)
{
    TDateTime first = 0;
    if (!TryEncodeDate(year, month, 1, first))
        return false;
    result = first + (day - 1);
    return true;
}

TDateTime ColumnDate(const SqliteStatement &s, int col)
{
    return StoredTextToDateTime(s.columnText(col));
}

// The day text "yyyy-mm-dd" of a date some whole days away from a linear day count.
QString DayTextAt(double linearDays, int offsetDays)
{
    return DateToStoredDayText(linearday::ToDateTime(linearDays + offsetDays));
}

} // namespace

TSignList::TSignList(const QString &planetsPath)
{
    createObjects();
    load(planetsPath);
}

TSignList::~TSignList() = default;

void TSignList::createObjects()
{
    for (int i = 0; i < SignCount; ++i) {
        TSign &s = m_items[i];
        s.kind = TSign::SignKind;
        s.index = i;
    }
    for (int b = 0; b < BodyCount; ++b) {
        TSign &s = m_items[FirstBodyPosition + b];
        s.kind = TSign::BodyKind;
        s.index = b;
        s.name = QString::fromLatin1(BodyNames[b]);
        s.caption = s.name;
    }
    useBuiltInSigns();
}

void TSignList::useBuiltInSigns()
{
    for (int i = 0; i < SignCount; ++i) {
        TSign &s = m_items[i];
        s.name = QString::fromLatin1(BuiltInSigns[i].name);
        s.entryDay = static_cast<std::int16_t>(BuiltInSigns[i].day);
        s.entryMonth = static_cast<std::int16_t>(BuiltInSigns[i].month);
    }
}

void TSignList::load(const QString &planetsPath)
{
    if (planetsPath.isEmpty() || !QFileInfo(planetsPath).isFile()
        || !m_db.open(planetsPath, SqliteDatabase::Mode::ReadOnly))
        return;
    // Nobody writes the file: keep the shared lock from the first read on, so
    // each lookup does not lock, unlock and re-check the file again.
    // Without it every lookup only takes longer.
    (void)m_db.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));

    // A statement that fails counts as giving no rows.
    QStringList names;
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT Name FROM SIGNS"));
    while (q.step() == SqliteStatement::Step::Row)
        names << q.columnText(0);
    if (names.size() < SignCount) {
        // The chart needs all twelve: treat the file as absent.
        m_db.close();
        return;
    }
    for (int i = 0; i < SignCount; ++i)
        m_items[i].name = names.at(i);

    q = m_db.prepare(QStringLiteral("SELECT Day, Month FROM SUN_BASIC"));
    for (int i = 0; i < SignCount && q.step() == SqliteStatement::Step::Row; ++i) {
        const int day = q.columnInt(0), month = q.columnInt(1);
        // An impossible day keeps the built-in one, so the Sun can still be placed.
        if (day >= 1 && day <= 31 && month >= 1 && month <= 12) {
            m_items[i].entryDay = static_cast<std::int16_t>(day);
            m_items[i].entryMonth = static_cast<std::int16_t>(month);
        }
    }

    q = m_db.prepare(QStringLiteral("SELECT StartDate, EndDate FROM DATES"));
    if (q.step() == SqliteStatement::Step::Row) {
        const TDateTime start = ColumnDate(q, 0), end = ColumnDate(q, 1);
        if (start != 0 && end != 0 && start <= end) {
            m_startDate = start;
            m_endDate = end;
        }
    }

    q = m_db.prepare(QStringLiteral("SELECT Date, Sign_ID FROM SUN"));
    std::vector<std::pair<TDateTime, std::uint8_t>> sun;
    while (q.step() == SqliteStatement::Step::Row) {
        const int id = q.columnInt(1);
        sun.emplace_back(linearday::FromDateTime(ColumnDate(q, 0)),
                         static_cast<std::uint8_t>(IsSignId(id) ? id : 0));
    }
    // Stored in date order; sorted again only to be safe for the search.
    std::stable_sort(sun.begin(), sun.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    m_sunDates.reserve(sun.size());
    m_sunSignIds.reserve(sun.size());
    for (const auto &[date, id] : sun) {
        m_sunDates.push_back(date);
        m_sunSignIds.push_back(id);
    }

    q = m_db.prepare(QStringLiteral("SELECT MIN(Date), MAX(Date) FROM MOON_PHASES"));
    if (q.step() == SqliteStatement::Step::Row && !q.isNull(0)) {
        m_firstPhase = linearday::FromDateTime(ColumnDate(q, 0));
        m_lastPhase = linearday::FromDateTime(ColumnDate(q, 1));
    }

    m_planetsQuery = m_db.prepare(QString::fromLatin1(PlanetsSql));
    m_phasesQuery = m_db.prepare(QString::fromLatin1(PhasesSql));
    m_hasEphemeris = true;
}

TSign *TSignList::item(int position)
{
    return position >= 0 && position < count() ? &m_items[position] : nullptr;
}

const TSign *TSignList::item(int position) const
{
    return position >= 0 && position < count() ? &m_items[position] : nullptr;
}

const TSign *TSignList::body(int bodyIndex) const
{
    return bodyIndex >= 0 && bodyIndex < BodyCount ? &m_items[FirstBodyPosition + bodyIndex] : nullptr;
}

QString TSignList::signName(int signIndex) const
{
    return signIndex >= 0 && signIndex < SignCount ? m_items[signIndex].name : QString();
}

int TSignList::entryDay(int signIndex) const
{
    return signIndex >= 0 && signIndex < SignCount ? m_items[signIndex].entryDay : 0;
}

int TSignList::entryMonth(int signIndex) const
{
    return signIndex >= 0 && signIndex < SignCount ? m_items[signIndex].entryMonth : 0;
}

bool TSignList::isInRange(TDateTime date) const
{
    const double t = linearday::FromDateTime(date);
    return m_endDate != 0 && t >= linearday::FromDateTime(m_startDate)
        && t <= linearday::FromDateTime(m_endDate);
}

int TSignList::signOfBody(int bodyIndex) const
{
    const TSign *b = body(bodyIndex);
    return b && !b->links.isEmpty() ? b->links.first()->index : -1;
}

void TSignList::UpdateSky(TDateTime date)
{
    m_inRange = isInRange(date);
    const double t = linearday::FromDateTime(date);
    for (TSign &s : m_items) {
        s.links.clear();
        s.placeCode = TSign::NotShown;
    }

    // The Sun: from the table of entries inside the range, from the usual
    // entry days outside it (or when the table cannot place it).
    bool placed = false;
    if (m_inRange && !m_sunDates.empty() && t >= m_sunDates.front()) {
        // The last entry not later than t.
        const auto next = std::upper_bound(m_sunDates.begin(), m_sunDates.end(), t);
        const std::size_t row = static_cast<std::size_t>(next - m_sunDates.begin()) - 1;
        if (m_sunSignIds[row] != 0) {
            placeSunFromTable(t, row);
            placed = true;
        }
    }
    if (!placed)
        placeSunFromEntryDays(t);

    m_rotation = Pi + Pi * m_sunDegreesAhead / 180.0;
    TSign &sun = m_items[FirstBodyPosition + Sun];
    link(sun, m_currentSign);

    if (!(m_inRange && placeBodies(t))) {
        for (int b = Moon; b < BodyCount; ++b)
            m_items[FirstBodyPosition + b].caption = m_items[FirstBodyPosition + b].name;
    }
    layOutChart();
}

void TSignList::placeSunFromTable(double t, std::size_t row)
{
    m_currentSign = (m_sunSignIds[row] + 11) % 12;
    const double t1 = m_sunDates[row];
    const double t2 = row + 1 < m_sunDates.size() ? m_sunDates[row + 1] : linearday::FromDateTime(m_endDate);
    const double d = t2 > t1 ? 30.0 - (t - t1) * 30.0 / (t2 - t1) : 0.0;
    m_sunDegreesAhead = std::clamp(d, 0.0, 30.0);
}

void TSignList::placeSunFromEntryDays(double t)
{
    // The latest usual entry not later than t and the one after it, among
    // the entries of the year before, the year of t and the year after.
    // Entries are whole days, on which date values are linear.
    int year = 0, month = 0, day = 0;
    DecodeDate(linearday::ToDateTime(t), year, month, day);
    double t1 = 0, t2 = 0;
    int current = -1, nextSign = -1;
    for (int y = year - 1; y <= year + 1; ++y) {
        for (int k = 0; k < SignCount; ++k) {
            TDateTime entry = 0;
            if (!EntryDate(y, m_items[k].entryMonth, m_items[k].entryDay, entry))
                continue;
            if (entry <= t) {
                if (current < 0 || entry >= t1) {
                    t1 = entry;
                    current = k;
                }
            } else if (nextSign < 0 || entry < t2) {
                t2 = entry;
                nextSign = k;
            }
        }
    }
    if (current < 0) {
        // Only at the very start of the calendar: no entry before t.
        m_currentSign = nextSign < 0 ? 0 : (nextSign + 11) % 12;
        m_sunDegreesAhead = 30;
        return;
    }
    m_currentSign = current;
    const double d = nextSign >= 0 && t2 > t1 ? 30.0 - (t - t1) * 30.0 / (t2 - t1) : 0.0;
    m_sunDegreesAhead = std::clamp(d, 0.0, 30.0);
}

bool TSignList::placeBodies(double t)
{
    SqliteStatement &q = m_planetsQuery;
    if (!q.isValid())
        return false;
    q.reset();
    q.bind(1, DayTextAt(t, -PlanetsWindowDays));
    q.bind(2, DayTextAt(t, PlanetsWindowDays));
    // The last row not later than t gives the signs from its instant on.
    bool found = false;
    int ids[BodyCount - 1] = {};
    while (q.step() == SqliteStatement::Step::Row) {
        if (linearday::FromDateTime(ColumnDate(q, 0)) > t)
            break;
        found = true;
        for (int b = 0; b < BodyCount - 1; ++b)
            ids[b] = q.columnInt(b + 1);
    }
    q.reset(); // ends the read, so the statement holds no lock between calls
    if (!found)
        return false;
    for (int b = Moon; b < BodyCount; ++b) {
        TSign &body = m_items[FirstBodyPosition + b];
        const int id = ids[b - 1];
        if (IsSignId(id)) {
            link(body, id - 1);
        } else {
            body.caption = body.name;
        }
    }
    return true;
}

void TSignList::link(TSign &body, int signIndex)
{
    TSign &sign = m_items[signIndex];
    body.links = {&sign};
    sign.links.append(&body);
    body.caption = body.name + QLatin1String(" in ") + sign.name;
}

void TSignList::layOutChart()
{
    // Ring radii in pixels from the centre: 10, 35, 60, 85, 110, 135. Signs sit
    // between the two outer rings, bodies in the rings inside, at the
    // middle radius of their ring.
    auto radiusOf = [](int code, bool isSign) {
        if (isSign)
            return (110 + 135) / 2;
        switch (code) {
        case 1: case 2: case 3: return (110 + 85) / 2;
        case 4: case 5: case 6: return (60 + 85) / 2;
        case 7: return (60 + 35) / 2;
        case 8: return (10 + 35) / 2;
        default: return 0;
        }
    };
    const double degree = Pi / 180.0;
    const int centre = m_chartHeight / 2;
    const double r = m_rotation;

    // Sign i is centred 15 degrees before the boundary that lies (i - c) signs
    // round from the current sign's start; the rotation brings the Sun's exact
    // place to the top (angle pi).
    for (int i = 0; i < SignCount; ++i) {
        TSign &s = m_items[i];
        s.angle = (((i - m_currentSign + 12) % 12) * 30 - 15) * degree + r;
        s.placeCode = 0;
    }

    TSign &sun = m_items[FirstBodyPosition + Sun];
    sun.placeCode = r <= Pi + Pi * 15 / 180 ? 3 : 2;
    for (int i = 0; i < SignCount; ++i) {
        const TSign &sign = m_items[i];
        const bool sunsSign = i == m_currentSign;
        const int n = static_cast<int>(sign.links.size());
        for (int j = 0; j < n; ++j) {
            TSign &b = *sign.links[j];
            b.angle = sign.angle;
            const bool isSun = b.index == Sun;
            switch (j) {
            case 0:
                if (n == 1) {
                    if (!isSun)
                        b.placeCode = 1;
                    else if (r > Pi + Pi * 10 / 180 && r < Pi + Pi * 20 / 180)
                        b.placeCode = 1;
                } else if (!isSun) {
                    b.placeCode = 2;
                }
                break;
            case 1:
                b.placeCode = !sunsSign ? 3 : (sun.placeCode == 3 ? 2 : 3);
                break;
            case 2: b.placeCode = n > 4 ? 5 : 4; break;
            case 3: b.placeCode = n > 4 ? 6 : 7; break;
            case 4: b.placeCode = 7; break;
            case 5: b.placeCode = 8; break;
            default: b.placeCode = TSign::NotShown; break;
            }
        }
    }

    for (TSign &s : m_items) {
        if (s.placeCode == TSign::NotShown)
            continue;
        const bool isSign = s.kind == TSign::SignKind;
        double a = s.angle;
        if (!isSign && (s.placeCode == 2 || s.placeCode == 5))
            a -= 7 * degree;
        else if (!isSign && (s.placeCode == 3 || s.placeCode == 6))
            a += 7 * degree;
        const int radius = radiusOf(s.placeCode, isSign);
        s.x = centre + static_cast<int>(std::floor(std::sin(a) * radius));
        s.y = centre + static_cast<int>(std::floor(radius * std::cos(a)));
    }
}

MoonPhaseInfo TSignList::GetMoonPhaseInfo(TDateTime date)
{
    MoonPhaseInfo info;
    if (!LookupMoonPhases(date, info))
        ComputeMoonPhases(date, info);
    return info;
}

bool TSignList::LookupMoonPhases(TDateTime x, MoonPhaseInfo &result)
{
    SqliteStatement &q = m_phasesQuery;
    if (!q.isValid())
        return false;
    const double lx = linearday::FromDateTime(x);
    // The lookup needs an event before x and one not before it.
    if (lx <= m_firstPhase || lx > m_lastPhase)
        return false;
    q.reset();
    q.bind(1, DayTextAt(lx, -PhasesWindowDays));
    q.bind(2, DayTextAt(lx, PhasesWindowDays));
    m_phaseRows.clear();
    while (q.step() == SqliteStatement::Step::Row) {
        const TDateTime date = ColumnDate(q, 0);
        m_phaseRows.push_back({date, linearday::FromDateTime(date),
                               static_cast<std::uint8_t>(q.columnInt(1)),
                               static_cast<std::uint8_t>(q.columnInt(2))});
    }
    q.reset();

    // The first event not earlier than x; there must be one before it.
    const auto it = std::find_if(m_phaseRows.begin(), m_phaseRows.end(),
                                 [lx](const PhaseRow &r) { return r.linearDate >= lx; });
    if (it == m_phaseRows.end() || it == m_phaseRows.begin())
        return false;
    MoonPhaseInfo info;
    const PhaseRow &prev = *(it - 1);
    info.PrevDate = prev.date;
    info.PrevPhase = prev.phase;
    info.PrevEclipse = prev.eclipse;
    if (DateOf(it->date) == DateOf(x)) {
        // An event on x's day: it is the current one and needs a next one.
        if (it + 1 == m_phaseRows.end())
            return false;
        const PhaseRow &next = *(it + 1);
        info.CurDate = it->date;
        info.CurPhase = it->phase;
        info.CurEclipse = it->eclipse;
        info.NextDate = next.date;
        info.NextPhase = next.phase;
        info.NextEclipse = next.eclipse;
    } else {
        info.CurDate = x;
        info.CurPhase = static_cast<std::uint8_t>(prev.phase + 4);
        info.CurEclipse = NoEclipse;
        info.NextDate = it->date;
        info.NextPhase = it->phase;
        info.NextEclipse = it->eclipse;
    }
    result = info;
    return true;
}
