#pragma once

#include "core/datetime/datetime.h"
#include "core/store/repeatrule.h"

#include <QString>
#include <optional>
#include <vector>

// The content of an exchange file, as the writer takes it and the reader
// hands it back. Date values are the raw values of the file: the import
// adjusts note times afterwards (ImportNoteTimes).

struct TExchangeAlarm
{
    TDateTime alarmTime = 0;
    TDateTime lastActivated = 0;
    int snoozeValue = 0;
    int snoozeType = 0;
    QString soundFile;
    bool playSound = false;
    friend bool operator==(const TExchangeAlarm &, const TExchangeAlarm &) = default;
};

// One occurrence taken out of a series: removed, or replaced by a note of
// its own. A series has at most one occurrence a day, so the day names it.
struct TExchangeException
{
    TDateTime day = 0;       // the occurrence's start day as the series gives it (whole day value)
    QString replacementGuid; // braced GUID of the note in its place; empty when removed
    friend bool operator==(const TExchangeException &, const TExchangeException &) = default;
};

struct TExchangeNote
{
    QString guid; // braced GUID text, without the "NOTE_" prefix
    QString subject;
    QString body;
    TDateTime start = 0;
    TDateTime end = 0;
    bool allDay = false;
    std::optional<TExchangeAlarm> alarm;
    // Writing: the note has a rule link; `rule` is empty when the rule row
    // is missing (the pattern element is then written empty). Reading: set
    // together with `rule`.
    bool hasPattern = false;
    std::optional<TRepeatRule> rule; // ids are not used
    // A series: its occurrences taken out, ascending by day.
    std::vector<TExchangeException> exceptions;
    // A note that stands in place of one occurrence of a series. Export
    // fills it, so a format that writes the two together (iCalendar's
    // RECURRENCE-ID) needs nothing held back; an import links the two
    // through the series' `exceptions` and may leave it empty.
    struct Replaced
    {
        QString seriesGuid; // braced GUID of the series' note
        TDateTime day = 0;  // the occurrence's start day as the series gives it
    };
    std::optional<Replaced> replaces;

    // Back to a note with nothing set, keeping the storage of its texts and
    // lists for the next record (and sparing a move of empty optionals, which
    // sanitizer builds warn about).
    void Clear()
    {
        guid.clear();
        subject.clear();
        body.clear();
        start = end = 0;
        allDay = false;
        alarm.reset();
        hasPattern = false;
        rule.reset();
        exceptions.clear();
        replaces.reset();
    }
};

struct TExchangeTask
{
    QString subject;
    TDateTime created = 0;
    bool done = false;
    friend bool operator==(const TExchangeTask &, const TExchangeTask &) = default;
};

struct TExchangeDocument
{
    QString layerGuid; // braced GUID text without "LAYER_"; empty when absent
    std::vector<TExchangeNote> notes;
    std::vector<TExchangeTask> tasks;
};

// Start and end of an imported note from the file's values: one millisecond
// later than written, a note ending before it starts becomes a 30-minute
// all-day note, and an all-day note ending at a midnight ends a millisecond
// before it. A note over several days keeps its end time.
struct TImportedTimes
{
    TDateTime start = 0;
    TDateTime end = 0;
    bool allDay = false;
};
TImportedTimes ImportNoteTimes(TDateTime start, TDateTime end, bool allDay);
