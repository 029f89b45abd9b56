/*
 * Checks that recurrence controls become a stored rule row and load back from one.
 * RuleFromControls turns the control fields into the five stored columns plus start, end and
 * occurrence count. ControlsFromRule reads a row back into the controls. DefaultsFor seeds the
 * controls from a selected date. Each case writes a rule, loads it into differently seeded
 * controls and writes it again to confirm that the row survives the round trip.
 */
#include "core/store/recurrencecontrols.h"

#include <gtest/gtest.h>

using namespace Recurrence;

namespace {

// The five stored columns are gathered into one value so that a failing case reports all of them
// together.
struct Values { int type, subtype, p1, p2, p3; };

Values valuesOf(const TRepeatRule &r)
{
    return {r.recType, r.recSubtype, r.recParam1, r.recParam2, r.recParam3};
}

bool operator==(const Values &a, const Values &b)
{
    return a.type == b.type && a.subtype == b.subtype && a.p1 == b.p1 && a.p2 == b.p2 && a.p3 == b.p3;
}

// Lets gtest print both sides of a failed Values comparison as five comma-separated numbers.
std::ostream &operator<<(std::ostream &os, const Values &v)
{
    return os << v.type << "," << v.subtype << "," << v.p1 << "," << v.p2 << "," << v.p3;
}

} // namespace

TEST(RecurrenceControls, RuleFromControlsAndBack)
{
    const TDateTime start = EncodeDateTime(2010, 3, 1, 9, 0);
    const TDateTime end = EncodeDateTime(2010, 3, 1, 9, 30);
    TRecurrenceControls base;

    struct Case { const char *what; TRecurrenceControls controls; Values stored; };
    // Each case starts from a copy of the default-built controls, so only the fields its lambda
    // sets differ from the base.
    auto with = [&](auto change) {
        TRecurrenceControls c = base;
        change(c);
        return c;
    };
    // Fields of other variants are not stored: "every weekday" sets dailyEvery to 4 yet stores 0.
    // The weekly mask MondayBit | ThursdayBit is stored as 18 in the second parameter. Yearly
    // months are zero-based, so February is 1.
    const Case cases[] = {
        {"every 3 days", with([](auto &c) { c.kind = 0; c.dailyEvery = 3; }), {0, 0, 3, 0, 0}},
        {"every weekday", with([](auto &c) { c.kind = 0; c.dailyVariant = 1; c.dailyEvery = 4; }), {0, 1, 0, 0, 0}},
        {"every weekend day", with([](auto &c) { c.kind = 0; c.dailyVariant = EveryWeekendDay; }), {0, 3, 0, 0, 0}},
        {"Monday and Thursday every 2 weeks",
         with([](auto &c) { c.kind = 1; c.weeklyEvery = 2; c.weekdayMask = MondayBit | ThursdayBit; }), {1, 0, 2, 18, 0}},
        {"day 15 of every 2 months",
         with([](auto &c) { c.kind = 2; c.monthlyDay = 15; c.monthlyEvery = 2; }), {2, 0, 15, 2, 0}},
        {"last Friday of every 3 months",
         with([](auto &c) { c.kind = 2; c.monthlyByOrdinal = true; c.monthlyOrdinal = 4; c.monthlyDayKind = 8;
                            c.monthlyOrdinalEvery = 3; }),
         {2, 1, 4, 8, 3}},
        {"every 29 February", with([](auto &c) { c.kind = 3; c.yearlyMonth = 1; c.yearlyDay = 29; }), {3, 0, 1, 29, 0}},
        {"second weekend day of March",
         with([](auto &c) { c.kind = 3; c.yearlyByOrdinal = true; c.yearlyOrdinal = 1; c.yearlyDayKind = 2;
                            c.yearlyOrdinalMonth = 2; }),
         {3, 1, 1, 2, 2}},
    };
    for (const Case &c : cases) {
        const TRepeatRule r = c.controls.RuleFromControls(start, end);
        EXPECT_EQ(valuesOf(r), c.stored) << c.what;
        // None of these cases sets a fourth parameter, and the row always starts at the start
        // passed in.
        EXPECT_EQ(r.recParam4, 0);
        EXPECT_EQ(r.startDateTime, start);
        // Loading the rule into other controls and writing it again gives
        // the same row.
        TRecurrenceControls other = TRecurrenceControls::DefaultsFor(EncodeDate(2011, 7, 7), 0);
        // The target controls are seeded from an unrelated date. If the rule left any field unset,
        // that field would show the seeded value instead of the stored one.
        other.ControlsFromRule(r);
        EXPECT_EQ(valuesOf(other.RuleFromControls(start, end)), c.stored) << c.what;
    }
}

