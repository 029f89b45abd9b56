#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"

#include <QString>

// Reading a time of day as people type it into a time box, and the format
// the box shows times in.

// Free typing such as 9, 930, 0930, 9:30, 9.45, 9:30pm, 9p or 21:30: hour and
// minute as typed, with a trailing a/am or p/pm applied. False for a text
// that is no valid time (25:00, 9:75, five digits, letters, nothing).
bool ReadTimeText(const QString &text, int &hour, int &minute);

// A short time format with two-digit hours and minutes ("h:nn ampm" gives
// "hh:nn ampm"); quoted literals and the AM/PM markers are left alone.
QString TimeDisplayFormat(const QString &shortTimeFormat);

// A text read against the display format of the settings' short time format
// (two-digit fields at the format's places, the settings' AM/PM strings);
// 1.0 when it gives no valid time.
TDateTime ReadTimeInDisplayFormat(const QString &text, const TFormatSettings &fs);
