#include "core/recurrence/repeatdatestableitem.h"

#include <algorithm>

bool TRepeatDatesTableItem::contains(TDateTime day) const
{
    if (m_days.empty() || day > m_maxDay)
        return false;
    return std::any_of(m_days.begin(), m_days.end(),
                       [day](const TRepeatDay &d) { return d.day == day; });
}

void TRepeatDatesTableItem::add(TDateTime day, bool original)
{
    // Expansion produces days in ascending order, so the common case needs
    // no search.
    if (contains(day))
        return;
    if (m_days.empty() || day > m_maxDay)
        m_maxDay = day;
    m_days.push_back({day, original});
}
