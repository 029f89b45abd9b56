// The main window's editing windows: the note editor, the "Tasks" tab with
// its commands, the layers dialog and the settings dialog. They are created
// once, after the user database is open, and live as long as the window.

#include "ui/app/mainform.h"

#include "core/store/layerlist.h"
#include "core/store/notestore.h"
#include "core/store/tasklist.h"
#include "ui/app/mainformcore.h"
#include "ui/app/prompt.h"
#include "ui/dialogs/layersform.h"
#include "ui/dialogs/noteediting.h"
#include "ui/dialogs/notesdetailsform.h"
#include "ui/dialogs/settingsform.h"
#include "ui/store/taskstab.h"

#include <QDir>
#include <QLocale>
#include <QTabWidget>
#include <QVBoxLayout>

void TMainForm::CreateEditingWindows()
{
    // The layer list is taken by reference and handed to the tasks tab, the note editor and the
    // layers dialog, so all three work on the same layers.
    TLayerList &layers = *m_core->layers();

    // Tasks tab.
    m_taskList = m_core->calendar().tasks();
    m_tasksTab = new TTasksTab(*m_taskList, layers, m_tasksPage);
    m_tasksPage->layout()->addWidget(m_tasksTab);
    // The tab is given its commands, popup menu and colours by the window, and its list is filled
    // once before the tab is ever shown.
    TTasksTab::Commands commands;
    commands.editTask = EditTask;
    commands.setTaskAsDone = SetTaskAsDone;
    commands.moveTaskTop = MoveTaskTop;
    commands.moveTaskUp = MoveTaskUp;
    commands.moveTaskDown = MoveTaskDown;
    commands.moveTaskBottom = MoveTaskBottom;
    commands.deleteTask = DeleteTask;
    commands.deleteAllTasks = DeleteAllTasks;
    m_tasksTab->setCommands(commands);
    m_tasksTab->setPopupMenu(m_tasksPopup);
    m_tasksTab->ApplyColors(m_core->colorScheme());
    m_taskList->RefreshTaskList();
    // The tab is told through PagesChanged whenever the shown page changes.
    connect(m_pages, &QTabWidget::currentChanged, this, &TMainForm::PagesChanged);

    // Note editor. The time boxes follow the desktop's regional settings
    // unless the window was given fixed formats.
    m_notesForm = new TNotesDetailsForm(layers, *m_prompt, this);
    // The comparison is by address: a settings provider is installed only when the window holds
    // formats other than the system ones. The lambda captures a copy taken here, so later changes
    // to *m_formats do not reach the editor.
    if (m_formats != &TFormatSettings::system()) {
        const TFormatSettings formats = *m_formats;
        m_notesForm->setSettingsProvider([formats] { return formats; });
    }
    m_notesForm->setClock(m_clock);
    m_notesForm->setDefaultSoundFile(QDir(m_resourceFolder).filePath(QStringLiteral("DefaultAlarm.wav")));
    connect(m_notesForm, &TNotesDetailsForm::helpRequested, this, &TMainForm::HelpExecute);
    TNoteEditing::Hooks hooks;
    // The selection is read from the window each time the hook runs, so the editor sees the
    // current day and entry, not the ones at creation.
    hooks.selection = [this] {
        TNoteEditing::Selection s;
        s.selectedDate = SelectedDate();
        s.noteId = m_currentNoteId;
        s.alarmId = m_currentAlarmId;
        s.layerId = m_currentLayerId;
        s.outlookLayerId = m_core->layers()->outlookLayerId();
        return s;
    };
    hooks.setCurrentEntry = [this](int note, int alarm, int layer) { SetCurrentEntry(note, alarm, layer); };
    // The external calendar's refresh does not run while a new entry is
    // being written.
    hooks.suspendOutlookRefresh = [this](bool suspend) {
        // m_layersForm is created only further down, so this hook must not run before the end of
        // this method.
        QTimer &timer = m_layersForm->outlookRefreshTimer();
        if (suspend) {
            // Remembering whether the timer was running lets a resume restart it only if it was
            // active when suspended; a resume without a prior suspend uses whatever the flag last
            // held.
            m_outlookRefreshWasActive = timer.isActive();
            timer.stop();
        } else if (m_outlookRefreshWasActive) {
            timer.start();
        }
    };
    // The editor reaches the window's selection and current entry only through these hooks.
    m_noteEditing = std::make_unique<TNoteEditing>(*m_notesForm, m_core->calendar(), hooks);

    // Layers and settings.
    m_layersForm = new TLayersForm(layers, *m_prompt, this);
    m_layersForm->bindCommands(Import, Export);
    m_settingsForm = new TSettingsForm(this);
    // The settings dialog reads and writes the colour scheme through the window, so an accepted
    // change is repainted on the grid by SetColorScheme.
    m_settingsForm->setSchemeAccess([this] { return ColorScheme(); },
                                    [this](const TSLVColorScheme &scheme) { SetColorScheme(scheme); });
}

