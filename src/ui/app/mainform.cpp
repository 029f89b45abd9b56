#include "ui/app/mainform.h"

#include "core/app/busystate.h"
#include "core/app/opencalendar.h"
#include "core/app/paths.h"
#include "core/app/productinfo.h"
#include "core/calendar/visibledays.h"
#include "core/settings/qsettingsstore.h"
#include "core/settings/startupentry.h"
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "ui/alarms/alarmcontroller.h"
#include "ui/app/afterfirstpaint.h"
#include "ui/app/editingwindows.h"
#include "ui/app/gridpresenter.h"
#include "ui/app/helpcommands.h"
#include "ui/app/icons.h"
#include "ui/app/mainactions.h"
#include "ui/app/mainview.h"
#include "ui/app/prompt.h"
#include "ui/calendar/daybutton.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/daylistbox.h"
#include "ui/calendar/daylistdelegate.h"
#include "ui/dialogs/findnoteform.h"
#include "ui/dialogs/gotodateform.h"
#include "ui/exchange/exchangecontroller.h"
#include "ui/external/outlookcontroller.h"
#include "ui/printing/printcontroller.h"
#include "ui/scribble/scribblepad.h"
#include "ui/sky/skyviews.h"
#include "ui/sync/desktopsecrets.h"
#include "ui/sync/synccontroller.h"
#include "ui/store/taskstab.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QToolButton>

#include <unistd.h>

TMainForm::TMainForm(QWidget *parent) : TMainForm(TMainFormEnvironment(), parent) {}

TMainForm::TMainForm(const TMainFormEnvironment &environment, QWidget *parent)
    : QMainWindow(parent)
{
    construct(environment);
}

TMainForm::~TMainForm()
{
    // The tray icon goes first so no menu of a half-destroyed window stays up.
    m_actions->removeTray();
}

// Everything a test does not give comes from the desktop.
void TMainForm::takeEnvironment(const TMainFormEnvironment &env)
{
    m_clock = env.clock ? env.clock : &SystemClock::instance();
    m_formats = env.formats ? env.formats : &TFormatSettings::system();
    if (env.settings) {
        m_settings = env.settings;
    } else {
        m_ownSettings = std::make_unique<QSettingsStore>();
        m_settings = m_ownSettings.get();
    }
    if (env.prompt) {
        m_prompt = env.prompt;
    } else {
        m_ownPrompt = std::make_unique<TMessageBoxPrompt>(this);
        m_prompt = m_ownPrompt.get();
    }
    m_resourceFolder = env.resourceFolder.isEmpty() ? ::ResourceFolder() : env.resourceFolder;
    m_dataFolder = env.dataFolder.isEmpty() ? ::DataFolder() : env.dataFolder;
    m_screenSize = env.screenSize;
    m_screenFromEnvironment = !m_screenSize.isEmpty();
    if (m_screenSize.isEmpty()) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            m_screenSize = screen->size();
        else
            m_screenSize = QSize(1280, 1024);
    }
    m_trayAvailable = env.trayAvailable < 0 ? QSystemTrayIcon::isSystemTrayAvailable()
                                            : env.trayAvailable > 0;
}

