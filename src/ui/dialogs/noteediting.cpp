/*
 * Runs the note editor for the main window's commands. Edit and DeleteSelected read the selection
 * through the hooks and, for a recurring note, ask askScope how far the change reaches before they
 * open or delete anything. open prepares TNotesDetailsForm for a mode and loads the entry. It then
 * shows the form through m_runner and lets afterClose write the result through TOpenCalendar,
 * reopening the form with the typed content for as long as a save fails. After the form closes,
 * Save && New opens a fresh editor, a suspension goes to the editorSuspended hook, and otherwise
 * resume brings back the latest suspended note editor.
 */
#include "ui/dialogs/noteediting.h"

#include "core/app/opencalendar.h"
#include "core/store/userprompt.h"
#include "ui/dialogs/notesdetailsform.h"
#include "ui/dialogs/seriesscopeform.h"

TNoteEditing::TNoteEditing(TNotesDetailsForm &form, TOpenCalendar &calendar, UserPrompt &prompt, Hooks hooks)
    : m_form(form), m_calendar(calendar), m_prompt(prompt), m_hooks(std::move(hooks))
{
    // The default runners show each form modally with exec; setRunner and setScopeRunner replace
    // them.
    m_runner = [](TNotesDetailsForm &f) { return f.exec(); };
    m_scopeRunner = [](TSeriesScopeForm &f) { return f.exec(); };
}

void TNoteEditing::setScopeRunner(std::function<int(TSeriesScopeForm &)> runner)
{
    m_scopeRunner = std::move(runner);
}

std::optional<TNoteEditorContent::Occurrence> TNoteEditing::askScope(int noteId, TDateTime day, bool deleting)
{
    // A note that does not recur gets no question: only the date part of the selected day, with
    // scope All.
    if (!m_calendar.IsSeries(noteId))
        return TNoteEditorContent::Occurrence{DateOf(day), TSeriesScope::All};
    // The selected day is mapped onto the series occurrence it falls on or covers; both the
    // question and the answer use that day.
    const TDateTime occurrence = m_calendar.OccurrenceDay(noteId, day);
    // The question form is made once and then reused. It belongs to the editor's parent when the
    // editor has one, otherwise to the editor itself.
    if (!m_scopeForm)
        m_scopeForm = new TSeriesScopeForm(m_form.parentWidget() ? m_form.parentWidget() : &m_form);
    TNoteEditorContent content;
    // The subject stays empty when there is no note store or the note cannot be loaded; the
    // question is still asked.
    const QString subject =
        m_calendar.notes() && m_calendar.notes()->LoadNote(noteId, content) ? content.subject : QString();
    m_scopeForm->Ask(deleting ? TSeriesScopeForm::Purpose::Delete : TSeriesScopeForm::Purpose::Open, subject,
                     m_form.ShortDateText(occurrence));
    // Any result other than Accepted, such as a rejected dialog, counts as a cancel and yields no
    // scope.
    if (m_scopeRunner(*m_scopeForm) != QDialog::Accepted)
        return std::nullopt;
    return TNoteEditorContent::Occurrence{occurrence, m_scopeForm->scope()};
}

bool TNoteEditing::DeleteSelected()
{
    // Without a selection hook every id is 0, so nothing is deleted and the result is false.
    const Selection s = m_hooks.selection ? m_hooks.selection() : Selection{};
    TNoteWrite write;
    // A selected note takes precedence over a selected alarm when both ids are set.
    if (s.noteId > 0) {
        const auto occurrence = askScope(s.noteId, s.selectedDate, true);
        if (!occurrence)
            return false;
        // All removes the whole note; a narrower scope removes occurrences starting from the
        // occurrence day.
        write = occurrence->scope == TSeriesScope::All
                    ? m_calendar.DeleteNote(s.noteId)
                    : m_calendar.DeleteOccurrence(s.noteId, occurrence->day, occurrence->scope);
    } else if (s.alarmId > 0) {
        write = m_calendar.DeleteAlarm(s.alarmId);
    } else {
        return false;
    }
    return written(write);
}

void TNoteEditing::setRunner(std::function<int(TNotesDetailsForm &)> runner)
{
    m_runner = std::move(runner);
}

void TNoteEditing::NewNote()
{
    open(TEditorMode::NewNote, 0, nullptr);
}

void TNoteEditing::NewAlarm()
{
    open(TEditorMode::NewAlarm, 0, nullptr);
}

void TNoteEditing::Edit()
{
    const Selection s = m_hooks.selection ? m_hooks.selection() : Selection{};
    if (s.noteId > 0) {
        const auto occurrence = askScope(s.noteId, s.selectedDate, false);
        if (!occurrence)
            return; // cancelled: nothing opens
        if (occurrence->scope == TSeriesScope::All) {
            open(TEditorMode::EditNote, s.noteId, nullptr);
            return;
        }
        // The editor opens on the occurrence, as far as the answer reaches.
        open(TEditorMode::EditNote, s.noteId, nullptr, occurrence);
    } else if (s.alarmId > 0) {
        open(TEditorMode::EditAlarm, s.alarmId, nullptr);
    }
}

