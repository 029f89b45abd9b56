/*
 * Builds the main window's editing windows and wires their commands: the tasks tab and the layers
 * dialog at once, the note editor and the settings dialog on first use. Menu actions connect to
 * the Execute methods, which open a window and pass its result to the open calendar or out through
 * signals. The layers dialog is made in the constructor because it owns the external calendar's
 * refresh timer, which applySettings and the note editor's suspend hook both use.
 */
#include "ui/app/editingwindows.h"

#include "core/app/opencalendar.h"
#include "core/datetime/formatsettings.h"
#include "core/settings/settingsvalues.h"
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "ui/app/mainactions.h"
#include "ui/app/prompt.h"
#include "ui/dialogs/layersform.h"
#include "ui/dialogs/notesdetailsform.h"
#include "ui/dialogs/settingsform.h"
#include "ui/store/taskstab.h"

#include <QAction>
#include <QLayout>
#include <QTabWidget>

TEditingWindows::TEditingWindows(const Context &context, QObject *parent)
    : QObject(parent), m_context(context)
{
    createTasksTab();
    wireNoteCommands();

    m_layersForm = new TLayersForm(layers(), m_context.prompt, m_context.window);
    m_layersForm->bindCommands(m_context.actions.Import, m_context.actions.Export);
}

TNotesDetailsForm *TEditingWindows::notesForm()
{
    // Builds the editor and its editing logic together on the first call; later calls return the
    // same objects.
    createNoteEditor();
    return m_notesForm;
}

TNoteEditing *TEditingWindows::noteEditing()
{
    createNoteEditor();
    return m_noteEditing.get();
}

TSettingsForm *TEditingWindows::settingsForm()
{
    if (!m_settingsForm) {
        m_settingsForm = new TSettingsForm(m_context.window);
        m_settingsForm->setSchemeAccess(m_context.colorScheme, m_context.applyColorScheme);
        // Callbacks registered before the dialog existed run now, in the order they were
        // registered.
        for (const auto &attach : m_settingsFormAttach)
            attach(*m_settingsForm);
    }
    return m_settingsForm;
}

void TEditingWindows::whenSettingsFormBuilt(std::function<void(TSettingsForm &)> attach)
{
    // Each attach runs once, either here or in the build branch, since m_settingsForm is set once
    // and never cleared.
    if (m_settingsForm)
        attach(*m_settingsForm);
    m_settingsFormAttach.push_back(std::move(attach));
}

TEditingWindows::~TEditingWindows() = default;

TLayerList &TEditingWindows::layers() const
{
    // Dereferenced without a check, so this is valid only while the calendar has its user data
    // open.
    return *m_context.calendar.layers();
}

TaskList &TEditingWindows::tasks() const
{
    return *m_context.calendar.tasks();
}

void TEditingWindows::createTasksTab()
{
    const TMainActions &a = m_context.actions;
    m_tasksTab = new TTasksTab(m_context.calendar, m_context.tasksPage);
    // tasksPage must already have a layout.
    m_context.tasksPage->layout()->addWidget(m_tasksTab);
    TTasksTab::Commands commands;
    commands.editTask = a.EditTask;
    commands.setTaskAsDone = a.SetTaskAsDone;
    commands.moveTaskTop = a.MoveTaskTop;
    commands.moveTaskUp = a.MoveTaskUp;
    commands.moveTaskDown = a.MoveTaskDown;
    commands.moveTaskBottom = a.MoveTaskBottom;
    commands.deleteTask = a.DeleteTask;
    commands.deleteAllTasks = a.DeleteAllTasks;
    // The tab gets the actions themselves so that it can enable and disable them; their triggered
    // signals are connected below.
    m_tasksTab->setCommands(commands);
    m_tasksTab->setPopupMenu(a.tasksPopup());
    m_tasksTab->ApplyColors(m_context.colorScheme());
    tasks().RefreshTaskList();
    // The tab is told through pageChanged when its page is entered and left.
    connect(m_context.pages, &QTabWidget::currentChanged, this, &TEditingWindows::pageChanged);

    TTasksTab *tab = m_tasksTab;
    connect(a.NewTask, &QAction::triggered, this, &TEditingWindows::NewTaskExecute);
    connect(a.EditTask, &QAction::triggered, tab, &TTasksTab::EditTask);
    connect(a.DeleteTask, &QAction::triggered, tab, &TTasksTab::DeleteTask);
    connect(a.DeleteAllTasks, &QAction::triggered, tab, &TTasksTab::DeleteAllTasks);
    connect(a.SetTaskAsDone, &QAction::triggered, tab, &TTasksTab::SetTaskAsDone);
    connect(a.MoveTaskUp, &QAction::triggered, tab, &TTasksTab::MoveTaskUp);
    connect(a.MoveTaskDown, &QAction::triggered, tab, &TTasksTab::MoveTaskDown);
    connect(a.MoveTaskTop, &QAction::triggered, tab, &TTasksTab::MoveTaskTop);
    connect(a.MoveTaskBottom, &QAction::triggered, tab, &TTasksTab::MoveTaskBottom);
    // The task actions' enabled states are refreshed just before a task menu shows.
    connect(&a, &TMainActions::taskCommandsShowing, this,
            &TEditingWindows::EnableTasksToolBtnsExecute);
    connect(a.Layers, &QAction::triggered, this, &TEditingWindows::LayersExecute);
    connect(a.Settings, &QAction::triggered, this, &TEditingWindows::SettingsExecute);
}

