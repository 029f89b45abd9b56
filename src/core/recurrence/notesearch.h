#pragma once

#include "core/datetime/datetime.h"

#include <QString>

class TCalendarDataList;
class UserPrompt;

// "Find" and "Find Next" over the loaded notes: the next entry, in day
// order, that starts on its day and whose subject contains the search text
// in any letter case. Only the first occurrence of a recurring note starts on
// a day of its own, so only that one is found.
class TNoteSearch
{
public:
    struct Hit
    {
        bool found = false;
        TDateTime date = 0; // the day to go to
        int position = -1;  // the line to select in that day's list
    };

    // "Find" confirmed: a fresh search for `text`.
    void Start(const QString &text);
    // "Find Next": searches on from the last hit. Without a match the state
    // is reset and the user is told "Not found." (fresh search) or "No more
    // matching Notes.".
    Hit FindNext(const TCalendarDataList &calendar, UserPrompt &prompt);

    const QString &text() const { return m_text; }
    TDateTime lastDay() const { return m_lastDay; }
    int lastPosition() const { return m_lastPosition; }

private:
    QString m_text;
    TDateTime m_lastDay = 0; // 0 for a fresh search
    int m_lastPosition = -1;
};