void TMainForm::construct(const TMainFormEnvironment &env)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(ProductInfo::Name());
    setMinimumSize(TMainView::MinimumWidth, TMainView::MinimumHeight);
    takeEnvironment(env);

    m_calendar = std::make_unique<TOpenCalendar>(*m_clock, *m_prompt);
    m_busy = &m_calendar->busy();
    m_busy->setWarningHandler([this](const QString &text) {
        m_prompt->Warning(ProductInfo::Name(), text);
    });
    connect(m_busy, &TBusyState::pendingActionChanged, this,
            [this](int, const QString &text, bool waiting) {
                m_view->statusPanel(4)->setText(text);
                if (waiting)
                    setCursor(Qt::WaitCursor);
                else
                    unsetCursor();
            });

    TDayIcons::Load(m_resourceFolder);
    const QDir resources(m_resourceFolder);
    const QIcon appIcon(resources.filePath(QStringLiteral("Res/selvane.png")));
    setWindowIcon(appIcon.isNull() || appIcon.availableSizes().isEmpty() ? TIcons::Application()
                                                                          : appIcon);
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(windowIcon());

    m_actions = new TMainActions(*this, resources.filePath(QStringLiteral("Res/tray.png")),
                                 m_trayAvailable);
    m_view = new TMainView(*this, *m_actions);
    m_help = new THelpCommands(*this, *m_actions);
    m_goToDateForm = new TGoToDateForm(*m_clock, this);
    m_findNoteForm = new TFindNoteForm(this);
    wireCommands();

    // Construction proper, in the order the parts depend on each other: the
    // sky data, colours, the grid model around today, the data folder, the
    // scribble text, the calendar definitions, the user database and what is
    // loaded from it, the settings, then today's sign.
    const TDateTime today = m_clock->today();
    m_calendar->OpenSky(m_resourceFolder);
    createGridPresenter();
    m_grid->ListDefinitions(m_resourceFolder,
                            m_settings->ReadText(QString::fromLatin1(SettingName::Calendar),
                                                 QStringLiteral("Zodiac")),
                            reservedNames(), m_actions->calendarMenu(), m_actions->calendarGroup());

    const TResult opened = m_calendar->Open(m_dataFolder, m_resourceFolder);
    if (!opened) {
        m_prompt->Error(ProductInfo::Name(), opened.error());
        // The window is never shown; nothing of the failed start is written.
        m_exitRequested = true;
        m_closed = true;
        return;
    }
    m_grid->SetCurrentEntry(0, 0, 0);
    createEditingWindows();
    createSubsystems();
    createSync(env);

    // First run: no running instance has ever recorded itself.
    m_firstRun = m_settings->ReadInteger(QString::fromLatin1(SettingName::SLVHandle), 0) == 0;
    m_settings->WriteInteger(QString::fromLatin1(SettingName::SLVHandle),
                             static_cast<int>(::getpid()));
    ReadSettings();
    m_alarms->setLastRun(m_settingsValues.lastRun);
    if (m_firstRun)
        WriteSettings();

    m_grid->ApplyDefinition();
    m_calendar->days().ShowSignOfDate(today);

    m_view->pages()->setCurrentIndex(0);
    m_view->statusPanel(0)->setText(QStringLiteral("Ready"));
    ShowDateStatus(m_calendar->days().SelectedDate());
    UpdateHeader();

    m_alarmTimer.setInterval(1000);
    connect(&m_alarmTimer, &QTimer::timeout, this, &TMainForm::AlarmTimerTimer);
    m_alarmTimer.start();
    m_busy->SetActivity(TBusyState::ActivityIdle);
    m_startedUp = true;

    // The check of every page of the data file waits for the first paint
    // (or two seconds in the tray); a damaged file is reported and ends the
    // program, nothing more being written to it.
    connect(m_calendar.get(), &TOpenCalendar::dataFileDamaged, this, [this](const QString &message) {
        m_prompt->Error(ProductInfo::Name(), message);
        ExitCommand();
    });
    TAfterFirstPaint::Install(*this, 2000, [this] { m_calendar->StartStructureCheck(); });
}

