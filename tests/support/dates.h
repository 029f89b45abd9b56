#pragma once

#include "core/datetime/datetime.h"

// A date, or a date and time to the minute, in the program's own day count:
// test tables read as calendars, `D(2010, 3, 1, 9, 30)`.
inline TDateTime D(int year, int month, int day, int hour = 0, int minute = 0)
{
    return EncodeDateTime(year, month, day, hour, minute);
}
