#pragma once

#include "core/datetime/datetime.h"
#include "core/store/repeatrule.h"


// Date generators of recurrence rules, one step at a time. Every "next" value
// keeps the time of day of the cursor it was computed from. A result of 0
// means that no further date exists (or that it would lie beyond the year
// 9999). TRuleSeries answers the same questions for any range at once.

// Day of month (1..31) of the (ordinal + 1)-th day of `dayKind` in the month
// (1..12) of `year`; ordinal 4 is the last such day. An ordinal outside 0..4
// counts as 0, an unknown day kind as "any day".
int DayOfMonthByOrdinal(int month, int year, int ordinal, int dayKind);

// Day `day` of the month of `s`, when that is later than `s`; otherwise day
// `day` of the first month N, 2N, ... months on that has such a day.
TDateTime NextMonthDay(TDateTime s, int day, int everyMonths);

// The ordinal day of the month of `s` when later than `s`, else that of the
// month `everyMonths` on.
TDateTime NextMonthOrdinal(TDateTime s, int ordinal, int dayKind, int everyMonths);

// Day `day` of month `month0` (0 = January) in the year of `s` when it exists
// and is later than `s`, else in the first later year that has it. Dates that
// never exist (30 February, 31 April ...) give 0.
TDateTime NextYearDay(TDateTime s, int month0, int day);

// The ordinal day of month `month0` in the year of `s` when later than `s`,
// else the same in the following year.
TDateTime NextYearOrdinal(TDateTime s, int ordinal, int dayKind, int month0);