// The commands the shell and the grid carry out; the editing windows wire
// their own.
void TMainForm::wireCommands()
{
    const TMainActions &a = *m_actions;
    // The grid's commands: the presenter and the calendar carry them out.
    // A note's deletion goes through the note editing, which asks how far
    // it reaches when the note recurs.
    connect(a.DeleteNoteAlarm, &QAction::triggered, this, [this] {
        if (m_grid->currentEntry().noteId > 0 && m_editing) {
            if (m_editing->noteEditing()->DeleteSelected())
                m_grid->SetCurrentEntry(0, 0, 0);
            return;
        }
        m_grid->DeleteCurrentEntry();
    });
    connect(a.UndoOccurrence, &QAction::triggered, this, [this] {
        const TNoteWrite w = m_calendar->UndoOccurrence();
        if (!w.ok && !w.message.isEmpty())
            m_prompt->Warning(UserPrompt::ApplicationTitle(), w.message);
    });
    const auto showUndo = [this] {
        const QString text = m_calendar->UndoText();
        m_actions->UndoOccurrence->setEnabled(!text.isEmpty());
        m_actions->UndoOccurrence->setText(QStringLiteral("&") + (text.isEmpty() ? QStringLiteral("Undo") : text));
    };
    connect(m_calendar.get(), &TOpenCalendar::undoChanged, this, showUndo);
    showUndo();
    connect(a.Find, &QAction::triggered, this, [this] {
        if (m_findNoteForm->exec() == QDialog::Accepted)
            m_grid->Find(m_findNoteForm->SearchText());
    });
    connect(a.FindNext, &QAction::triggered, this, [this] { m_grid->FindNext(); });
    connect(a.GoToDate, &QAction::triggered, this, [this] {
        if (m_goToDateForm->exec() == QDialog::Accepted)
            m_calendar->days().ShowSignOfDate(m_goToDateForm->Date());
    });
    connect(a.Refresh, &QAction::triggered, this, [this] {
        // The views follow the calendar's announcement; Refresh also takes
        // the task tab's add line back to its prompt.
        m_calendar->ReloadLayers();
        if (m_editing && m_editing->tasksTab())
            m_editing->tasksTab()->Deactivate();
        if (m_outlook)
            m_outlook->RefreshExecute();
        if (m_sync)
            m_sync->RefreshExecute();
    });
    connect(a.Import, &QAction::triggered, this, &TMainForm::ImportExecute);
    connect(a.Export, &QAction::triggered, this, &TMainForm::ExportExecute);
    connect(a.Exit, &QAction::triggered, this, &TMainForm::ExitCommand);
    connect(a.ShowCalendar, &QAction::triggered, this, &TMainForm::ShowCalendar);
    connect(a.DefaultPosition, &QAction::triggered, this, &TMainForm::DefaultPosition);
    connect(&a, &TMainActions::trayActivated, this, &TMainForm::ShowCalendar);

    TVisibleDays *days = &m_calendar->days();
    connect(m_view->navButton(0), &QToolButton::clicked, days, &TVisibleDays::PreviousYear);
    connect(m_view->navButton(1), &QToolButton::clicked, days, &TVisibleDays::PreviousSign);
    connect(m_view->navButton(2), &QToolButton::clicked, days, &TVisibleDays::GoToToday);
    connect(m_view->navButton(3), &QToolButton::clicked, days, &TVisibleDays::NextSign);
    connect(m_view->navButton(4), &QToolButton::clicked, days, &TVisibleDays::NextYear);
}

void TMainForm::createGridPresenter()
{
    const TGridPresenter::Widgets widgets{
        .grid = m_view->grid(),
        .signBar = m_view->signBar(),
        .selectedDayList = m_view->selectedDayList(),
        .signText = m_view->richSign(),
        .picture = m_view->picture(),
        .previousSign = m_view->navButton(1),
        .nextSign = m_view->navButton(3),
    };
    m_grid = std::make_unique<TGridPresenter>(*m_calendar, widgets, *m_formats, *m_prompt);
    const TMainActions &a = *m_actions;
    connect(m_grid.get(), &TGridPresenter::dateSelected, this, &TMainForm::ShowDateStatus);
    connect(m_grid.get(), &TGridPresenter::currentEntryChanged, this, &TMainForm::updateNoteCommands);
    // A change of layers may change what the selected entry allows.
    connect(m_calendar.get(), &TOpenCalendar::changed, this, [this](const TCalendarChange &change) {
        if (!change.layers.isEmpty() || !change.layersRewritten.isEmpty())
            updateNoteCommands();
    });
    connect(m_grid.get(), &TGridPresenter::newNoteRequested, a.NewNote, &QAction::trigger);
    connect(m_grid.get(), &TGridPresenter::editEntryRequested, a.EditNoteAlarm, &QAction::trigger);
    connect(m_grid.get(), &TGridPresenter::deleteEntryRequested, a.DeleteNoteAlarm, &QAction::trigger);
    connect(m_grid.get(), &TGridPresenter::entryMenuRequested, a.notesPopup(),
            [menu = a.notesPopup()](const QPoint &pos) { menu->popup(pos); });
    connect(m_grid.get(), &TGridPresenter::colorsApplied, this, [this] {
        if (m_editing)
            m_editing->applyColors(m_grid->colorScheme());
    });
}

