#pragma once

#include "core/calendar/signperiods.h"
#include "core/datetime/datetime.h"

#include <QString>

class TZodiacDefinition;

// Which range of days the notes list covers, as the print dialog offers it.
enum class TPrintRangeChoice { Today, ThisWeek, ThisMonth, NextWeek, NextMonth, Custom };

// Whether the month buttons mean months or signs: 0 months only (a calendar
// of months), 1 months with signs available, 2 signs.
enum class TPrintRangeMode { MonthOnly = 0, Month = 1, Sign = 2 };

// The mode the dialog opens with: signs for a calendar of signs.
TPrintRangeMode InitialPrintRangeMode(bool signCalendar);
// The toggle button: months only stays, otherwise months and signs swap.
TPrintRangeMode ToggledPrintRangeMode(TPrintRangeMode mode);

// The captions that follow the mode.
struct TPrintRangeTexts
{
    bool toggleEnabled = false;
    QString toggleHint;
    QString thisMonth;
    QString nextMonth;
    QString restOfMonth;
};
TPrintRangeTexts PrintRangeTexts(TPrintRangeMode mode);

// What the range is computed from.
struct TPrintRangeOptions
{
    TPrintRangeChoice choice = TPrintRangeChoice::ThisWeek;
    TPrintRangeMode mode = TPrintRangeMode::MonthOnly;
    bool restOfWeek = true;
    bool restOfMonth = true; // also "the rest of this sign"
    TDateTime customStart = 0;
    TDateTime customEnd = 0;
};

// The first and last day (both whole days) of the notes list. `today` is
// taken at 00:00; weeks run Monday to Sunday or Sunday to Saturday; signs are
// those of `definition`.
TPeriod GetPrintRange(const TPrintRangeOptions &options, TDateTime today, bool weekStartsOnMonday,
                      const TZodiacDefinition &definition);
