#pragma once

#include "core/datetime/datetime.h"
#include "core/store/noteeditorcontent.h"
#include "core/store/seriesscope.h"

#include <functional>
#include <optional>

class TNotesDetailsForm;
class TSeriesScopeForm;
class TOpenCalendar;
struct TNoteWrite;
class UserPrompt;

// The main window's side of the note editor: opens it in a mode, acts on
// its result (save, save and open a new one, delete, cancel), and brings
// back an editor that the alarm window interrupted.
//
//   result       new note / edit note          new alarm / edit alarm
//   Save         SaveNewNote / SaveEditedNote  SaveNewAlarm / SaveEditedAlarm
//   Save && New  the same, then a new note     the same, then a new alarm
//   Delete       DeleteNote (edit only)        DeleteAlarm (edit only)
//   Cancel       nothing                       nothing
//
// Opening or deleting an occurrence of a recurring note first asks how far
// the change reaches ("Only this occurrence", "This and all following",
// "All occurrences"); the editor then shows that occurrence, and its Save
// and Delete reach as far as the answer.
class TNoteEditing
{
public:
    // What the main window has selected when a command runs.
    struct Selection
    {
        TDateTime selectedDate = 0;
        int noteId = 0;
        int alarmId = 0;
        int layerId = 0;
    };

    struct Hooks
    {
        std::function<Selection()> selection;
        // The current entry changes when a suspended editor comes back.
        std::function<void(int noteId, int alarmId, int layerId)> setCurrentEntry;
        // The editor was interrupted (in any mode): the alarm window opens it
        // for its own entry now.
        std::function<void()> editorSuspended;
        // The external calendar's automatic refresh waits while a new note or
        // alarm is written (true before, false after).
        std::function<void(bool)> suspendOutlookRefresh;
    };

    // `prompt` tells the user why a save or deletion failed.
    TNoteEditing(TNotesDetailsForm &form, TOpenCalendar &calendar, UserPrompt &prompt, Hooks hooks);

    // Shows the editor modally and returns its result; tests put their own
    // runner here.
    void setRunner(std::function<int(TNotesDetailsForm &)> runner);
    // Shows the question modally and returns its result; tests put their
    // own runner here.
    void setScopeRunner(std::function<int(TSeriesScopeForm &)> runner);

    void NewNote();
    void NewAlarm();
    // The selected note, else the selected standalone alarm; nothing when
    // neither row exists.
    void Edit();
    // The selected note, else the selected standalone alarm, deleted; an
    // occurrence of a recurring note after asking how far. False when
    // nothing was deleted.
    bool DeleteSelected();

private:
    // One opening, then what its result asks for.
    void open(TEditorMode mode, int editedId, const TNoteEditorContent *restore,
              std::optional<TNoteEditorContent::Occurrence> occurrence = std::nullopt);
    // False when a save was asked for and failed (the user has been told).
    bool afterClose(TEditorMode mode, int result, int editedId, const TNoteEditorContent &content);
    void resume();
    // How far a change of the note's occurrence on (or covering) `day`
    // reaches, with the day it starts on; nothing when the user cancelled.
    // A note that does not recur reaches itself (All).
    std::optional<TNoteEditorContent::Occurrence> askScope(int noteId, TDateTime day, bool deleting);

    TNotesDetailsForm &m_form;
    // Shows why a write failed; true when it was written.
    bool written(const TNoteWrite &write);

    TOpenCalendar &m_calendar;
    UserPrompt &m_prompt;
    Hooks m_hooks;
    std::function<int(TNotesDetailsForm &)> m_runner;
    std::function<int(TSeriesScopeForm &)> m_scopeRunner;
    TSeriesScopeForm *m_scopeForm = nullptr; // made on first use, owned by the editor
};
