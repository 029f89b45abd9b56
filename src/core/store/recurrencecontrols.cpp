/*
 * Converts between the recurrence dialog's control values and a TRepeatRule. DefaultsFor derives
 * starting controls from a selected date. RuleFromControls packs the fields of the chosen kind
 * into the rule's subtype and numbered params, plus the end mode. ControlsFromRule unpacks a rule,
 * setting only the fields of the rule's kind and keeping any field whose stored value is out of
 * range. Months are 0-based in the controls, which is why month values are range-checked against 0
 * to 11.
 */
#include "core/store/recurrencecontrols.h"

using namespace Recurrence;

namespace {

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// "The" ordinal of a day of the month: 1-6 First, 7-13 Second, 14-20 Third,
// 21-27 Fourth, 28-31 Last.
int ordinalOfDay(int day)
{
    return day / 7;
}

// Day-kind box index of the weekday of a date: Sunday 3 ... Saturday 9.
int dayKindOf(TDateTime date)
{
    return FirstNamedDay + DayOfWeek(date) % 7;
}

} // namespace

// Example: a selected date of 15 March gives monthlyDay and yearlyDay 15, ordinal 2 (15 / 7), and
// yearlyMonth and yearlyOrdinalMonth 2. The weekday bit and the day kinds come from the same date,
// and the end-by date starts at today.
TRecurrenceControls TRecurrenceControls::DefaultsFor(TDateTime selectedDate, TDateTime today)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(selectedDate, year, month, day);
    TRecurrenceControls c;
    c.kind = Recurrence::Weekly;
    c.dailyVariant = Recurrence::EveryNDays;
    c.dailyEvery = 1;
    c.weeklyEvery = 1;
    c.weekdayMask = WeekdayBit(selectedDate);
    c.monthlyByOrdinal = false;
    c.monthlyDay = day;
    c.monthlyEvery = 1;
    c.monthlyOrdinal = ordinalOfDay(day);
    c.monthlyDayKind = dayKindOf(selectedDate);
    c.monthlyOrdinalEvery = 1;
    c.yearlyByOrdinal = false;
    c.yearlyMonth = month - 1;
    c.yearlyDay = day;
    c.yearlyOrdinal = ordinalOfDay(day);
    c.yearlyDayKind = dayKindOf(selectedDate);
    c.yearlyOrdinalMonth = month - 1;
    c.endMode = NoEndDate;
    c.endAfterText = QStringLiteral("2");
    c.endByDate = DateOf(today);
    return c;
}

TRepeatRule TRecurrenceControls::RuleFromControls(TDateTime ownerStart, TDateTime ownerEnd) const
{
    TRepeatRule r;
    r.recType = kind;
    // Each kind uses the params differently: weekly keeps the interval in param1 and the weekday
    // bits in param2, masked so that stray bits are dropped. Monthly by day keeps the day and then
    // the interval; yearly by day keeps the month and then the day.
    switch (kind) {
    case Recurrence::Daily:
        if (dailyVariant == Recurrence::EveryWeekday || dailyVariant == Recurrence::EveryWeekendDay) {
            r.recSubtype = dailyVariant;
        } else {
            r.recSubtype = Recurrence::EveryNDays;
            r.recParam1 = dailyEvery;
        }
        break;
    case Recurrence::Weekly:
        r.recSubtype = 0;
        r.recParam1 = weeklyEvery;
        r.recParam2 = weekdayMask & AllWeekdayBits;
        break;
    case Recurrence::Monthly:
        if (monthlyByOrdinal) {
            r.recSubtype = ByOrdinal;
            r.recParam1 = monthlyOrdinal;
            r.recParam2 = monthlyDayKind;
            r.recParam3 = monthlyOrdinalEvery;
        } else {
            r.recSubtype = ByDay;
            r.recParam1 = monthlyDay;
            r.recParam2 = monthlyEvery;
        }
        break;
    case Recurrence::Yearly:
        if (yearlyByOrdinal) {
            r.recSubtype = ByOrdinal;
            r.recParam1 = yearlyOrdinal;
            r.recParam2 = yearlyDayKind;
            r.recParam3 = yearlyOrdinalMonth;
        } else {
            r.recSubtype = ByDay;
            r.recParam1 = yearlyMonth;
            r.recParam2 = yearlyDay;
        }
        break;
    // Any other kind sets only recType, so the subtype and params 1 to 3 keep whatever TRepeatRule
    // starts with.
    default: break;
    }
    r.recParam4 = 0;
    r.startDateTime = ownerStart;
    switch (endMode) {
    case EndAfter: {
        bool ok = false;
        // Text that is not a positive whole number stores 0. For example, " 5 " gives 5, while
        // "abc" or "-3" give 0.
        const int n = endAfterText.trimmed().toInt(&ok);
        r.endOccurences = ok && n > 0 ? n : 0;
        r.endDateTime = ownerEnd;
        break;
    }
    case EndBy:
        // EndByDate in endOccurences marks the date mode, so that field then holds no count.
        r.endOccurences = EndByDate;
        r.endDateTime = DateOf(endByDate);
        break;
    default:
        r.endOccurences = NoEnd;
        r.endDateTime = ownerEnd;
        break;
    }
    return r;
}