QSet<QString> TMainForm::reservedNames() const
{
    // A definition may not take the name of one of the window's commands.
    QSet<QString> names;
    for (const QAction *action : findChildren<QAction *>())
        if (!action->objectName().isEmpty())
            names.insert(action->objectName());
    return names;
}

// Edit and Delete follow the current entry; entries of the external
// calendar's layer cannot be deleted here.
void TMainForm::updateNoteCommands()
{
    m_actions->EditNoteAlarm->setEnabled(m_grid->CanEditEntry());
    m_actions->DeleteNoteAlarm->setEnabled(m_grid->CanDeleteEntry());
}

// Each subsystem (alarms, sky views, exchange, external layer, printing,
// scribble pad) has its own controller; the shell creates it here, once the
// user data is open, and wires it to the commands and the other parts.
void TMainForm::createSubsystems()
{
    m_printing = new TPrintController(*m_calendar, *m_prompt, *m_formats, this);
    m_printing->setStatusBar(statusBar());
    m_printing->setSettings(m_settings);
    connect(m_actions->PrintNotesTasks, &QAction::triggered, m_printing,
            &TPrintController::PrintNotesTasksExecute);

    m_scribble = new TScribblePad(m_dataFolder, *m_prompt, m_view->scribblePage());
    m_view->scribblePage()->layout()->addWidget(m_scribble);
    m_scribble->Load();

    m_sky = std::make_unique<TSkyViews>(
        *m_calendar, TSkyViews::Pages{m_view->pages(), m_view->planetsPage(), m_view->moonPage()},
        *m_formats, m_resourceFolder, m_screenSize.width());

    createExchange();

    TAlarmController::Environment alarms;
    alarms.calendar = m_calendar.get();
    alarms.clock = m_clock;
    alarms.formats = m_formats;
    alarms.noteEditor = [this] { return m_editing ? m_editing->notesForm() : nullptr; };
    alarms.editCurrentEntry = [this] {
        if (m_editing)
            m_editing->EditNoteAlarmExecute();
    };
    alarms.currentEntry = [this] { return m_grid->currentEntry(); };
    alarms.setCurrentEntry = [this](int note, int alarm, int layer) { m_grid->SetCurrentEntry(note, alarm, layer); };
    alarms.screenSize = m_screenSize;
    m_alarms = new TAlarmController(std::move(alarms), this);
    connect(m_editing.get(), &TEditingWindows::noteEditorSuspended, m_alarms, &TAlarmController::EditorSuspended);
    connect(&m_alarmTimer, &QTimer::timeout, m_alarms, &TAlarmController::Tick);

    createOutlookLayer();
}

