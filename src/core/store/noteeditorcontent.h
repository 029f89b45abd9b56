#pragma once

#include "core/datetime/datetime.h"
#include "core/store/recurrencecontrols.h"
#include "core/store/seriesscope.h"

#include <QString>
#include <optional>

// What the note editor was opened for.
enum class TEditorMode { NewNote, EditNote, NewAlarm, EditAlarm };

// True for the modes of standalone alarms.
constexpr bool IsAlarmMode(TEditorMode mode)
{
    return mode == TEditorMode::NewAlarm || mode == TEditorMode::EditAlarm;
}
// True for the modes that edit a stored row.
constexpr bool IsEditMode(TEditorMode mode)
{
    return mode == TEditorMode::EditNote || mode == TEditorMode::EditAlarm;
}

// Everything the note editor holds: what it shows when it opens, what it
// hands over on saving and what is kept when an edit is interrupted.
struct TNoteEditorContent
{
    enum SnoozeUnit { Minutes = 0, Hours, Days, Weeks, Months, Years };
    static constexpr int NoAlarmChoice = -1;
    static constexpr int DefaultAlarmChoice = 2; // "15 minutes"

    TEditorMode mode = TEditorMode::NewNote;
    bool changed = false;
    int editedId = 0;   // the note (edit note) or alarm (edit alarm), else 0
    int layerId = 0;    // the main window's layer id kept with an interrupted edit
    int layerIndex = -1; // position in the layer box, -1 for none
    QString layerName;  // the chosen layer; empty means "Primary"

    bool allDay = true;
    TDateTime start = 0; // date plus time
    TDateTime end = 0;
    QString subject;
    QString text;

    bool alarmOn = false;
    int alarmChoice = DefaultAlarmChoice; // 0..11, or NoAlarmChoice
    // A stored alarm that no choice fits, with the start it was loaded
    // with. Saving with no choice made keeps it: unchanged while the start
    // stays in its minute, else as far before the new start as it was.
    struct KeptAlarm
    {
        TDateTime start = 0;
        TDateTime alarm = 0;
        friend bool operator==(const KeptAlarm &, const KeptAlarm &) = default;
    };
    std::optional<KeptAlarm> keptAlarm;
    bool playSound = true;
    QString soundFile;
    int snoozeValue = 5;
    int snoozeType = Minutes;

    bool recurrenceOn = false;
    TRecurrenceControls recurrence;

    // An occurrence of a recurring note being edited (`editedId` is the
    // series' note): the day it starts on and how far a save or deletion
    // reaches. None when the note itself is edited.
    struct Occurrence
    {
        TDateTime day = 0;
        TSeriesScope scope = TSeriesScope::All;
        friend bool operator==(const Occurrence &, const Occurrence &) = default;
    };
    std::optional<Occurrence> occurrence;

    // What a new note (or, in the alarm modes, a new alarm) shows for a
    // selected day: 09:00 to 09:30, all day, layer "Primary", alarm off with
    // "15 minutes", snooze 5 minutes, the given sound file played, recurrence
    // off with "Weekly" on that weekday.
    static TNoteEditorContent DefaultsFor(TEditorMode mode, TDateTime selectedDate, TDateTime today,
                                          const QString &soundFile);

    TRepeatRule RuleFromControls() const { return recurrence.RuleFromControls(start, end); }
    void ControlsFromRule(const TRepeatRule &rule) { recurrence.ControlsFromRule(rule); }

    // The checks made on saving when the end is not before the start
    // (false, nothing changed, otherwise): a weekly rule without days and a
    // yearly date that never exists switch recurrence off; an end-by date
    // before the start becomes the start date.
    bool ApplySaveChecks();

    // The layer to write: the chosen one, or "Primary".
    QString layerToWrite() const;

    friend bool operator==(const TNoteEditorContent &, const TNoteEditorContent &) = default;
};
