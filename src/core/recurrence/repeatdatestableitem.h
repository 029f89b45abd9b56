#pragma once

#include "core/datetime/datetime.h"

#include <vector>

// One day covered by a rule: `original` is true for the first day of an
// occurrence, false for a further day of a multi-day occurrence.
struct TRepeatDay
{
    TDateTime day = 0; // midnight
    bool original = true;
    friend bool operator==(const TRepeatDay &, const TRepeatDay &) = default;
};

// The days one rule covers, in the order they were produced. A day is never
// entered twice.
class TRepeatDatesTableItem
{
public:
    explicit TRepeatDatesTableItem(int ruleId) : m_ruleId(ruleId) {}

    int ruleId() const { return m_ruleId; }
    const std::vector<TRepeatDay> &days() const { return m_days; }
    bool isEmpty() const { return m_days.empty(); }

    bool contains(TDateTime day) const;
    // Adds the day unless it is already present (then its flag stays).
    void add(TDateTime day, bool original);
    // The latest day held; 0 when empty.
    TDateTime lastDay() const { return m_days.empty() ? 0 : m_maxDay; }

private:
    int m_ruleId;
    std::vector<TRepeatDay> m_days;
    TDateTime m_maxDay = 0;
};
