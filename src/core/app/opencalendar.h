#pragma once

#include "core/app/busystate.h"
#include "core/calendar/signperiods.h"
#include "core/calendar/visibledays.h"
#include "core/calendar/zodiacdefinition.h"
#include "core/db/result.h"
#include "core/store/calendarchange.h"
#include "core/store/layercapabilities.h"
#include "core/store/layersdialogstate.h"
#include "core/store/notestore.h"
#include "core/store/seriesscope.h"
#include "core/store/zodiacdb.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class TaskList;
class TCalendarDataList;
class TLayerList;
class TRuleSeries;
class TSignList;
class UserPrompt;

// The open calendar: the user database and everything built on it (layers,
// the calendar data list, the note store, the task list), the sky data, the
// calendar definition with the grid model over it, and the busy state of
// background jobs. Members are declared so that each goes before what it
// is built on.
//
// While the program runs, every change of the calendar goes through here:
// its commands write through the store and bring the loaded copies (layers,
// data list, tasks) in step, then `changed` says what was touched, once per
// command or batch. Views update from that signal, never by reloading by hand.
class TOpenCalendar : public QObject
{
    Q_OBJECT
public:
    // `clock` and `prompt` must outlive the calendar.
    TOpenCalendar(const Clock &clock, UserPrompt &prompt, QObject *parent = nullptr);
    ~TOpenCalendar() override;

    const Clock &clock() const { return m_clock; }

    // --- sky: the ephemeris file Planets.zdb of the resource folder
    void OpenSky(const QString &resourceFolder);
    TSignList *signs() const { return m_signs.get(); }
    // Names and entry days of the twelve sun signs.
    const TSignEntries &sunSigns() const { return m_sunSigns; }

    // --- calendar definitions: the XML folder of the resource folder
    // Lists the definitions and loads the one `stored` names (see
    // LoadChosenDefinition). Returns the messages for the user: files that
    // were not listed or could not be loaded.
    QStringList LoadDefinitions(const QString &resourceFolder, const QString &stored,
                                const QSet<QString> &reserved);
    const TDefinitionList &definitionList() const { return m_definitionList; }
    const TZodiacDefinition &definition() const { return m_definition; }
    // Switches to the listed definition `index`. On failure the definition in
    // use stays. The selected date stays selected, in the new definition's
    // period that holds it.
    TResult ChooseDefinition(int index, const QSet<QString> &reserved);

    // --- the grid model over the definition
    TVisibleDays &days() { return m_days; }
    const TVisibleDays &days() const { return m_days; }

    // --- the user database
    // Opens data.zdb of the data folder (made from the resource folder's
    // template when missing), checks its schema and loads the layers, the
    // entries of the shown layers and the tasks.
    // The check of every page of the file is deferred (see ZodiacDB): call
    // StartStructureCheck once the window is up; a damaged file is then
    // announced by dataFileDamaged and nothing more is written to it.
    TResult Open(const QString &dataFolder, const QString &resourceFolder);
    void StartStructureCheck();
    // Everything built on the database goes, then the database closes.
    void Close();
    bool IsOpen() const { return m_open != nullptr; }
    ZodiacDB &database() { return m_db; }
    // nullptr while no database is open.
    TLayerList *layers() const;
    TCalendarDataList *calendarData() const;
    NoteStore *notes() const;
    TaskList *tasks() const;
    // What the layer allows (nothing special while no database is open).
    TLayerCapabilities Capabilities(int layerId) const;

    // Note and alarm commands: the store writes, the data list follows.
    TNoteWrite SaveNewNote(const TNoteEditorContent &content);
    TNoteWrite SaveNewAlarm(const TNoteEditorContent &content);
    TNoteWrite SaveEditedNote(int noteId, const TNoteEditorContent &content);
    TNoteWrite SaveEditedAlarm(int alarmId, const TNoteEditorContent &content);
    TNoteWrite DeleteNote(int noteId);
    TNoteWrite DeleteAlarm(int alarmId);

