#pragma once

#include "core/datetime/datetime.h"

#include <QString>
#include <QStringList>

class SettingsStore;

// The values an external-calendar pass works with: its date window, the
// provider's entries, the mirrored notes' GUIDs, and the sources setting.
namespace OutlookData {

// The pass's window from now (truncated to the minute) and the settings
// "PrevOTLNotes" (0..3: 1, 2, 3 weeks, one month back) and "NextOTLNotes"
// (0..5: 1, 2, 3 weeks, one, two, three months ahead). A month step that
// lands on a day the month lacks takes that month's last day.
struct Window
{
    TDateTime start = 0;
    TDateTime end = 0;
    // Every calendar day from the start's day to the end's day, both included.
    TDateTime firstDay() const { return DateOf(start); }
    int dayCount() const;
};
Window DateWindow(TDateTime now, int prevSetting, int nextSetting);

// One occurrence as the provider gives it. Its identity is where it comes
// from: the source, the event's UID and its RECURRENCE-ID.
struct Appointment
{
    QString subject;
    QString body;
    bool allDay = false;
    TDateTime start = 0;
    TDateTime end = 0;
    QString source;
    QString uid;
    QString recurrenceId; // iCalendar form: "20260210" or "20260210T090000Z"
    QString sourceName() const { return source; }
    // The source's name, the UID (or, for an event without one, its
    // subject) and the occurrence, one a line. The same on every pass for the
    // same occurrence, and the same as mirrored notes written by earlier
    // versions carry in their GUIDs.
    QString identity() const;
};
struct Task
{
    QString subject;
    TDateTime start = 0;
    bool done = false;
    QString source;
    QString uid;
};

// An occurrence's key within its event: "D" and the Julian day of a date,
// "T" and the UTC milliseconds since 1970 of a time; a RECURRENCE-ID in
// another form is kept as it is.
QString OccurrenceKey(const QString &recurrenceId);

// The part of an appointment that lies within day `day`: an all-day end at
// midnight moves back one millisecond, then start and end are kept inside
// the day.
void ClipToDay(const Appointment &a, TDateTime day, TDateTime &start, TDateTime &end);

// What subjects are compared by: lower case, cut to the storage length 255.
QString MatchKey(const QString &subject);

// The GUID of a mirrored note: the same for the same occurrence on the same
// day on every pass, so a refresh finds each of its notes again. Its first
// group is the source's tag (SourceTag), so the notes of a source that
// failed can be told apart without reading the source.
QString MirrorGuid(const Appointment &a, TDateTime day);
QString SourceTag(const QString &sourceName);
QString SourceTagOfGuid(const QString &guid);

// The setting "OTLSources": one source a line. Without the setting, the
// desktop groupware's local calendar and task files.
inline constexpr char SourcesSetting[] = "OTLSources";
QStringList DefaultSources();
QStringList ReadSources(const SettingsStore &settings);
bool WriteSources(SettingsStore &settings, const QStringList &sources);

} // namespace OutlookData
