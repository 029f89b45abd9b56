#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class SettingsStore;
class TAboutForm;
class TBusyState;
class TDayGrid;
class TDayListBox;
class TFindNoteForm;
class TGoToDateForm;
class TMainFormCore;
class TPrompt;
class TQmBrowseWeb;
class TSignBar;
class TSLVColorScheme;
class TaskList;
class TLayersForm;
class TNoteEditing;
class TNotesDetailsForm;
class TSettingsForm;
class TTasksTab;

// What the main window is built on. Everything left empty is taken from the
// real environment; tests fill in their own.
struct TMainFormEnvironment
{
    SettingsStore *settings = nullptr;    // default: the user's settings file
    const Clock *clock = nullptr;         // default: the system clock
    TPrompt *prompt = nullptr;            // default: message boxes over the window
    QString resourceFolder;               // default: ResourceFolder()
    QString dataFolder;                   // default: DataFolder()
    const TFormatSettings *formats = nullptr; // default: the user's locale
    QSize screenSize;                     // default: the primary screen's size
    // Whether the desktop offers a tray; -1 asks the desktop.
    int trayAvailable = -1;
};

// The main window: header line, sign picture and tabs, the sign and
// navigation toolbars, the 42-cell grid and the status bar; the menus, tray
// icon and commands; the life cycle from construction to Exit.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    explicit TMainForm(const TMainFormEnvironment &environment, QWidget *parent = nullptr);
    ~TMainForm() override;

    // False when start-up failed (the user database could not be opened or
    // checked); the error has been shown and the window must not be shown.
    bool StartedUp() const { return m_startedUp; }
    // The "ShowOnStart" setting as read at construction.
    bool ShowOnStart() const { return m_showOnStart; }
    bool IsFirstRun() const { return m_firstRun; }

    // --- life cycle
    void ShowCalendar();
    void DefaultPosition();
    void ExitCommand();
    // The desktop session ends: saves and closes like Exit.
    void SessionEnding();
    bool ExitRequested() const { return m_exitRequested; }
    bool TrayAvailable() const { return m_trayAvailable; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }

    // --- busy protocol (export, import and the external calendar use it)
    TBusyState *busy() const { return m_busy; }
    bool IsFree();
    bool IsNotBusyWith(int activity);
    void SetActivity(int activity);
    void SetPendingAction(int action);
    // The completion step of a background job, on the UI thread: clears the
    // activity and carries out what waited for the job.
    void BackgroundJobEnded(int activity);

    // --- settings
    void ReadSettings();
    void WriteSettings();

    // --- grid and navigation
    void ShowSign(int k, int year);
    void ShowSignOfDate(TDateTime date);
    void SelectDate(TDateTime date);
    void PressSignButton(int k);
    void ShowDateStatus(TDateTime date);
    void RefreshDayLists();
    TDateTime SelectedDate() const;
    int CurrentSign() const;
    int ShownZodiacYear() const;

    // --- the current entry (the note or alarm selected in a list)
    int CurrentNoteId() const { return m_currentNoteId; }
    int CurrentAlarmId() const { return m_currentAlarmId; }
    int CurrentLayerId() const { return m_currentLayerId; }
    void SetCurrentEntry(int noteId, int alarmId, int layerId);
    void UpdateNoteCommands();
    // The current entry becomes the selected line of `list`.
    void SelectEntryOf(TDayListBox *list);

    // --- colours: the scheme in use, and a new one applied to the grid and lists
    const TSLVColorScheme &ColorScheme() const;
    void SetColorScheme(const TSLVColorScheme &scheme);

    // --- header line and status bar
    QString HeaderText() const;
    void UpdateHeader();
    QLabel *StatusPanel(int index) const { return m_statusPanels[index]; }

    // --- parts later windows fill in
    QWidget *TasksPage() const { return m_tasksPage; }
    QWidget *ScribblePage() const { return m_scribblePage; }
    QWidget *PlanetsPage() const { return m_planetsPage; }
    QWidget *MoonPage() const { return m_moonPage; }
    QMenu *TasksPopupMenu() const { return m_tasksPopup; }
    QMenu *NotesPopupMenu() const { return m_notesPopup; }
    QMenu *TrayMenu() const { return m_trayMenu; }
    QMenu *CalendarMenu() const { return m_calendarMenu; }
    TPrompt *prompt() const { return m_prompt; }
    const Clock &clock() const { return *m_clock; }
    const TFormatSettings &formats() const { return *m_formats; }
    SettingsStore *settings() const { return m_settings; }
    QString ResourceFolder() const { return m_resourceFolder; }
    QString DataFolder() const { return m_dataFolder; }
    TDayGrid *grid() const { return m_grid; }
    TSignBar *signBar() const { return m_signBar; }
    TDayListBox *selectedDayList() const { return m_selectedDayList; }
    QTextBrowser *richSign() const { return m_richSign; }
    QLabel *picture() const { return m_picture; }
    QLabel *header() const { return m_header; }
    QLabel *selectedDayCaption() const { return m_selectedDayCaption; }
    QTabWidget *pages() const { return m_pages; }
    // 0 Previous Year, 1 Previous Sign, 2 Go to Today, 3 Next Sign, 4 Next Year.
    QToolButton *navButton(int index) const { return m_navButtons[size_t(index)]; }
    TMainFormCore *core() const { return m_core.get(); }
    TGoToDateForm *goToDateForm() const { return m_goToDateForm; }
    TFindNoteForm *findNoteForm() const { return m_findNoteForm; }
    TAboutForm *aboutForm() const { return m_aboutForm; }
    TQmBrowseWeb *browseWeb() const { return m_browseWeb; }
    QTimer *alarmTimer() { return &m_alarmTimer; }

    // --- editing windows (mainformediting.cpp)
    TTasksTab *tasksTab() const { return m_tasksTab; }
    TaskList *taskList() const { return m_taskList; }
    TNotesDetailsForm *notesForm() const { return m_notesForm; }
    TNoteEditing *noteEditing() const { return m_noteEditing.get(); }
    TLayersForm *layersForm() const { return m_layersForm; }
    TSettingsForm *settingsForm() const { return m_settingsForm; }

    // The commands (objectNames are the command names).
    QAction *NewNote = nullptr;
    QAction *NewAlarm = nullptr;
    QAction *EditNoteAlarm = nullptr;
    QAction *DeleteNoteAlarm = nullptr;
    QAction *NewTask = nullptr;
    QAction *EditTask = nullptr;
    QAction *DeleteTask = nullptr;
    QAction *DeleteAllTasks = nullptr;
    QAction *SetTaskAsDone = nullptr;
    QAction *MoveTaskUp = nullptr;
    QAction *MoveTaskDown = nullptr;
    QAction *MoveTaskTop = nullptr;
    QAction *MoveTaskBottom = nullptr;
    QAction *Find = nullptr;
    QAction *FindNext = nullptr;
    QAction *GoToDate = nullptr;
    QAction *Layers = nullptr;
    QAction *Settings = nullptr;
    QAction *Help = nullptr;
    QAction *About = nullptr;
    QAction *Import = nullptr;
    QAction *Export = nullptr;
    QAction *PrintNotesTasks = nullptr;
    QAction *Homepage = nullptr;
    QAction *Support = nullptr;
    QAction *Exit = nullptr;
    QAction *ShowCalendarAction = nullptr;
    QAction *DefaultPositionAction = nullptr;
    QAction *Refresh = nullptr;

