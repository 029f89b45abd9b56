/*
 * Builds a note editor's opening content, checks it when it is saved, and names the layer to
 * write. DefaultsFor sets up a new note or alarm for a selected day. ApplySaveChecks runs on
 * saving; it can switch recurrence off and move the end-by date. layerToWrite falls back to the
 * primary layer when no layer was chosen.
 */
#include "core/store/noteeditorcontent.h"

#include "core/store/layerlist.h"

TNoteEditorContent TNoteEditorContent::DefaultsFor(TEditorMode mode, TDateTime selectedDate,
                                                   TDateTime today, const QString &soundFile)
{
    TNoteEditorContent c;
    c.mode = mode;
    const TDateTime day = DateOf(selectedDate);
    c.start = day + EncodeTime(9, 0);
    c.end = day + EncodeTime(9, 30);
    c.allDay = true;
    c.layerName = TLayerList::PrimaryName();
    c.soundFile = soundFile;
    c.playSound = true;
    c.snoozeValue = 5;
    c.snoozeType = Minutes;
    // In the alarm modes the alarm is on but no choice is set; with NoAlarmChoice and no kept
    // alarm, NoteStore::WriteAlarm uses the start itself as the alarm time.
    const bool alarmMode = IsAlarmMode(mode);
    c.alarmOn = alarmMode;
    c.alarmChoice = alarmMode ? NoAlarmChoice : DefaultAlarmChoice;
    c.recurrenceOn = false;
    c.recurrence = TRecurrenceControls::DefaultsFor(day, today);
    return c;
}

bool TNoteEditorContent::ApplySaveChecks()
{
    if (end < start)
        return false;
    if (recurrenceOn && recurrence.kind == Recurrence::Weekly
        && (recurrence.weekdayMask & Recurrence::AllWeekdayBits) == 0)
        recurrenceOn = false;
    if (recurrenceOn && recurrence.kind == Recurrence::Yearly && !recurrence.yearlyByOrdinal) {
        // yearlyMonth is zero-based. E.g. yearlyMonth 1 with day 30 gives month 2 and day over 29,
        // so recurrence is switched off.
        const int month = recurrence.yearlyMonth + 1;
        const int day = recurrence.yearlyDay;
        // 29 February is accepted: it recurs in leap years.
        if ((month == 2 && day > 29) || ((month == 4 || month == 6 || month == 9 || month == 11) && day > 30))
            recurrenceOn = false;
    }
    // This runs whether or not recurrence is on. E.g. an end-by date of 3 March with a start on 10
    // March becomes 10 March.
    if (recurrence.endMode == TRecurrenceControls::EndBy && DateOf(recurrence.endByDate) < DateOf(start))
        recurrence.endByDate = DateOf(start);
    return true;
}

QString TNoteEditorContent::layerToWrite() const
{
    return layerName.isEmpty() ? TLayerList::PrimaryName() : layerName;
}
