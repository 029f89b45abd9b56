#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"
#include "core/settings/settingsvalues.h"

#include <QMainWindow>
#include <QSet>
#include <QTimer>
#include <memory>

class SettingsStore;
class TAlarmController;
class TBusyState;
class TEditingWindows;
class TFindNoteForm;
class TGoToDateForm;
class TGridPresenter;
class THelpCommands;
class TMainActions;
class TMainView;
class TExchangeController;
class TOpenCalendar;
class TOutlookController;
class TPrintController;
class TPrompt;
class TScribblePad;
class TSkyViews;
class TSyncController;
struct TSyncOptions;
struct TSyncSecrets;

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
    // Where link passwords are kept; default: the desktop's secret store.
    const TSyncSecrets *syncSecrets = nullptr;
    // Time-outs of the sync's requests; default: the service's own.
    const TSyncOptions *syncOptions = nullptr;
};

// The main window's shell: builds its parts in the order they depend on
// each other, wires them, and runs the life cycle from start-up to Exit
// (closing to the tray, the busy protocol's waiting exit, the settings). The
// parts: the open calendar (TOpenCalendar), the commands, menus and tray
// (TMainActions), the widgets (TMainView), the grid presenter
// (TGridPresenter) and the editing windows (TEditingWindows).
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
    bool ShowOnStart() const { return m_settingsValues.showOnStart; }
    bool IsFirstRun() const { return m_firstRun; }
    bool TrayAvailable() const { return m_trayAvailable; }

    void ShowCalendar();
    // Reads layers, entries and tasks again (the data file was changed by
    // an import, here or from the command line).
    void ReloadData();
    void DefaultPosition();
    void ExitCommand();
    // The desktop session ends: open dialogs close as Cancel, then the
    // window saves and closes like Exit.
    void SessionEnding();

    // The busy protocol (export, import and the external calendar use it).
    TBusyState *busy() const { return m_busy; }
    // The completion step of a background job, on the UI thread: clears the
    // activity and carries out what waited for the job.
    void BackgroundJobEnded(int activity);

    QString HeaderText() const;
    // The one-second tick: header line, week start and today's mark.
    void AlarmTimerTimer();

    // The parts.
    TMainActions &actions() const { return *m_actions; }
    TMainView &view() const { return *m_view; }
    TOpenCalendar &calendar() const { return *m_calendar; }
    TGridPresenter &gridPresenter() const { return *m_grid; }
    THelpCommands &help() const { return *m_help; }
    TGoToDateForm *goToDateForm() const { return m_goToDateForm; }
    TFindNoteForm *findNoteForm() const { return m_findNoteForm; }
    // The parts built on the open user data; null when start-up failed.
    TEditingWindows *editing() const { return m_editing.get(); }
    TExchangeController *exchange() const { return m_exchange; }
    TPrintController *printing() const { return m_printing; }
    TOutlookController *outlook() const { return m_outlook.get(); }
    TSyncController *sync() const { return m_sync.get(); }
    TAlarmController *alarms() const { return m_alarms; }
    TScribblePad *scribblePad() const { return m_scribble; }
    // The Planets and Moon tabs.
    TSkyViews *skyViews() const { return m_sky.get(); }

signals:
    // The window really closed through Exit (or the end of the session):
    // the event loop may end.
    void exitConfirmed();
    // The window was shown for the first time (the splash goes then).
    void firstShown();
    // Background job completion asked for the external calendar layer to be
    // removed (the layers dialog acts on it).
    void removeOutlookLayerRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void construct(const TMainFormEnvironment &environment);
    void takeEnvironment(const TMainFormEnvironment &environment);
    void createGridPresenter();
    QSet<QString> reservedNames() const;
    void updateNoteCommands();
    void createEditingWindows();
    void createSubsystems();
    void createExchange();
    void createOutlookLayer();
    void createSync(const TMainFormEnvironment &environment);
    void wireCommands();
    void ReadSettings();
    QRect screenArea(const QRect &at) const;
    void WriteSettings();
    void settingsAccepted(const ProgramSettings &settings);
    void closeSteps();
    void finishSessionEnd();
    void hideToTray();
    void UpdateHeader();
    // The status bar and the selected-day caption show the date.
    void ShowDateStatus(TDateTime date);

    // Import and export, as far as the busy protocol goes.
    void ImportExecute();
    void ExportExecute();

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
    bool m_screenFromEnvironment = false;
    bool m_trayAvailable = false;

    // The parts. The widgets and dialogs are the window's children; the
    // objects held here go before them, the editing windows first.
    std::unique_ptr<TOpenCalendar> m_calendar;
    TMainActions *m_actions = nullptr;
    TMainView *m_view = nullptr;
    TBusyState *m_busy = nullptr; // the calendar's
    std::unique_ptr<TGridPresenter> m_grid;
    std::unique_ptr<TEditingWindows> m_editing;
    // The external calendar layer; goes before the calendar it writes to.
    std::unique_ptr<TOutlookController> m_outlook;
    // Two-way sync of linked layers; ends (its worker too) before the
    // calendar closes.
    std::unique_ptr<TSyncController> m_sync;
    std::unique_ptr<TSkyViews> m_sky;
    THelpCommands *m_help = nullptr;
    TExchangeController *m_exchange = nullptr;
    TGoToDateForm *m_goToDateForm = nullptr;
    TFindNoteForm *m_findNoteForm = nullptr;
    TPrintController *m_printing = nullptr;
    TScribblePad *m_scribble = nullptr;
    TAlarmController *m_alarms = nullptr;

    // The settings as read at start and changed by the settings dialog.
    ProgramSettings m_settingsValues;
    bool m_startedUp = false;
    bool m_firstRun = false;
    bool m_exitRequested = false;
    bool m_closed = false;
    bool m_shownOnce = false;
    // Session end: the event loop depth at which the window may close (the
    // cancelled dialogs' loops have returned), and how long it has waited.
    bool m_sessionEnding = false;
    int m_sessionEndLoopLevel = 0;
    int m_sessionEndWaits = 0;
    static constexpr int SessionEndPollMs = 10;
    // A loop that is no cancelled dialog's (a modeless wait) is not waited
    // for longer than this many polls.
    static constexpr int SessionEndMaxWaits = 300;

    QTimer m_alarmTimer;
    QString m_headerText;
};