void TNoteEditing::open(TEditorMode mode, int editedId, const TNoteEditorContent *restore,
                        std::optional<TNoteEditorContent::Occurrence> occurrence)
{
    // The selection is read again on every opening, so Save && New and a resumed editor take the
    // main window's current date and layer.
    const Selection s = m_hooks.selection ? m_hooks.selection() : Selection{};
    TNotesDetailsForm::Context context;
    context.selectedDate = s.selectedDate;
    context.editedId = editedId;
    context.currentLayerId = s.layerId;
    const bool isNew = !IsEditMode(mode);
    m_form.SetEditorMode(mode, context);
    // Restored content wins over the store. A resumed editor shows what was typed, not what was
    // saved.
    if (restore) {
        m_form.RestoreState(*restore);
    } else if (occurrence && !isNew) {
        // The form's current content is the starting point, so any field that LoadOccurrence
        // leaves alone keeps the default set by SetEditorMode.
        TNoteEditorContent content = m_form.Content();
        if (!m_calendar.LoadOccurrence(editedId, occurrence->day, occurrence->scope, content))
            return; // deleted meanwhile
        // Keeping the occurrence in the content is what makes afterClose send Save and Delete to
        // the occurrence writes.
        content.occurrence = occurrence;
        m_form.SetContent(content);
    } else if (!isNew && (!m_calendar.notes() || !m_form.LoadFromStore(*m_calendar.notes()))) {
        return; // deleted meanwhile
    }

    // The suspension covers the first showing and every retry, and it ends only after the last
    // one.
    if (isNew && m_hooks.suspendOutlookRefresh)
        m_hooks.suspendOutlookRefresh(true);
    int result = m_runner(m_form);
    while (!afterClose(mode, result, m_form.editedId(), m_form.Content())) {
        // The save failed and the user has been told why: the editor comes
        // back with everything as typed, to try again or to cancel.
        const TNoteEditorContent typed = m_form.Content();
        // SetEditorMode resets the form to its defaults first. The typed content is laid over it
        // afterwards, with the same context as the first opening.
        m_form.SetEditorMode(mode, context);
        m_form.RestoreState(typed);
        result = m_runner(m_form);
    }
    if (isNew && m_hooks.suspendOutlookRefresh)
        m_hooks.suspendOutlookRefresh(false);

    const bool noteMode = !IsAlarmMode(mode);
    // Save && New opens another editor of the same kind (note or alarm) through recursion, after
    // the save has succeeded.
    if (result == TNotesDetailsForm::ResultSaveAndNew) {
        open(noteMode ? TEditorMode::NewNote : TEditorMode::NewAlarm, 0, nullptr);
        return;
    }
    if (result == TNotesDetailsForm::ResultSuspend) {
        // Whatever was being edited, the alarm's entry opens now; otherwise
        // Edit on an alarm window would only close a new note's editor.
        if (m_hooks.editorSuspended)
            m_hooks.editorSuspended();
        return;
    }
    // Only a closed note-mode editor brings back a suspended one; a closed alarm editor leaves the
    // stack alone.
    if (noteMode)
        resume();
}

bool TNoteEditing::afterClose(TEditorMode mode, int result, int editedId,
                              const TNoteEditorContent &content)
{
    // Save && New saves just like Save; the reopening happens later in open.
    const bool save = result == TNotesDetailsForm::ResultSave || result == TNotesDetailsForm::ResultSaveAndNew;
    switch (mode) {
    case TEditorMode::NewNote:
        return !save || written(m_calendar.SaveNewNote(content));
    case TEditorMode::EditNote:
        // An occurrence with a scope narrower than All goes to the occurrence writes; otherwise
        // the whole note is written.
        if (const auto &o = content.occurrence; o && o->scope != TSeriesScope::All) {
            if (save)
                return written(m_calendar.SaveOccurrence(editedId, o->day, o->scope, content));
            // A failed delete is reported but still returns true, so the editor does not reopen.
            if (result == TNotesDetailsForm::ResultDelete)
                written(m_calendar.DeleteOccurrence(editedId, o->day, o->scope));
            return true;
        }
        if (save)
            return written(m_calendar.SaveEditedNote(editedId, content));
        if (result == TNotesDetailsForm::ResultDelete)
            written(m_calendar.DeleteNote(editedId));
        return true;
    case TEditorMode::NewAlarm:
        return !save || written(m_calendar.SaveNewAlarm(content));
    case TEditorMode::EditAlarm:
        if (save)
            return written(m_calendar.SaveEditedAlarm(editedId, content));
        if (result == TNotesDetailsForm::ResultDelete)
            written(m_calendar.DeleteAlarm(editedId));
        return true;
    default:
        return true;
    }
}

bool TNoteEditing::written(const TNoteWrite &write)
{
    // A failure without message text is not shown, yet it still returns false.
    if (!write.ok && !write.message.isEmpty())
        m_prompt.ShowMessage(UserPrompt::Icon::Warning, UserPrompt::ApplicationTitle(), write.message);
    return write.ok;
}

void TNoteEditing::resume()
{
    if (!m_form.HasSuspended())
        return;
    // The most recently suspended editor comes back first.
    const TNoteEditorContent record = m_form.PopSuspended();
    // Only interrupted notes come back; anything else is dropped.
    if (IsAlarmMode(record.mode))
        return;
    if (m_hooks.setCurrentEntry)
        m_hooks.setCurrentEntry(record.editedId, 0, record.layerId);
    // The restored record decides the mode and id, and closing that editor may resume the next one
    // in turn.
    open(record.mode, record.editedId, &record);
}
