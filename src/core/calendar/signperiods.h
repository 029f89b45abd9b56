#pragma once

#include "core/datetime/datetime.h"

#include <QString>
#include <array>

class TZodiacDefinition;
struct TFormatSettings;

// A period of whole days, both ends inclusive.
struct TPeriod
{
    TDateTime first = 0;
    TDateTime last = 0;
    bool Contains(TDateTime day) const { return day >= first && day <= last; }
    friend bool operator==(const TPeriod &, const TPeriod &) = default;
};

// Computed sign periods. Zodiac year Y runs from the day of the vernal equinox
// of calendar year Y to the day before that of Y + 1; sign 0 begins at the
// equinox, so signs 10 and 11 of zodiac year Y lie in January to March of Y + 1.
// The starts are a mean tropical year (365.2425 days) after the equinox of 2000
// (20 March 2000 07:36, 79.3167 days after 1 January 2000 00:00) plus a fixed
// offset per sign; good to a day over the program's range, which is all the grid
// needs.
namespace SignOffsets {
inline constexpr double Equinox2000 = 79.3167;
inline constexpr double DaysPerYear = 365.2425;
inline constexpr std::array<double, 12> AfterEquinox = {
    0, 30.4611, 61.4264, 92.7583, 124.2132, 155.509,
    186.4111, 216.8, 246.6972, 276.2514, 305.6951, 335.2861};
}

// First day (00:00) of sign k (0..11) of zodiac year Y (1..9999).
TDateTime SignStart(int zodiacYear, int k);
// First and last day of sign k of zodiac year Y; sign 11 ends the day before
// sign 0 of Y + 1 begins.
TPeriod SignPeriod(int zodiacYear, int k);
// The instant sign 0 of year Y begins, to the whole minute.
TDateTime EquinoxInstant(int zodiacYear);

// A day and month from a definition made into a valid date of `year`: a month
// above 12 becomes 12 for an end and 1 for a start, a year above 9999 becomes
// 9999 for an end and 1 for a start; a day past the month's end becomes the last
// day for an end and the day after it for a start (start 30 February is 1 March,
// end 31 April is 30 April). Day and month must be at least 1.
TDateTime FixedDate(int year, int month, int day, bool isEnd);

// The period of sign k under a definition: computed for zodiac year `year`, or
// fixed: from its start in calendar year `year` to its end, in `year` + 1 when
// the end comes earlier in the year than the start.
TPeriod FixedPeriod(const TZodiacDefinition &def, int k, int year);
TPeriod PeriodOf(const TZodiacDefinition &def, int k, int year);

// The sign that contains a date (0 when no sign does).
int SignOfDate(const TZodiacDefinition &def, TDateTime date);

// The zodiac year whose computed periods hold a date: its calendar year, or the
// year before when the date is before that year's equinox day.
int ZodiacYearOfDate(TDateTime date);

// The Sun's signs as the ephemeris sign list gives them: a name and the day
// and month on which the Sun enters the sign. Index 0 is Aries. Used to name
// the sign of a date under a calendar of months.
struct TSignEntry
{
    QString name;
    int day = 0;
    int month = 0;
};
using TSignEntries = std::array<TSignEntry, 12>;

// The name of the period that contains a date, or "" when none does: a sign of
// the definition for a calendar of signs; for any other calendar the Sun's sign
// from `sunSigns`.
QString SignNameOfDate(const TZodiacDefinition &def, TDateTime date, const TSignEntries &sunSigns);

// The computed sign of a date, whatever definition is loaded (the built-in
// texts and names follow it). Early January comes out as 9 (Capricorn).
int StandardSignOfDate(TDateTime date);

// The status texts for a selected date.
struct TDateStatus
{
    QString selectedDate;   // "Selected date: " + short date
    QString dayOfYear;      // e.g. "52/366"
    QString dayNumber;      // "JDN: 2454116"
    QString sign;           // "Selected date sign: " + name
};
TDateStatus ShowDateStatus(const TZodiacDefinition &def, TDateTime date,
                           const TFormatSettings &fs, const TSignEntries &sunSigns);