void TMainForm::createEditingWindows()
{
    const TEditingWindows::Context context{
        .calendar = *m_calendar,
        .prompt = *m_prompt,
        .clock = *m_clock,
        .actions = *m_actions,
        .fixedFormats = m_formats != &TFormatSettings::system() ? m_formats : nullptr,
        .defaultSoundFile = QDir(m_resourceFolder).filePath(QStringLiteral("DefaultAlarm.wav")),
        .window = this,
        .pages = m_view->pages(),
        .tasksPage = m_view->tasksPage(),
        .selection =
            [this] {
                const TCurrentEntry &current = m_grid->currentEntry();
                TNoteEditing::Selection s;
                s.selectedDate = m_calendar->days().SelectedDate();
                s.noteId = current.noteId;
                s.alarmId = current.alarmId;
                s.layerId = current.layerId;
                return s;
            },
        .setCurrentEntry = [this](int note, int alarm,
                                  int layer) { m_grid->SetCurrentEntry(note, alarm, layer); },
        .colorScheme = [this] { return m_grid->colorScheme(); },
        .applyColorScheme = [this](const TSLVColorScheme &scheme) { m_grid->SetColorScheme(scheme); },
        .programSettings = [this] { return m_settingsValues; },
    };
    m_editing = std::make_unique<TEditingWindows>(context);

    connect(m_editing.get(), &TEditingWindows::showWindowRequested, this, &TMainForm::ShowCalendar);
    connect(m_editing.get(), &TEditingWindows::helpRequested, m_help, &THelpCommands::HelpExecute);
    connect(m_editing.get(), &TEditingWindows::settingsAccepted, this,
            &TMainForm::settingsAccepted);
}

void TMainForm::createExchange()
{
    TExchangeController::Environment env;
    env.window = this;
    env.calendar = m_calendar.get();
    env.prompt = m_prompt;
    env.statusBar = statusBar();
    env.captionPanel = m_view->statusPanel(TMainView::StatusPanelCount - 1);
    env.formats = m_formats;
    m_exchange = new TExchangeController(std::move(env), this);
    connect(m_exchange, &TExchangeController::jobEnded, this, &TMainForm::BackgroundJobEnded);
}

void TMainForm::createOutlookLayer()
{
    TOutlookController::Environment env;
    env.calendar = m_calendar.get();
    env.prompt = m_prompt;
    env.layersForm = m_editing->layersForm();
    env.statusBar = statusBar();
    env.captionPanel = m_view->statusPanel(TMainView::StatusPanelCount - 1);
    env.formats = m_formats;
    env.clock = m_clock;
    env.settings = m_settings;
    env.resourceFolder = m_resourceFolder;
    env.programSettings = [this] { return m_settingsValues; };
    m_outlook = std::make_unique<TOutlookController>(std::move(env));
    m_editing->whenSettingsFormBuilt([this](TSettingsForm &form) { m_outlook->AttachSourcesEdit(&form); });
    connect(m_outlook.get(), &TOutlookController::dataChanged, this, &TMainForm::ReloadData);
    connect(m_outlook.get(), &TOutlookController::jobEnded, this, &TMainForm::BackgroundJobEnded);
    connect(this, &TMainForm::removeOutlookLayerRequested, m_outlook.get(),
            &TOutlookController::RemoveOutlookLayer);
}

void TMainForm::createSync(const TMainFormEnvironment &environment)
{
    TSyncController::Environment env;
    env.calendar = m_calendar.get();
    env.prompt = m_prompt;
    env.layersForm = m_editing->layersForm();
    env.statusBar = statusBar();
    env.clock = m_clock;
    env.formats = m_formats;
    env.secrets = environment.syncSecrets ? *environment.syncSecrets : DesktopSyncSecrets();
    if (environment.syncOptions)
        env.options = *environment.syncOptions;
    m_sync = std::make_unique<TSyncController>(std::move(env));
}

// ------------------------------------------------------------------ life cycle

void TMainForm::ShowCalendar()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TMainForm::DefaultPosition()
{
    ShowCalendar();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    int left = area.left();
    int w = frame.width();
    if (w <= area.width())
        left = area.left() + (area.width() - w) / 2;
    else
        w = area.width();
    int top = area.top();
    int h = frame.height();
    if (h <= area.height())
        top = area.top() + (area.height() - h) / 2;
    else
        h = area.height();
    const QMargins border(geometry().left() - frame.left(), geometry().top() - frame.top(),
                          frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
    setGeometry(QRect(left, top, w, h).marginsRemoved(border));
}

void TMainForm::ExitCommand()
{
    m_exitRequested = true;
    close();
}

namespace {
// Closes every open modal dialog as Cancel; returns how many there were.
// Alarm windows are no dialogs and stay.
int cancelOpenDialogs()
{
    int closed = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog || !dialog->isVisible() || !dialog->isModal())
            continue;
        dialog->reject(); // a question answers No
        ++closed;
    }
    return closed;
}
} // namespace

