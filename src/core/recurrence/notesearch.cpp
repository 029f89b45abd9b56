/*
 * Runs the note search over the calendar's day buckets and keeps the day and line of the last hit,
 * so each FindNext resumes after it. A search resumes inside the bucket of the last hit's day; if
 * that bucket is gone, it starts again from the first bucket. When nothing matches, the state is
 * reset, so the next call is a fresh search.
 */
#include "core/recurrence/notesearch.h"

#include "core/recurrence/calendardatalist.h"
#include "core/store/userprompt.h"

#include <cmath>

void TNoteSearch::Start(const QString &text)
{
    m_text = text;
    m_lastDay = 0;
    m_lastPosition = -1;
}

TNoteSearch::Hit TNoteSearch::FindNext(const TCalendarDataList &calendar, UserPrompt &prompt)
{
    // Day 0 marks a fresh search, as left by Start and by a failed search.
    const bool fresh = m_lastDay == 0;
    const QString wanted = m_text.toLower();
    const auto &buckets = calendar.buckets();
    auto it = buckets.end();
    if (!fresh)
        it = buckets.find(static_cast<std::int64_t>(std::floor(m_lastDay)));
    const bool resumeInDay = it != buckets.end();
    if (!resumeInDay)
        it = buckets.begin();
    for (bool first = true; it != buckets.end(); ++it, first = false) {
        // The day as listed, later occurrences of recurring notes included,
        // so the position is that of the line on screen.
        const TCalendarDataItem *listed = calendar.DayBucket(it->second->day());
        if (!listed)
            continue;
        const TCalendarDataItem &bucket = *listed;
        const TDateTime day = bucket.day();
        for (int i = first && resumeInDay ? m_lastPosition + 1 : 0; i < bucket.count(); ++i) {
            const TLBoxNoteData *e = bucket.entry(i);
            const TDateTime offset = e->start - day;
            // An offset in [0, 1) keeps only entries whose start falls on this day.
            if (offset >= 0 && offset < 1 && e->subject.toLower().contains(wanted)) {
                m_lastDay = day;
                m_lastPosition = i;
                return {true, day, i};
            }
        }
    }
    m_lastDay = 0;
    m_lastPosition = -1;
    prompt.ShowMessage(UserPrompt::Icon::Information, UserPrompt::ApplicationTitle(),
                       fresh ? QStringLiteral("Not found.") : QStringLiteral("No more matching Notes."));
    return {};
}