// Stored subtypes 2 and 3 both load as the weekend-day variant, while writing that variant
// produces 3.
TEST(RecurrenceControls, DailySubtypeTwoLoadsAsWeekend)
{
    TRepeatRule r;
    r.recType = 0;
    r.recSubtype = 2;
    TRecurrenceControls c;
    c.ControlsFromRule(r);
    EXPECT_EQ(c.kind, Recurrence::Daily);
    EXPECT_EQ(c.dailyVariant, Recurrence::EveryWeekendDay);
}

// No end date stores -1 occurrences and ignores the count text. An end date stores 0 occurrences
// and keeps only the date, so 13:00 is dropped. In every case except the end-date one, the row's
// end is the appointment end.
TEST(RecurrenceControls, EndFields)
{
    const TDateTime start = EncodeDateTime(2010, 3, 1, 9, 0);
    const TDateTime end = EncodeDateTime(2010, 3, 1, 9, 30);
    struct Case { int mode; QString count; TDateTime endBy; int occ; TDateTime rowEnd; int loadsAs; };
    const Case cases[] = {
        {TRecurrenceControls::NoEndDate, "7", 0, -1, end, TRecurrenceControls::NoEndDate},
        {TRecurrenceControls::EndAfter, "12", 0, 12, end, TRecurrenceControls::EndAfter},
        // An empty count field stores 0, which reads back as "End by".
        {TRecurrenceControls::EndAfter, "", 0, 0, end, TRecurrenceControls::EndBy},
        {TRecurrenceControls::EndBy, "2", EncodeDateTime(2010, 5, 1, 13, 0), 0, EncodeDate(2010, 5, 1),
         TRecurrenceControls::EndBy},
    };
    for (const Case &c : cases) {
        TRecurrenceControls controls;
        controls.endMode = c.mode;
        controls.endAfterText = c.count;
        controls.endByDate = c.endBy;
        const TRepeatRule r = controls.RuleFromControls(start, end);
        EXPECT_EQ(r.endOccurences, c.occ) << c.mode << " " << c.count.toStdString();
        EXPECT_EQ(r.endDateTime, c.rowEnd);
        TRecurrenceControls back;
        back.ControlsFromRule(r);
        EXPECT_EQ(back.endMode, c.loadsAs);
        // The count text is compared only when a count was stored, because other end modes keep no
        // count.
        if (c.occ > 0) {
            EXPECT_EQ(back.endAfterText, c.count);
        }
    }
}

// An unknown type leaves the kind unchanged. An ordinal of 11 keeps the old value 2, yet the day
// kind 5 from the same row is still loaded.
TEST(RecurrenceControls, OutOfRangeValuesLeaveControls)
{
    TRecurrenceControls c;
    c.kind = Recurrence::Monthly;
    c.monthlyOrdinal = 2;
    TRepeatRule r;
    r.recType = 9;
    r.endOccurences = -1;
    c.ControlsFromRule(r);
    EXPECT_EQ(c.kind, Recurrence::Monthly);

    r.recType = 2;
    r.recSubtype = 1;
    r.recParam1 = 11; // no such ordinal
    r.recParam2 = 5;
    r.recParam3 = 2;
    c.ControlsFromRule(r);
    EXPECT_EQ(c.monthlyOrdinal, 2);
    EXPECT_EQ(c.monthlyDayKind, 5);
}

TEST(RecurrenceControls, DefaultsFollowTheSelectedDate)
{
    // Thursday 25 March 2010.
    const auto c = TRecurrenceControls::DefaultsFor(EncodeDate(2010, 3, 25), EncodeDateTime(2010, 1, 2, 15, 0));
    // A Thursday selects the weekly kind with only ThursdayBit set. The selected day fills the
    // monthly and yearly day fields, March becomes month 2, and the end date takes only the date
    // part of the second argument.
    EXPECT_EQ(c.kind, Recurrence::Weekly);
    EXPECT_EQ(c.weekdayMask, ThursdayBit);
    EXPECT_EQ(c.monthlyDay, 25);
    EXPECT_EQ(c.monthlyOrdinal, 3);
    EXPECT_EQ(c.monthlyDayKind, 7);
    EXPECT_EQ(c.yearlyMonth, 2);
    EXPECT_EQ(c.yearlyDay, 25);
    EXPECT_EQ(c.yearlyOrdinalMonth, 2);
    EXPECT_EQ(c.endMode, TRecurrenceControls::NoEndDate);
    EXPECT_EQ(c.endAfterText, QStringLiteral("2"));
    EXPECT_EQ(c.endByDate, EncodeDate(2010, 1, 2));
    EXPECT_EQ(TRecurrenceControls::DefaultsFor(EncodeDate(2010, 3, 28), 0).monthlyOrdinal, 4);
    // Ordinals are zero-based: 6 March falls in the month's first week and gives 0.
    EXPECT_EQ(TRecurrenceControls::DefaultsFor(EncodeDate(2010, 3, 6), 0).monthlyOrdinal, 0);
}
