#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"

#include <QString>
#include <QStringList>

class SettingsStore;

// The values an external-calendar pass works with: its date window, the
// filter text for one day, the provider's lines, and the sources setting.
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

// "[Start] < '<D + 1>' AND [End] > '<D>'", the dates in "ddddd t". Never cut:
// the text is handed over whole, however long the user's formats make it.
QString FilterText(TDateTime day, const TFormatSettings &fs);

struct Appointment
{
    QString subject;
    QString body;
    bool allDay = false;
    TDateTime start = 0;
    TDateTime end = 0;
    // Where it comes from: the source's name, then the event's UID and its
    // occurrence, one a line. A provider that gives none is identified by
    // subject, start and end.
    QString identity;
    QString sourceName() const { return identity.section(u'\n', 0, 0); }
};
struct Task
{
    QString subject;
    TDateTime start = 0;
    bool done = false;
    QString source;
};
// Comma text: appointment fields 0 subject, 1 body, 2 identity, 5 all-day,
// 6 start, 7 end; task fields 0 subject, 1 start, 2 done, 3 source. Numbers
// use '.'. False for a line without the fields.
bool ParseAppointmentLine(const QString &line, Appointment &out);
bool ParseTaskLine(const QString &line, Task &out);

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
