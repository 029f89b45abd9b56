#include "ui/dialogs/noteediting.h"

#include "core/app/opencalendar.h"
#include "core/store/userprompt.h"
#include "ui/dialogs/notesdetailsform.h"

TNoteEditing::TNoteEditing(TNotesDetailsForm &form, TOpenCalendar &calendar, UserPrompt &prompt, Hooks hooks)
    : m_form(form), m_calendar(calendar), m_prompt(prompt), m_hooks(std::move(hooks))
{
    m_runner = [](TNotesDetailsForm &f) { return f.exec(); };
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
    if (s.noteId > 0)
        open(TEditorMode::EditNote, s.noteId, nullptr);
    else if (s.alarmId > 0)
        open(TEditorMode::EditAlarm, s.alarmId, nullptr);
}

void TNoteEditing::open(TEditorMode mode, int editedId, const TNoteEditorContent *restore)
{
    const Selection s = m_hooks.selection ? m_hooks.selection() : Selection{};
    TNotesDetailsForm::Context context;
    context.selectedDate = s.selectedDate;
    context.editedId = editedId;
    context.currentLayerId = s.layerId;
    const bool isNew = !IsEditMode(mode);
    m_form.SetEditorMode(mode, context);
    if (restore) {
        m_form.RestoreState(*restore);
    } else if (!isNew && (!m_calendar.notes() || !m_form.LoadFromStore(*m_calendar.notes()))) {
        return; // deleted meanwhile
    }

    if (isNew && m_hooks.suspendOutlookRefresh)
        m_hooks.suspendOutlookRefresh(true);
    int result = m_runner(m_form);
    while (!afterClose(mode, result, m_form.editedId(), m_form.Content())) {
        // The save failed and the user has been told why: the editor comes
        // back with everything as typed, to try again or to cancel.
        const TNoteEditorContent typed = m_form.Content();
        m_form.SetEditorMode(mode, context);
        m_form.RestoreState(typed);
        result = m_runner(m_form);
    }
    if (isNew && m_hooks.suspendOutlookRefresh)
        m_hooks.suspendOutlookRefresh(false);

    const bool noteMode = !IsAlarmMode(mode);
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
    if (noteMode)
        resume();
}

bool TNoteEditing::afterClose(TEditorMode mode, int result, int editedId,
                              const TNoteEditorContent &content)
{
    const bool save = result == TNotesDetailsForm::ResultSave || result == TNotesDetailsForm::ResultSaveAndNew;
    switch (mode) {
    case TEditorMode::NewNote:
        return !save || written(m_calendar.SaveNewNote(content));
    case TEditorMode::EditNote:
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
    if (!write.ok && !write.message.isEmpty())
        m_prompt.ShowMessage(UserPrompt::Icon::Warning, UserPrompt::ApplicationTitle(), write.message);
    return write.ok;
}

void TNoteEditing::resume()
{
    if (!m_form.HasSuspended())
        return;
    const TNoteEditorContent record = m_form.PopSuspended();
    // Only interrupted notes come back; anything else is dropped.
    if (IsAlarmMode(record.mode))
        return;
    if (m_hooks.setCurrentEntry)
        m_hooks.setCurrentEntry(record.editedId, 0, record.layerId);
    open(record.mode, record.editedId, &record);
}
