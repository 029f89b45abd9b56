#pragma once

#include "core/datetime/datetime.h"
#include "core/store/repeatrule.h"

#include <algorithm>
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
// Days taken out of the series (an occurrence removed, or replaced by a
// note of its own) are skipped by every question below, the rule's own
// start included; "End after" N still counts them, as the rule still
// reaches as far.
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
    // `excluded`: the days taken out, in any order.
    TRuleSeries(const TRepeatRule &rule, int spanDays, std::vector<Day> excluded = {});

    int ruleId() const { return m_ruleId; }
    int spanDays() const { return m_span; }
    Day firstDay() const { return m_startDay; }
    // Whether anything follows the start.
    bool repeats() const { return m_kind != Kind::StartOnly; }

    // Whether the day was taken out of the series.
    bool Excludes(Day day) const { return !m_excluded.empty() && std::binary_search(m_excluded.begin(), m_excluded.end(), day); }
    bool hasExclusions() const { return !m_excluded.empty(); }
    const std::vector<Day> &excludedDays() const { return m_excluded; }

    // Calls f(day) for every occurrence start day in [from, to), ascending.
    template <class F>
    void ForEachStart(Day from, Day to, F &&f) const
    {
        // The excluded days are walked alongside, from the first one that
        // can matter: one binary search per call, then a merge.
        auto skip = std::lower_bound(m_excluded.begin(), m_excluded.end(), std::max(from, m_startDay));
        auto taken = [&](Day d) {
            while (skip != m_excluded.end() && *skip < d)
                ++skip;
            return skip != m_excluded.end() && *skip == d;
        };
        if (m_startDay >= from && m_startDay < to && !taken(m_startDay))
            f(m_startDay);
        for (auto d = seek(std::max(from, m_startDay + 1)); d && *d < to; d = seek(*d + 1))
            if (!taken(*d))
                f(*d);
    }
    std::vector<Day> Starts(Day from, Day to) const;
    bool StartsOn(Day day) const;
    // The latest occurrence start before `day`.
    std::optional<Day> LastStartBefore(Day day) const;
    // Whether an occurrence covers `day` (its start day or a later one).
    bool Covers(Day day) const;
    // The last start day; nothing for a series without end (nor for one
    // whose every start is excluded).
    std::optional<Day> LastStart() const;

    // How many starts the rule has before `day`, excluded days counted (as
    // "End after" counts them); at most MaxCount + 1.
    int PatternCountBefore(Day day) const;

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
    // LastStartBefore and LastStart without regard to excluded days.
    std::optional<Day> PatternStartBefore(Day day) const;
    std::optional<Day> patternLastStart() const;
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
    std::vector<Day> m_excluded; // ascending, no repeats
};
