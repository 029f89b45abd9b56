#pragma once

#include "core/datetime/datetime.h"

#include <cmath>

// Date values before 30 December 1899 count the day backwards but the time of
// day forwards (-1.25 is 29 December 1899 06:00, later than -1.0), so they
// cannot be compared or subtracted as they stand. The sky code works on the
// linear count of days since 30 December 1899 00:00 instead, on which
// 29 December 1899 06:00 is -0.75, and turns results back into date values.
namespace linearday {

inline double FromDateTime(TDateTime value)
{
    if (value >= 0)
        return value;
    const double day = std::trunc(value);
    return day + (day - value);
}

inline TDateTime ToDateTime(double days)
{
    if (days >= 0)
        return days;
    const double day = std::floor(days);
    const double fraction = days - day;
    // Day 0 counts forwards: -0.75 linear is day -1 at 06:00, i.e. -1.25.
    return fraction == 0 ? day : day - fraction;
}

} // namespace linearday
