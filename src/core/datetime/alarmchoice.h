#pragma once

#include "core/datetime/datetime.h"

#include <QStringList>
#include <array>

// The choices of the alarm-time box: how long before a note's start its alarm
// rings. The index is the item's position in the box.
constexpr int AlarmChoiceCount = 12;
constexpr std::array<const char *, AlarmChoiceCount> AlarmChoiceItems = {
    "0 minutes", "5 minutes", "15 minutes", "30 minutes", "1 hour", "2 hours",
    "4 hours",   "12 hours",  "1 day",      "3 days",     "1 month", "1 year",
};
QStringList AlarmChoiceTexts();

// The alarm time for a choice: the start with one calendar field decreased
// and the result normalised (a month before 31 March is 3 March, or 2 March
// in a leap year). An index outside 0..11 gives the start unchanged.
TDateTime AlarmTimeFromChoice(int index, TDateTime start);

// The choice that turns `start` into exactly `alarm` (to the millisecond),
// 0 when they are equal; AlarmChoiceCount (12) when the alarm is after the
// start or no choice fits.
int AlarmChoiceFromTimes(TDateTime alarm, TDateTime start);

// The same with seconds and milliseconds of both ignored: the choice the
// note editor shows, so a start a millisecond after the minute (as imported
// notes have) still shows its alarm's choice.
int AlarmChoiceToTheMinute(TDateTime alarm, TDateTime start);