void TRecurrenceControls::ControlsFromRule(const TRepeatRule &rule)
{
    // Only the fields of the rule's kind are set, so the fields of every other kind keep their
    // prior values.
    switch (rule.recType) {
    case Recurrence::Daily:
        kind = Recurrence::Daily;
        if (rule.recSubtype == Recurrence::EveryNDays) {
            dailyVariant = Recurrence::EveryNDays;
            dailyEvery = rule.recParam1;
        } else if (rule.recSubtype == Recurrence::EveryWeekday) {
            dailyVariant = Recurrence::EveryWeekday;
        } else {
            // Any other subtype (2 included) shows the weekend variant.
            dailyVariant = Recurrence::EveryWeekendDay;
        }
        break;
    case Recurrence::Weekly:
        kind = Recurrence::Weekly;
        weeklyEvery = rule.recParam1;
        weekdayMask = rule.recParam2 & AllWeekdayBits;
        break;
    case Recurrence::Monthly:
        kind = Recurrence::Monthly;
        if (rule.recSubtype == ByDay) {
            monthlyByOrdinal = false;
            monthlyDay = rule.recParam1;
            monthlyEvery = rule.recParam2;
        } else {
            monthlyByOrdinal = true;
            // An ordinal or day kind out of range is ignored, and the field keeps its current
            // value.
            if (inRange(rule.recParam1, 0, LastOrdinal))
                monthlyOrdinal = rule.recParam1;
            if (inRange(rule.recParam2, AnyDay, LastNamedDay))
                monthlyDayKind = rule.recParam2;
            monthlyOrdinalEvery = rule.recParam3;
        }
        break;
    case Recurrence::Yearly:
        kind = Recurrence::Yearly;
        if (rule.recSubtype == ByDay) {
            yearlyByOrdinal = false;
            if (inRange(rule.recParam1, 0, 11))
                yearlyMonth = rule.recParam1;
            yearlyDay = rule.recParam2;
        } else {
            yearlyByOrdinal = true;
            if (inRange(rule.recParam1, 0, LastOrdinal))
                yearlyOrdinal = rule.recParam1;
            if (inRange(rule.recParam2, AnyDay, LastNamedDay))
                yearlyDayKind = rule.recParam2;
            if (inRange(rule.recParam3, 0, 11))
                yearlyOrdinalMonth = rule.recParam3;
        }
        break;
    default: break;
    }
    // Any endOccurences other than the two markers is a count. It is shown as text (10 gives
    // "10"), which RuleFromControls parses back.
    if (rule.endOccurences == NoEnd) {
        endMode = NoEndDate;
    } else if (rule.endOccurences == EndByDate) {
        endMode = EndBy;
        endByDate = DateOf(rule.endDateTime);
    } else {
        endMode = EndAfter;
        endAfterText = QString::number(rule.endOccurences);
    }
}
