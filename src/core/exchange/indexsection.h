#pragma once

#include "core/datetime/datetime.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The index section of an exchange file: INI text (CR LF line ends) with a
// by-date index of the exported notes, their recurrence kind and the
// exported tasks. Written on every export, never read.
class TIndexSection
{
public:
    // Recurrence kinds of the index.
    enum Kind { NoRepeat = 0, RepeatWeek = 1, RepeatBiWeek = 2, RepeatMonth = 3, RepeatYear = 4 };

    struct Note
    {
        TDateTime start = 0;
        QString subject;
        int kind = NoRepeat;
    };
    struct Task
    {
        QString subject;
        bool done = false;
    };

    // The kind of a note from its rule (type and week interval); `hasRule`
    // false gives NoRepeat.
    static int KindOf(bool hasRule, int recType, int weekInterval);

    // Notes and tasks in export order; either list may be empty when that
    // kind is not exported (`notesExported`/`tasksExported` false leaves
    // their sections out).
    static QByteArray Build(const std::vector<Note> &notes, bool notesExported,
                            const std::vector<Task> &tasks, bool tasksExported, TDateTime today);
};
