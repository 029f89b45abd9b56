#pragma once

#include "core/calendar/colorscheme.h"
#include "ui/dialogs/noteediting.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class Clock;
class QTabWidget;
class QWidget;
class TOpenCalendar;
class TaskList;
class TFormatSettings;
class TLayerList;
class TLayersForm;
class TMainActions;
class TNotesDetailsForm;
class TPrompt;
class TSettingsForm;
class TTasksTab;
struct ProgramSettings;

// The main window's editing windows and the commands that open them: the
// note editor, the "Tasks" tab with its commands, the layers dialog (which
// also keeps the external calendar's refresh timer) and the settings
// dialog. Built once the user database is open; they live as long as the
// window.
class TEditingWindows : public QObject
{
    Q_OBJECT
public:
    struct Context
    {
        // Its layers, tasks and notes: the note editor saves and deletes
        // through it.
        TOpenCalendar &calendar;
        TPrompt &prompt;
        const Clock &clock;
        const TMainActions &actions;
        // Fixed formats for the editor's time boxes; null follows the
        // desktop's regional settings.
        const TFormatSettings *fixedFormats = nullptr;
        QString defaultSoundFile;
        QWidget *window = nullptr;     // the dialogs' parent
        QTabWidget *pages = nullptr;   // the main window's tab pages ...
        QWidget *tasksPage = nullptr;  // ... and the one the tasks tab fills
        // The selected date and current entry when a note command runs, and
        // the change of current entry when an interrupted editor comes back.
        std::function<TNoteEditing::Selection()> selection;
        std::function<void(int noteId, int alarmId, int layerId)> setCurrentEntry;
        // The colour scheme the settings dialog shows, and applying a new one.
        std::function<TSLVColorScheme()> colorScheme;
        std::function<void(const TSLVColorScheme &)> applyColorScheme;
        // The program settings the settings dialog opens with.
        std::function<ProgramSettings()> programSettings;
    };

    explicit TEditingWindows(const Context &context, QObject *parent = nullptr);
    ~TEditingWindows() override;

    TTasksTab *tasksTab() const { return m_tasksTab; }
    // The note editor and the settings dialog are built on first use, so
    // that start-up does not pay for them.
    TNotesDetailsForm *notesForm();
    TNoteEditing *noteEditing();
    TLayersForm *layersForm() const { return m_layersForm; }
    TSettingsForm *settingsForm();
    // Runs `attach` on the settings dialog once it is built (at once when it
    // is already).
    void whenSettingsFormBuilt(std::function<void(TSettingsForm &)> attach);

    // The settings these windows follow: task grouping and the external
    // calendar's refresh period.
    void applySettings(const ProgramSettings &settings);
    // The tasks tab's colours follow the scheme.
    void applyColors(const TSLVColorScheme &scheme);

    // Commands.
    void NewNoteExecute();
    void NewAlarmExecute();
    void EditNoteAlarmExecute();
    void NewTaskExecute();
    void EnableTasksToolBtnsExecute();
    void LayersExecute();
    void SettingsExecute();

signals:
    // New Task brings the window up before the tasks tab takes the text.
    void showWindowRequested();
    void helpRequested();
    // The note editor was put aside for an alarm's entry and has closed.
    void noteEditorSuspended();
    // The settings dialog was confirmed with these values.
    void settingsAccepted(const ProgramSettings &settings);

private:
    // The user data is open as long as these windows exist.
    TLayerList &layers() const;
    TaskList &tasks() const;
    void createTasksTab();
    void wireNoteCommands();
    void createNoteEditor();
    void pageChanged(int index);
    void suspendOutlookRefresh(bool suspend);

    Context m_context;
    TTasksTab *m_tasksTab = nullptr;
    TNotesDetailsForm *m_notesForm = nullptr;
    std::unique_ptr<TNoteEditing> m_noteEditing;
    TLayersForm *m_layersForm = nullptr;
    TSettingsForm *m_settingsForm = nullptr;
    std::vector<std::function<void(TSettingsForm &)>> m_settingsFormAttach;
    bool m_outlookRefreshWasActive = false;
};
