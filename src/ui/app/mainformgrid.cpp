// The grid half of the main window: sign buttons, navigation, day buttons,
// day lists and their keys, the selected-day list, Go To Date and Find.

#include "ui/app/mainform.h"

#include "core/app/productinfo.h"
#include "core/calendar/visibledays.h"
#include "ui/app/mainactions.h"
#include "ui/app/mainformcore.h"
#include "ui/app/mainview.h"
#include "ui/app/prompt.h"
#include "ui/calendar/daybutton.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/daylistbox.h"
#include "ui/calendar/signbar.h"
#include "ui/dialogs/findnoteform.h"
#include "ui/dialogs/gotodateform.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTextBrowser>

// Connects the sign bar, each grid cell's button and list, and the selected-day list to the
// window's handlers.
void TMainForm::connectGrid()
{
    TSignBar *signBar = m_view->signBar();
    connect(signBar, &TSignBar::signClicked, this, [this](int k) { m_core->SignButtonClick(k); });
    connect(signBar, &TSignBar::headerResizedByUser, this, [this] { m_core->UpdateYearHeader(); });

    // All lists share the same handlers; each handler tells a grid list from the selected-day list
    // by indexOfList, which is negative for the latter.
    auto wireList = [this](TDayListBox *list) {
        list->keyHandler = [this](TDayListBox *l, QKeyEvent *e) { return dayListKey(l, e); };
        list->hintProvider = [this](const TDayLine &line) { return lineHint(line.id, line.isNote); };
        connect(list, &TDayListBox::focusEntered, this, &TMainForm::dayListFocused);
        connect(list, &TDayListBox::focusLeft, this, &TMainForm::dayListFocusLost);
        connect(list, &TDayListBox::lineChosen, this, &TMainForm::dayListLineChosen);
        connect(list, &TDayListBox::lineDoubleClicked, this, &TMainForm::dayListDoubleClicked);
        connect(list, &TDayListBox::rightPressed, this, &TMainForm::dayListRightPressed);
    };
    TDayGrid *grid = m_view->grid();
    for (int i = 0; i < TDayGrid::CellCount; ++i) {
        TDayButton *button = grid->button(i);
        // The index is captured by value, so each button reports its own cell.
        connect(button, &TDayButton::clicked, this, [this, i] { dayButtonClicked(i); });
        connect(button, &TDayButton::rightPressed, this,
                [this, i](const QPoint &pos) { dayButtonRightPressed(i, pos); });
        wireList(grid->list(i));
    }
    wireList(m_view->selectedDayList());
}

TDateTime TMainForm::SelectedDate() const
{
    // The window keeps no date state of its own; these accessors read the grid model held by the
    // core.
    return m_core->days().SelectedDate();
}

int TMainForm::ShownZodiacYear() const
{
    return m_core->days().ShownZodiacYear();
}

int TMainForm::CurrentSign() const
{
    return m_core->days().CurrentSign();
}

void TMainForm::PressSignButton(int k)
{
    m_core->days().PressSignButton(k);
}

// ------------------------------------------------------------------ navigation

void TMainForm::ShowSign(int k, int year)
{
    m_core->ShowSign(k, year);
}

void TMainForm::ShowSignOfDate(TDateTime date)
{
    m_core->ShowSignOfDate(date);
}

void TMainForm::SelectDate(TDateTime date)
{
    m_core->SelectDate(date);
}

void TMainForm::PreviousYear()
{
    m_core->PreviousYear();
}

void TMainForm::NextYear()
{
    m_core->NextYear();
}

void TMainForm::PreviousSign()
{
    m_core->PreviousSign();
}

void TMainForm::NextSign()
{
    m_core->NextSign();
}

void TMainForm::GoToToday()
{
    m_core->GoToToday();
}

const TSLVColorScheme &TMainForm::ColorScheme() const
{
    return m_core->colorScheme();
}

void TMainForm::SetColorScheme(const TSLVColorScheme &scheme)
{
    // The scheme is copied into the core's own object and then repainted; ColorScheme returns a
    // reference to that same object.
    m_core->colorScheme().CopyFrom(scheme);
    m_core->ApplyColors();
}

void TMainForm::RefreshDayLists()
{
    m_core->RefreshDayLists();
}

void TMainForm::focusCell(int index)
{
    // Out-of-range indexes, such as -1 from HandleKey, are ignored.
    if (index < 0 || index >= TDayGrid::CellCount)
        return;
    // Focusing a cell's list selects the cell (see dayListFocused).
    m_view->grid()->list(index)->setFocus(Qt::OtherFocusReason);
    // hasFocus is checked right after, so the cell is selected exactly once: by the focus signal
    // or here.
    if (!m_view->grid()->list(index)->hasFocus()) {
        // Not visible (in the tray, or before the first show): select the
        // cell all the same.
        m_core->FocusCell(index);
    }
}

// ------------------------------------------------------------------ day buttons

void TMainForm::dayButtonClicked(int index)
{
    // A second click on the same button within the double-click time makes a
    // new note for the day.
    const bool again
        = m_core->ClickDayButton(index, m_clock->now(), QApplication::doubleClickInterval());
    // Focusing comes before the new note, so the note is made for the day just clicked.
    focusCell(index);
    if (again)
        m_actions->NewNote->trigger();
}

void TMainForm::dayButtonRightPressed(int index, const QPoint &globalPos)
{
    // A right press counts as a click for the double-click timing, but its result is ignored so
    // the popup opens instead of a new note.
    m_core->ClickDayButton(index, m_clock->now(), QApplication::doubleClickInterval());
    focusCell(index);
    // The line selection is cleared so the popup's commands act on the day, not on an entry.
    m_view->grid()->list(index)->clearLineSelection();
    SetCurrentEntry(0, 0, 0);
    m_actions->notesPopup()->popup(globalPos);
}