void TMainForm::SessionEnding()
{
    // The session does not wait for questions: every open dialog closes as
    // Cancel, and once the loops of those dialogs have returned (Cancel may
    // still write: the layers dialog removes the layers it added) the window
    // saves and closes like Exit.
    if (m_sessionEnding)
        return;
    m_sessionEnding = true;
    m_sessionEndLoopLevel = QThread::currentThread()->loopLevel() - cancelOpenDialogs();
    finishSessionEnd();
}

void TMainForm::finishSessionEnd()
{
    // What a Cancel opens on its way out (a message) is closed as well.
    const bool dialogs = cancelOpenDialogs() > 0;
    if (QThread::currentThread()->loopLevel() > m_sessionEndLoopLevel
        && (dialogs || ++m_sessionEndWaits < SessionEndMaxWaits)) {
        QTimer::singleShot(SessionEndPollMs, this, &TMainForm::finishSessionEnd);
        return;
    }
    ExitCommand();
}

void TMainForm::hideToTray()
{
    if (m_trayAvailable) {
        hide();
    } else {
        // Without a tray the window would be lost: minimise it instead.
        showMinimized();
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (m_busy->IsFree() || m_busy->Activity() == TBusyState::ActivityOutlookRefresh) {
        if (!m_exitRequested) {
            event->ignore();
            hideToTray();
            return;
        }
        event->accept();
        closeSteps();
        emit exitConfirmed();
        return;
    }
    event->ignore();
    m_busy->SetPendingAction(TBusyState::PendingExit);
}

void TMainForm::closeSteps()
{
    m_closed = true;
    m_alarmTimer.stop();
    // A sync run is cancelled and ends before the calendar closes.
    if (m_sync)
        m_sync->Shutdown();
    WriteSettings();
    if (m_scribble)
        m_scribble->Save();
    m_calendar->Close();
    if (QSystemTrayIcon *tray = m_actions->tray())
        tray->hide();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_trayAvailable) {
        // Minimising sends the window to the tray; done after the state change
        // has been handled, so the window manager keeps the restored geometry.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hide();
        });
    }
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The week may start on another day since the last show.
    m_grid->ApplyWeekStart(true);
    if (!m_shownOnce || !focusWidget()) {
        // Keys work on the grid at once: the selected day's list has the focus.
        const int cell = m_calendar->days().SelectedCell();
        if (cell >= 0)
            m_view->grid()->list(cell)->setFocus(Qt::OtherFocusReason);
    }
    if (!m_shownOnce) {
        m_shownOnce = true;
        emit firstShown();
    }
}

// ------------------------------------------------------------------ busy protocol

void TMainForm::BackgroundJobEnded(int activity)
{
    m_busy->SetActivity(TBusyState::ActivityIdle);
    if (activity != TBusyState::ActivityOutlookRefresh) {
        // After an export or import only a waiting exit is carried out.
        if (m_busy->PendingAction() == TBusyState::PendingExit)
            close();
        return;
    }
    const int pending = m_busy->PendingAction();
    m_busy->SetPendingAction(TBusyState::PendingNone);
    switch (pending) {
    case TBusyState::PendingRemoveLayer:
        emit removeOutlookLayerRequested();
        break;
    case TBusyState::PendingExport:
        ExportExecute();
        break;
    case TBusyState::PendingImport:
        ImportExecute();
        break;
    case TBusyState::PendingExit:
        close();
        break;
    default:
        break;
    }
}

void TMainForm::ReloadData()
{
    // What changed is not known: everything is read again, and the views
    // follow the calendar's announcement.
    m_calendar->ReloadLayers();
}

