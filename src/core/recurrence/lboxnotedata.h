#pragma once

#include "core/datetime/datetime.h"
#include "core/store/entryref.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TRuleSeries;

// One note, or one alarm without a note, as the day lists show it and the
// alarm scheduler reads it. The same entry stands in every day it covers.
class TLBoxNoteData
{
public:
    enum Flag : int {
        IsNote = 1,   // clear for an alarm without a note
        HasAlarm = 2, // a note with an alarm; always set for an alarm
        Recurs = 4,
        AllDay = 8,   // never set for an alarm
    };

    int flags = 0;
    QString subject; // the row's Text when its Subject is blank
    bool subjectIsText = false; // the row's Subject was blank
    int id = 0;      // NOTES id, or ALARMS id for an alarm without a note
    int layerId = 0;
    int ruleId = 0;
    TDateTime start = 0;
    TDateTime end = 0;
    TDateTime alarmTime = 0;     // due time of a note's alarm; 0 otherwise
    TDateTime lastActivated = 0; // when the alarm last rang
    // The occurrences of a recurring entry; none for a single one (or one
    // whose rule is missing), which occurs on its start day only.
    std::shared_ptr<const TRuleSeries> series;
    // Order of loading: among entries with equal keys a day lists the
    // earlier loaded first.
    std::uint64_t seq = 0;

    bool isNote() const { return flags & IsNote; }
    bool hasAlarm() const { return flags & HasAlarm; }
    bool recurs() const { return flags & Recurs; }
    bool isAllDay() const { return flags & AllDay; }
    EntryKind kind() const { return isNote() ? EntryKind::Note : EntryKind::Alarm; }
    TEntryRef ref() const { return {id, kind()}; }

    // Hint of a day-list line: subject and text on two lines, or the one of
    // them that is not empty. The text is not kept in the entry; the caller
    // reads it from the row.
    QString hintText(const QString &text) const;

    // The entry of a NOTES row. `alarmTime` and `lastActivated` come from the
    // note's ALARMS row when it has one.
    static TLBoxNoteData fromNote(int id, const QString &subject, const QString &text, int layerId,
                                  int alarmId, int repeatId, bool allDay, TDateTime start,
                                  TDateTime end, TDateTime alarmTime, TDateTime lastActivated);
    // The entry of an ALARMS row without a note. It has no end of its own and
    // ends at its start.
    static TLBoxNoteData fromAlarm(int id, const QString &subject, const QString &text,
                                   int layerId, int repeatId, TDateTime start,
                                   TDateTime lastActivated);

    // Whether the entry's own (first) occurrence was taken out of its
    // series: then it stands on no day of its own.
    bool ownStartExcluded() const;
    // Whether an occurrence starts on `day` (midnight).
    bool hasDay(TDateTime day) const;
    // The days (midnight) in [from, to) on which an occurrence starts.
    std::vector<TDateTime> OccurrenceDays(TDateTime from, TDateTime to) const;
    // Whether an occurrence covers `day`, its start day or a later one.
    bool coversDay(TDateTime day) const;
    // Number of days one occurrence covers (1 for an entry within one day).
    int spanDays() const;
    // True when `day` lies strictly inside one of the occurrences (after its
    // first day and before its last).
    bool dayInsideOccurrence(TDateTime day) const;

    // The in-bucket order of subjects: their lower-case forms compared, as
    // QString::compare(a.toLower(), b.toLower()) does, without making them.
    static int CompareSubjects(const TLBoxNoteData &a, const TLBoxNoteData &b);
};