// ------------------------------------------------------------------ day lists

void TMainForm::dayListFocused(TDayListBox *list)
{
    const int index = m_view->grid()->indexOfList(list);
    // A negative index means the selected-day list: it keeps its line selection and the current
    // entry is taken from it.
    if (index < 0) {
        updateCurrentEntryFrom(list);
        return;
    }
    // Entering a grid list selects its cell and drops any line selection, so commands act on the
    // day until a line is chosen.
    m_core->FocusCell(index);
    list->clearLineSelection();
    SetCurrentEntry(0, 0, 0);
}

void TMainForm::dayListFocusLost(TDayListBox *list)
{
    const int index = m_view->grid()->indexOfList(list);
    if (index < 0)
        return;
    list->clearLineSelection();
    // The viewport is repainted so the cleared highlight disappears at once.
    list->viewport()->update();
}

bool TMainForm::dayListKey(TDayListBox *list, QKeyEvent *event)
{
    const int key = event->key();
    // Enter edits when an entry is selected and otherwise makes a note, in every list including
    // the selected-day list.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_actions->EditNoteAlarm->isEnabled())
            m_actions->EditNoteAlarm->trigger();
        else
            m_actions->NewNote->trigger();
        return true;
    }
    if (key == Qt::Key_Delete) {
        if (m_actions->DeleteNoteAlarm->isEnabled())
            m_actions->DeleteNoteAlarm->trigger();
        // Delete is consumed even when the command is disabled, so the list never handles it
        // itself.
        return true;
    }
    const int index = m_view->grid()->indexOfList(list);
    if (index < 0)
        return false;   // the selected-day list keeps its own keys
    // HandleKey returns -2 for a key that is not a grid key, -1 for a grid key that moves to no
    // cell, or the cell to focus. A target equal to the current cell is consumed without a focus
    // change.
    const int target = m_core->HandleKey(index, key, event->modifiers());
    if (target == -2)
        return false;   // not a grid key: the list handles it
    if (target >= 0 && target != index)
        focusCell(target);
    return true;
}

void TMainForm::dayListLineChosen(TDayListBox *list)
{
    updateCurrentEntryFrom(list);
}

void TMainForm::dayListDoubleClicked(TDayListBox *list, int row)
{
    updateCurrentEntryFrom(list);
    // A negative row means the double click hit no line, so a note is made for the day.
    if (row >= 0)
        m_actions->EditNoteAlarm->trigger();
    else
        m_actions->NewNote->trigger();
}

void TMainForm::dayListRightPressed(TDayListBox *list, int, const QPoint &globalPos)
{
    updateCurrentEntryFrom(list);
    m_actions->notesPopup()->popup(globalPos);
}

void TMainForm::updateCurrentEntryFrom(TDayListBox *list)
{
    const TDayLine *line = list->selectedLine();
    // Note and alarm ids go to separate slots, so at most one of them is non-zero; no selected
    // line clears both.
    if (!line)
        SetCurrentEntry(0, 0, 0);
    else if (line->isNote)
        SetCurrentEntry(line->id, 0, line->layerId);
    else
        SetCurrentEntry(0, line->id, line->layerId);
}

void TMainForm::SelectEntryOf(TDayListBox *list)
{
    updateCurrentEntryFrom(list);
}

void TMainForm::SetCurrentEntry(int noteId, int alarmId, int layerId)
{
    m_currentNoteId = noteId;
    m_currentAlarmId = alarmId;
    m_currentLayerId = layerId;
    UpdateNoteCommands();
}

void TMainForm::UpdateNoteCommands()
{
    // Zero ids mean nothing is selected. Entries on the layer IsOutlookLayer reports can be edited
    // but not deleted.
    const bool selected = m_currentNoteId > 0 || m_currentAlarmId > 0;
    m_actions->EditNoteAlarm->setEnabled(selected);
    m_actions->DeleteNoteAlarm->setEnabled(selected && !m_core->IsOutlookLayer(m_currentLayerId));
}

QString TMainForm::lineHint(int id, bool isNote) const
{
    return m_core->EntryHint(id, isNote);
}

// ------------------------------------------------------------------ commands on the grid

void TMainForm::DeleteNoteAlarmExecute()
{
    // With no note or alarm current, the command returns without touching the current entry.
    if (m_currentNoteId > 0)
        m_core->DeleteNote(m_currentNoteId);
    else if (m_currentAlarmId > 0)
        m_core->DeleteAlarm(m_currentAlarmId);
    else
        return;
    SetCurrentEntry(0, 0, 0);
}

void TMainForm::GoToDateExecute()
{
    if (m_goToDateForm->exec() != QDialog::Accepted)
        return;
    // An accepted date switches the grid to the sign that contains it.
    ShowSignOfDate(m_goToDateForm->Date());
}

void TMainForm::FindExecute()
{
    if (m_findNoteForm->exec() != QDialog::Accepted)
        return;
    // The search starts over with the new text and the first match is looked for at once; later
    // FindNext calls continue from there.
    m_core->ResetFind(m_findNoteForm->SearchText());
    FindNextExecute();
}

void TMainForm::FindNextExecute()
{
    m_core->FindNext();
}

void TMainForm::RefreshExecute()
{
    // The notes are reloaded before the lists are refilled, since the lists are filled from the
    // loaded data.
    m_core->ReloadCalendarData();
    RefreshDayLists();
}
