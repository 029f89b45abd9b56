#pragma once

#include "core/datetime/datetime.h"
#include "core/store/repeatrule.h"

#include <cstdint>
#include <optional>
#include <vector>

// The occurrences of one recurrence rule, answered for any range of days on
// demand, so a series without end reaches as far as anybody looks and costs
// nothing for the days nobody looks at.
//
// The first occurrence is the rule's own start. Every further one keeps the
// start's time of day. "End after" N gives N occurrences in all; an end-by
// date is never passed (occurrences before it; a weekly rule also on the
// date itself when the series starts at midnight). Nothing lies beyond
// 31 December 9999.
//
// Values outside what the editor writes are read safely: a count above 9999
// counts as 9999; an interval, day, month or kind out of range leaves the
// series with its start only. Either is logged once, when the series is made.
class TRuleSeries
{
public:
    using Day = std::int64_t; // whole day number of a date value

    static constexpr int MaxCount = 9999;
    static constexpr int MaxInterval = 99;

    // `spanDays`: the days one occurrence covers (the owner's start to end
    // day, inclusive); values below 1 count as 1.
    TRuleSeries(const TRepeatRule &rule, int spanDays);

    int ruleId() const { return m_ruleId; }
    int spanDays() const { return m_span; }
    Day firstDay() const { return m_startDay; }
    // Whether anything follows the start.
    bool repeats() const { return m_kind != Kind::StartOnly; }

    // Calls f(day) for every occurrence start day in [from, to), ascending.
    template <class F>
    void ForEachStart(Day from, Day to, F &&f) const
    {
        if (m_startDay >= from && m_startDay < to)
            f(m_startDay);
        for (auto d = seek(std::max(from, m_startDay + 1)); d && *d < to; d = seek(*d + 1))
            f(*d);
    }
    std::vector<Day> Starts(Day from, Day to) const;
    bool StartsOn(Day day) const;
    // The latest occurrence start before `day`.
    std::optional<Day> LastStartBefore(Day day) const;
    // Whether an occurrence covers `day` (its start day or a later one).
    bool Covers(Day day) const;
    // The last start day; nothing for a series without end.
    std::optional<Day> LastStart() const;

    // The EndDateTime a rule's row is given after expansion: the zero value
    // for a rule without end; for a counted rule the later of the last day
    // covered and the stored end's day, at the start's time of day; nothing
    // for an end-by rule.
    std::optional<TDateTime> EndWriteBack() const;

private:
    enum class Kind { StartOnly, EveryNDays, Weekdays, WeekendDays, Weekly, MonthDay, MonthOrdinal, YearDay, YearOrdinal };
    enum class EndMode { None, ByDate, Count };

    // First start after the rule's own on or after `from` (at least the day
    // after the start) within the end.
    std::optional<Day> seek(Day from) const;
    // The same without regard to the end.
    std::optional<Day> seekPattern(Day from) const;
    bool withinEnd(Day day) const;
    void sanitize(const TRepeatRule &rule);

    int m_ruleId = 0;
    Kind m_kind = Kind::StartOnly;
    EndMode m_endMode = EndMode::None;
    Day m_startDay = 0;
    double m_time = 0;   // time of day of the start
    int m_span = 1;
    int m_interval = 1;  // days, weeks or months
    int m_mask = 0;      // weekly
    int m_day = 1;       // monthly / yearly by day
    int m_month = 1;     // yearly, 1..12
    int m_ordinal = 0;
    int m_dayKind = 0;
    Day m_firstWeek = 0; // weekly: the first Sunday examined after the start's week
    TDateTime m_endBy = 0;
    TDateTime m_storedEnd = 0;
    Day m_lastPattern = 0; // count mode: last start after the first; below the start when none
    int m_count = 0;
};