    // --- one occurrence of a recurring note, named by the day it starts on
    // Whether the note recurs (has a rule), so that opening or deleting it
    // asks how far the change reaches.
    bool IsSeries(int noteId) const;
    // The start day of the note's occurrence on or covering `day` (the
    // series' first day when none does).
    TDateTime OccurrenceDay(int noteId, TDateTime day);
    // The editor's content for `scope`: the occurrence's own times for
    // ThisOccurrence (without a rule) and ThisAndFollowing (the rule from
    // that day on, a count lowered by the occurrences before); the series as
    // stored for All. False when the note is gone.
    bool LoadOccurrence(int noteId, TDateTime day, TSeriesScope scope, TNoteEditorContent &content);
    // Saves or deletes as far as `scope` reaches, in one transaction,
    // announced as one change (the series and the note written). All is
    // SaveEditedNote / DeleteNote.
    TNoteWrite SaveOccurrence(int noteId, TDateTime day, TSeriesScope scope, const TNoteEditorContent &content);
    TNoteWrite DeleteOccurrence(int noteId, TDateTime day, TSeriesScope scope);
    // The last "only this occurrence" change, until the next change of the
    // calendar: its menu text ("Undo Occurrence Change", "Undo Occurrence
    // Deletion"), empty when there is none; and taking it back.
    QString UndoText() const;
    TNoteWrite UndoOccurrence();

    // Task commands: the task list writes and follows, then `changed` names
    // the tasks written. They act on the task list's selection.
    int AddTask(const QString &text, const QString &layerName);
    bool ApplyTaskEdit(int taskId, const QString &text, int layerId);
    void SetTaskAsDone();
    bool DeleteTask();
    bool DeleteAllTasks();
    enum class TaskMove { Up, Down, Top, Bottom };
    void MoveTask(TaskMove move);
    // Renumbers the stored order when the grouping changes.
    void SetGroupTasksByLayer(bool grouped);

    // After the layers dialog closed: the layers, entries and tasks follow
    // what it wrote, announced as one change.
    void LayersEdited(const TLayersDialogState::LayerChanges &edit);
    // Reads the layers, the entries of the shown layers and the tasks again
    // (Refresh, or a change of unknown extent made elsewhere), announced as
    // one change that rewrote every layer.
    void ReloadLayers();
    // A change written on another connection (an import, a pass of the
    // external layer): the loaded layers, entries and tasks follow it, then
    // `changed` announces it.
    void Announce(const TCalendarChange &change);
    // A change written on this connection by a part that already brought the
    // loaded copies in step (an alarm's last ring): only announced.
    void AnnounceInStep(const TCalendarChange &change);

    TBusyState &busy() { return m_busy; }

signals:
    // The undo of the last "only this occurrence" change came or went.
    void undoChanged();
    // Every change of the calendar, with what it touched; the loaded
    // copies already follow it.
    void changed(const TCalendarChange &change);
    // Another definition is in use (before the grid moves to it).
    void definitionChanged();
    // The deferred check found the data file damaged; `message` is the
    // open failure's text. Every further commit is refused.
    void dataFileDamaged(const QString &message);

private:
    struct Loaded;
    // Runs one store command and lets the data list follow, in one
    // transaction; `failure` is what the user reads when its commit fails.
    TNoteWrite written(const std::function<TNoteWrite(NoteStore &)> &write, const QString &failure);
    // Announces the tasks the last task command wrote, as `slot`.
    void announceTasks(QList<int> TCalendarChange::Ids::*slot);
    // Reads layers, entries and tasks again.
    void reloadAll();
    // The occurrences of a recurring note; nullptr for a single one.
    std::shared_ptr<const TRuleSeries> seriesOf(int noteId);
    // Every layer of the file, as a change that rewrote each of them.
    TCalendarChange everyLayerRewritten() const;

    const Clock &m_clock;
    UserPrompt &m_prompt;
    std::unique_ptr<TSignList> m_signs;
    TSignEntries m_sunSigns{};
    QString m_definitionFolder;
    TDefinitionList m_definitionList;
    TZodiacDefinition m_definition;
    ZodiacDB m_db;
    std::unique_ptr<Loaded> m_open; // built on m_db
    TVisibleDays m_days;            // over m_definition
    TBusyState m_busy;
    // The last "only this occurrence" change, forgotten at the next change.
    struct Undo
    {
        int exceptionId = 0;
        bool deletion = false;
    };
    std::optional<Undo> m_undo;
    bool m_keepUndo = false;
};
