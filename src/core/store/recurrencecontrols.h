#pragma once

#include "core/datetime/datetime.h"
#include "core/store/repeatrule.h"

#include <QString>

// What the note editor's recurrence page and "Range of recurrence" group
// hold. Each variant keeps its own values, as the editor has a separate box
// for each; indexes are the positions in the editor's boxes.
struct TRecurrenceControls
{
    enum EndMode { NoEndDate = 0, EndAfter = 1, EndBy = 2 };

    int kind = Recurrence::Weekly; // Recurrence::RecType

    int dailyVariant = Recurrence::EveryNDays; // Recurrence::DailySubtype, as stored
    int dailyEvery = 1; // "Every" N "day(s)"

    int weeklyEvery = 1; // "Recur every" N "week(s) on:"
    int weekdayMask = 0; // Recurrence::SundayBit ... SaturdayBit

    bool monthlyByOrdinal = false; // "The" rather than "Day"
    int monthlyDay = 1;            // "Day" D
    int monthlyEvery = 1;          // "of every" N "month(s)" of the "Day" variant
    int monthlyOrdinal = 0;        // 0 "First" ... 4 "Last"
    int monthlyDayKind = 0;        // 0 "Day" ... 9 Saturday
    int monthlyOrdinalEvery = 1;   // "of every" N "month(s)" of the "The" variant

    bool yearlyByOrdinal = false; // "The" rather than "Every"
    int yearlyMonth = 0;          // month box of "Every", 0 = January
    int yearlyDay = 1;
    int yearlyOrdinal = 0;
    int yearlyDayKind = 0;
    int yearlyOrdinalMonth = 0;   // month box of "The"

    int endMode = NoEndDate;
    QString endAfterText = QStringLiteral("2"); // the count field as typed
    TDateTime endByDate = 0;                    // taken at midnight

    // The controls' defaults for a new entry on `selectedDate`; the end-by
    // date starts at `today`.
    static TRecurrenceControls DefaultsFor(TDateTime selectedDate, TDateTime today);

    // The REPEAT values these controls stand for, for an owner lasting from
    // `ownerStart` to `ownerEnd`. Id and owner columns are left 0.
    TRepeatRule RuleFromControls(TDateTime ownerStart, TDateTime ownerEnd) const;
    // Sets the controls from a stored rule. A value that no control can
    // show leaves that control as it was.
    void ControlsFromRule(const TRepeatRule &rule);

    friend bool operator==(const TRecurrenceControls &, const TRecurrenceControls &) = default;
};