signals:
    // The window really closed through Exit (or the end of the session):
    // the event loop may end.
    void exitConfirmed();
    // The window was shown for the first time (the splash goes then).
    void firstShown();
    // Background job completion asked for the external calendar layer to be
    // removed (the layers dialog acts on it).
    void removeOutlookLayerRequested();
    // The colour scheme was applied to the grid and the selected-day list;
    // the task list takes its colours from it too.
    void colorSchemeApplied();

public slots:
    // Commands whose windows are built elsewhere. Each is wired to its action
    // and does nothing visible until its window exists.
    void NewNoteExecute();
    void NewAlarmExecute();
    void EditNoteAlarmExecute();
    void DeleteNoteAlarmExecute();
    void NewTaskExecute();
    void EditTaskExecute();
    void DeleteTaskExecute();
    void DeleteAllTasksExecute();
    void SetTaskAsDoneExecute();
    void MoveTaskUpExecute();
    void MoveTaskDownExecute();
    void MoveTaskTopExecute();
    void MoveTaskBottomExecute();
    void EnableTasksToolBtnsExecute();
    void LayersExecute();
    void SettingsExecute();
    void ImportExecute();
    void ExportExecute();
    void PrintNotesTasksExecute();
    // Commands done here.
    void FindExecute();
    void FindNextExecute();
    void GoToDateExecute();
    void HelpExecute();
    void HomepageExecute();
    void SupportExecute();
    void AboutExecute();
    void RefreshExecute();

    // Navigation commands.
    void PreviousYear();
    void NextYear();
    void PreviousSign();
    void NextSign();
    void GoToToday();

    // The one-second tick: header line and week start.
    void AlarmTimerTimer();

    // Hooks for the scribble pad (a later window).
    void LoadScribble();
    void SaveScribble();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void construct(const TMainFormEnvironment &environment);
    void createActions();
    void createMenus();
    void createTray();
    void createCentralArea();
    void createStatusBar();
    void connectGrid();
    void applyIcons();
    void closeSteps();
    void hideToTray();

    // Grid wiring.
    void dayButtonClicked(int index);
    void dayButtonRightPressed(int index, const QPoint &globalPos);
    void dayListFocused(TDayListBox *list);
    void dayListFocusLost(TDayListBox *list);
    bool dayListKey(TDayListBox *list, QKeyEvent *event);
    void dayListLineChosen(TDayListBox *list);
    void dayListDoubleClicked(TDayListBox *list, int row);
    void dayListRightPressed(TDayListBox *list, int row, const QPoint &globalPos);
    void focusCell(int index);
    void updateCurrentEntryFrom(TDayListBox *list);
    QString lineHint(int id, bool isNote) const;

    // Environment.
    std::unique_ptr<SettingsStore> m_ownSettings;
    std::unique_ptr<TPrompt> m_ownPrompt;
    SettingsStore *m_settings = nullptr;
    const Clock *m_clock = nullptr;
    TPrompt *m_prompt = nullptr;
    const TFormatSettings *m_formats = nullptr;
    QString m_resourceFolder;
    QString m_dataFolder;
    QSize m_screenSize;

    // The calendar, store and sky objects behind the window.
    std::unique_ptr<TMainFormCore> m_core;

    // Editing windows (mainformediting.cpp); they go before the core.
    void CreateEditingWindows();
    void PagesChanged(int index);
    TaskList *m_taskList = nullptr; // the open calendar's
    std::unique_ptr<TNoteEditing> m_noteEditing;
    TTasksTab *m_tasksTab = nullptr;
    TNotesDetailsForm *m_notesForm = nullptr;
    TLayersForm *m_layersForm = nullptr;
    TSettingsForm *m_settingsForm = nullptr;
    bool m_outlookRefreshWasActive = false;

    TBusyState *m_busy = nullptr;
    bool m_startedUp = false;
    bool m_firstRun = false;
    bool m_showOnStart = true;
    bool m_launchOnStartup = true;
    bool m_exitRequested = false;
    bool m_closed = false;
    bool m_trayAvailable = false;
    bool m_shownOnce = false;
    TDateTime m_lastRun = 0;
    int m_prevOTLNotes = 0;
    int m_nextOTLNotes = 2;
    bool m_northernHemisphere = true;
    bool m_groupTasksByLayer = true;

    // Navigation state.
    int m_todayYear = 0, m_todayMonth = 0, m_todayDay = 0;

    // Current entry.
    int m_currentNoteId = 0;
    int m_currentAlarmId = 0;
    int m_currentLayerId = 0;

    // Widgets.
    QLabel *m_header = nullptr;
    QLabel *m_picture = nullptr;
    QTabWidget *m_pages = nullptr;
    QTextBrowser *m_richSign = nullptr;
    QLabel *m_selectedDayCaption = nullptr;
    TDayListBox *m_selectedDayList = nullptr;
    QWidget *m_tasksPage = nullptr;
    QWidget *m_scribblePage = nullptr;
    QWidget *m_planetsPage = nullptr;
    QWidget *m_moonPage = nullptr;
    TSignBar *m_signBar = nullptr;
    std::array<QToolButton *, 5> m_navButtons{};
    TDayGrid *m_grid = nullptr;
    std::array<QLabel *, 5> m_statusPanels{};
    QMenu *m_calendarMenu = nullptr;
    QActionGroup *m_calendarGroup = nullptr;
    QMenu *m_tasksMenu = nullptr;
    QMenu *m_notesPopup = nullptr;
    QMenu *m_tasksPopup = nullptr;
    QMenu *m_trayMenu = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    TQmBrowseWeb *m_browseWeb = nullptr;
    TGoToDateForm *m_goToDateForm = nullptr;
    TFindNoteForm *m_findNoteForm = nullptr;
    TAboutForm *m_aboutForm = nullptr;
    QTimer m_alarmTimer;
    QString m_headerText;
};