void TMainForm::PagesChanged(int index)
{
    if (m_pages->widget(index) == m_tasksPage)
        m_tasksTab->Activate();
    else
        m_tasksTab->Deactivate();
}

// ------------------------------------------------------------------ note editor

// New note for the selected day.
void TMainForm::NewNoteExecute()
{
    // The editor exists only after CreateEditingWindows; until then the command does nothing, as
    // do the task, layer and settings commands below.
    if (m_noteEditing)
        m_noteEditing->NewNote();
}

// New standalone alarm; the command's menu items are hidden.
void TMainForm::NewAlarmExecute()
{
    if (m_noteEditing)
        m_noteEditing->NewAlarm();
}

// The selected note or alarm in the editor.
void TMainForm::EditNoteAlarmExecute()
{
    if (m_noteEditing)
        m_noteEditing->Edit();
}

// ------------------------------------------------------------------ tasks

void TMainForm::NewTaskExecute()
{
    if (!m_tasksTab)
        return;
    ShowCalendar();
    // The tasks page is made current before the new task starts, so the task is added in the shown
    // tab.
    m_pages->setCurrentWidget(m_tasksPage);
    m_tasksTab->NewTask();
}

void TMainForm::EditTaskExecute()
{
    if (m_tasksTab)
        m_tasksTab->EditTask();
}

void TMainForm::DeleteTaskExecute()
{
    if (m_tasksTab)
        m_tasksTab->DeleteTask();
}

void TMainForm::DeleteAllTasksExecute()
{
    if (m_tasksTab)
        m_tasksTab->DeleteAllTasks();
}

void TMainForm::SetTaskAsDoneExecute()
{
    if (m_tasksTab)
        m_tasksTab->SetTaskAsDone();
}

void TMainForm::MoveTaskUpExecute()
{
    if (m_tasksTab)
        m_tasksTab->MoveTaskUp();
}

void TMainForm::MoveTaskDownExecute()
{
    if (m_tasksTab)
        m_tasksTab->MoveTaskDown();
}

void TMainForm::MoveTaskTopExecute()
{
    if (m_tasksTab)
        m_tasksTab->MoveTaskTop();
}

void TMainForm::MoveTaskBottomExecute()
{
    if (m_tasksTab)
        m_tasksTab->MoveTaskBottom();
}

// Sets the task commands' enabled states; runs when a task menu opens.
void TMainForm::EnableTasksToolBtnsExecute()
{
    if (m_tasksTab)
        m_tasksTab->EnableTasksToolBtns();
}

// ------------------------------------------------------------------ layers

void TMainForm::LayersExecute()
{
    if (!m_layersForm)
        return;
    bool accepted = false;
    // Execute reports whether the dialog was accepted and which layers were shown or hidden.
    const auto changes = m_layersForm->Execute(&accepted);
    // Done before the early return, so the task list takes the layer list's external layer id
    // whatever the dialog's outcome.
    m_taskList->setOutlookLayerId(m_core->layers()->outlookLayerId());
    // Nothing is reloaded only when the dialog was cancelled and no layer changed visibility.
    if (!accepted && changes.shown.isEmpty() && changes.hidden.isEmpty())
        return;
    m_core->ReloadCalendarData();
    m_core->RefreshDayLists();
    // The current entry's layer may have changed, so the edit and delete commands are
    // re-evaluated.
    UpdateNoteCommands();
    // The tasks tab is re-activated only when it is the page being shown.
    if (m_pages->currentWidget() == m_tasksPage)
        m_tasksTab->Activate();
}

// ------------------------------------------------------------------ settings

void TMainForm::SettingsExecute()
{
    if (!m_settingsForm)
        return;
    TSettingsForm::Options options;
    options.launchOnStartup = m_launchOnStartup;
    options.showOnStart = m_showOnStart;
    options.northernHemisphere = m_northernHemisphere;
    options.prevOTLNotes = m_prevOTLNotes;
    options.nextOTLNotes = m_nextOTLNotes;
    // Without a layers dialog the refresh interval offered is 60 seconds.
    options.refreshSeconds = m_layersForm ? m_layersForm->outlookRefreshSeconds() : 60;
    options.groupTasksByLayer = m_groupTasksByLayer;
    // Execute edits the options in place; on cancel nothing is copied back or written.
    if (!m_settingsForm->Execute(options))
        return;
    m_launchOnStartup = options.launchOnStartup;
    m_showOnStart = options.showOnStart;
    m_northernHemisphere = options.northernHemisphere;
    m_prevOTLNotes = options.prevOTLNotes;
    m_nextOTLNotes = options.nextOTLNotes;
    if (m_layersForm)
        m_layersForm->setOutlookRefreshSeconds(options.refreshSeconds);
    m_groupTasksByLayer = options.groupTasksByLayer;
    m_tasksTab->SetGroupTasksByLayer(m_groupTasksByLayer);
    WriteSettings();
}
