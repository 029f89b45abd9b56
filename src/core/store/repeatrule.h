#pragma once

#include "core/datetime/datetime.h"

// Values of a REPEAT row. Months are counted from 0 (January) in rule
// parameters; weekday bits and day kinds are fixed by the stored format.
namespace Recurrence {

enum RecType { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3 };

// Daily subtypes: 2 is not used (the weekend variant is 3).
enum DailySubtype { EveryNDays = 0, EveryWeekday = 1, EveryWeekendDay = 3 };

// Monthly and yearly subtypes.
enum DateSubtype { ByDay = 0, ByOrdinal = 1 };

// Weekday mask bits.
constexpr int SundayBit = 1;
constexpr int MondayBit = 2;
constexpr int TuesdayBit = 4;
constexpr int WednesdayBit = 8;
constexpr int ThursdayBit = 16;
constexpr int FridayBit = 32;
constexpr int SaturdayBit = 64;
constexpr int AllWeekdayBits = 127;

// Ordinals: 0 First ... 3 Fourth, 4 Last.
constexpr int LastOrdinal = 4;

// Day kinds: 0 any day, 1 Monday to Friday, 2 Saturday or Sunday,
// 3 Sunday ... 9 Saturday.
enum DayKind { AnyDay = 0, Weekday = 1, WeekendDay = 2, FirstNamedDay = 3, LastNamedDay = 9 };

// EndOccurences: -1 no end, 0 end by date, N > 0 end after N occurrences.
constexpr int NoEnd = -1;
constexpr int EndByDate = 0;

// Bit of the weekday of a date value in a weekday mask.
int WeekdayBit(TDateTime value);

} // namespace Recurrence

// One REPEAT row, as the rule list keeps it in memory.
struct TRepeatRule
{
    int id = 0;
    int noteId = 0;
    int alarmId = 0;
    int recType = Recurrence::Daily;
    int recSubtype = 0;
    int recParam1 = 0;
    int recParam2 = 0;
    int recParam3 = 0;
    int recParam4 = 0;
    int endOccurences = Recurrence::NoEnd;
    TDateTime startDateTime = 0;
    TDateTime endDateTime = 0;

    friend bool operator==(const TRepeatRule &, const TRepeatRule &) = default;
};