// Import and export run as background jobs under the busy protocol: they
// start when nothing runs, wait for a silent external-calendar refresh, and
// are refused (with the warning) during another job.
void TMainForm::ImportExecute()
{
    if (!m_busy->IsFree()) {
        if (m_busy->Activity() == TBusyState::ActivityOutlookRefresh)
            m_busy->SetPendingAction(TBusyState::PendingImport);
        return;
    }
    if (m_exchange)
        m_exchange->ImportExecute();
}

void TMainForm::ExportExecute()
{
    if (!m_busy->IsFree()) {
        if (m_busy->Activity() == TBusyState::ActivityOutlookRefresh)
            m_busy->SetPendingAction(TBusyState::PendingExport);
        return;
    }
    if (m_exchange)
        m_exchange->ExportExecute();
}

// ------------------------------------------------------------------ settings

void TMainForm::ReadSettings()
{
    m_settingsValues = ProgramSettings::Read(*m_settings, m_screenSize);
    const ProgramSettings &s = m_settingsValues;
    const WindowPlacement placed = FitWindowPlacement({s.posLeft, s.posTop, s.sizeWidth, s.sizeHeight},
                                                      screenArea(QRect(s.posLeft, s.posTop, 1, 1)),
                                                      QSize(TMainView::MinimumWidth, TMainView::MinimumHeight));
    resize(placed.width, placed.height);
    move(placed.left, placed.top);
    m_editing->applySettings(s);
    m_sky->SetNorthernHemisphere(s.northernHemisphere);
    m_grid->LoadColors(*m_settings);
    if (m_sync)
        m_sync->SetPeriodMinutes(s.syncMinutes);
}

// The available area of the screen that holds `at`, else of the primary
// screen; a test's own screen size stands for the whole desktop.
QRect TMainForm::screenArea(const QRect &at) const
{
    if (m_screenFromEnvironment)
        return QRect(QPoint(0, 0), m_screenSize);
    QScreen *screen = QGuiApplication::screenAt(at.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), m_screenSize);
}

void TMainForm::WriteSettings()
{
    ProgramSettings &s = m_settingsValues;
    // The position is the frame's, as move() takes it back at the next
    // start; the size is the inside's, as resize() takes it.
    s.posLeft = pos().x();
    s.posTop = pos().y();
    s.sizeWidth = width();
    s.sizeHeight = height();
    s.lastRun = m_clock->now();
    s.calendar = m_grid->CheckedCalendar();
    s.Write(*m_settings);
    UpdateStartupEntry(s.launchOnStartup, QCoreApplication::applicationFilePath());
    m_grid->SaveColors(*m_settings);
}

void TMainForm::settingsAccepted(const ProgramSettings &settings)
{
    m_settingsValues = settings;
    m_editing->applySettings(settings);
    m_sky->SetNorthernHemisphere(settings.northernHemisphere);
    if (m_sync)
        m_sync->SetPeriodMinutes(settings.syncMinutes);
    WriteSettings();
}

// ------------------------------------------------------------------ header and status

QString TMainForm::HeaderText() const
{
    const TDateTime now = m_clock->now();
    return QStringLiteral("Today is ") + FormatDateTime(QStringLiteral("dddddd"), now, *m_formats)
        + QStringLiteral(" - ") + m_grid->SignNameOfDate(DateOf(now))
        + QStringLiteral(" - Current time: ") + FormatDateTime(QStringLiteral("t"), now, *m_formats);
}

void TMainForm::UpdateHeader()
{
    const QString text = HeaderText();
    if (text == m_headerText)
        return;
    m_headerText = text;
    m_view->header()->setText(text);
}

void TMainForm::AlarmTimerTimer()
{
    UpdateHeader();
    m_grid->ApplyWeekStart(false);
    // Past midnight the today mark moves on by itself.
    m_calendar->days().RefreshToday();
}

void TMainForm::ShowDateStatus(TDateTime date)
{
    m_view->showDateStatus(m_grid->DateStatusTexts(date));
    m_view->selectedDayCaption()->setText(m_grid->SelectedDayCaption(date));
}