void TEditingWindows::wireNoteCommands()
{
    const TMainActions &a = m_context.actions;
    connect(a.NewNote, &QAction::triggered, this, &TEditingWindows::NewNoteExecute);
    connect(a.NewAlarm, &QAction::triggered, this, &TEditingWindows::NewAlarmExecute);
    connect(a.EditNoteAlarm, &QAction::triggered, this, &TEditingWindows::EditNoteAlarmExecute);
}

void TEditingWindows::createNoteEditor()
{
    if (m_notesForm)
        return;
    m_notesForm = new TNotesDetailsForm(layers(), m_context.prompt, m_context.window);
    if (m_context.fixedFormats) {
        const TFormatSettings formats = *m_context.fixedFormats;
        // The formats are copied into the lambda, so the provider does not depend on the Context
        // pointer staying valid.
        m_notesForm->setSettingsProvider([formats] { return formats; });
    }
    m_notesForm->setClock(&m_context.clock);
    m_notesForm->setDefaultSoundFile(m_context.defaultSoundFile);
    connect(m_notesForm, &TNotesDetailsForm::helpRequested, this, &TEditingWindows::helpRequested);
    TNoteEditing::Hooks hooks;
    hooks.selection = m_context.selection;
    hooks.setCurrentEntry = m_context.setCurrentEntry;
    // The editor reaches back through these hooks: it pauses and resumes the layers dialog's
    // refresh timer, and it reports when an editor put aside for an alarm has closed.
    hooks.suspendOutlookRefresh = [this](bool suspend) { suspendOutlookRefresh(suspend); };
    hooks.editorSuspended = [this] { emit noteEditorSuspended(); };
    m_noteEditing = std::make_unique<TNoteEditing>(*m_notesForm, m_context.calendar, m_context.prompt, hooks);
}

// The external calendar's refresh does not run while a new entry is being
// written.
void TEditingWindows::suspendOutlookRefresh(bool suspend)
{
    QTimer &timer = m_layersForm->outlookRefreshTimer();
    if (suspend) {
        // On resume only a timer that was running is restarted; one that was already stopped stays
        // stopped.
        m_outlookRefreshWasActive = timer.isActive();
        timer.stop();
    } else if (m_outlookRefreshWasActive) {
        timer.start();
    }
}

void TEditingWindows::pageChanged(int index)
{
    if (m_context.pages->widget(index) == m_context.tasksPage)
        m_tasksTab->Activate();
    else
        m_tasksTab->Deactivate();
}

void TEditingWindows::applySettings(const ProgramSettings &settings)
{
    m_tasksTab->SetGroupTasksByLayer(settings.groupTasksByLayer);
    m_layersForm->setOutlookRefreshSeconds(settings.otlRefreshTime);
}

void TEditingWindows::applyColors(const TSLVColorScheme &scheme)
{
    m_tasksTab->ApplyColors(scheme);
}

// ------------------------------------------------------------------ note editor

// New note for the selected day.
void TEditingWindows::NewNoteExecute()
{
    // Each note command builds the editor first if it is not built yet.
    noteEditing()->NewNote();
}

// New standalone alarm; the command's menu items are hidden.
void TEditingWindows::NewAlarmExecute()
{
    noteEditing()->NewAlarm();
}

// The selected note or alarm in the editor.
void TEditingWindows::EditNoteAlarmExecute()
{
    noteEditing()->Edit();
}

// ------------------------------------------------------------------ tasks

void TEditingWindows::NewTaskExecute()
{
    // Order matters: the window comes up and the tasks page is selected before the tab starts a
    // new task on it.
    emit showWindowRequested();
    m_context.pages->setCurrentWidget(m_context.tasksPage);
    m_tasksTab->NewTask();
}

// Sets the task commands' enabled states; runs when a task menu opens.
void TEditingWindows::EnableTasksToolBtnsExecute()
{
    m_tasksTab->EnableTasksToolBtns();
}

// ------------------------------------------------------------------ layers

void TEditingWindows::LayersExecute()
{
    bool accepted = false;
    const auto changes = m_layersForm->Execute(&accepted);
    // Only a cancelled dialog with no layer shown or hidden skips the calendar; a cancelled dialog
    // that changed visibility still passes those changes on.
    if (!accepted && changes.shown.isEmpty() && changes.hidden.isEmpty())
        return;
    // The calendar follows the dialog's writes and announces them; the views
    // follow that.
    m_context.calendar.LayersEdited(changes);
}

// ------------------------------------------------------------------ settings

void TEditingWindows::SettingsExecute()
{
    // The dialog edits a copy; on cancel nothing is emitted and the current settings stay as they
    // were.
    ProgramSettings settings = m_context.programSettings();
    if (!settingsForm()->Execute(settings))
        return;
    emit settingsAccepted(settings);
}
