#include "ui/app/mainform.h"

#include "core/app/busystate.h"
#include "core/app/paths.h"
#include "core/app/productinfo.h"
#include "core/calendar/visibledays.h"
#include "core/settings/qsettingsstore.h"
#include "core/settings/settingsvalues.h"
#include "core/settings/startupentry.h"
#include "ui/app/icons.h"
#include "ui/app/mainformcore.h"
#include "ui/app/prompt.h"
#include "ui/calendar/daybutton.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/daylistbox.h"
#include "ui/calendar/daylistdelegate.h"
#include "ui/calendar/signbar.h"
#include "ui/controls/qmbrowseweb.h"
#include "ui/dialogs/aboutform.h"
#include "ui/dialogs/findnoteform.h"
#include "ui/dialogs/gotodateform.h"
#include "ui/dialogs/layersform.h"
#include "ui/dialogs/noteediting.h"
#include "ui/store/taskstab.h"
#include "core/store/tasklist.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <unistd.h>

namespace {
constexpr int HeaderHeight = 24;
constexpr int TopPanelHeight = 302;
constexpr int PicturePanelWidth = 402;
constexpr int ToolbarPanelHeight = 60;
constexpr int NavIndent = 40;
constexpr int MinimumWidth = 800;
constexpr int MinimumHeight = 680;
constexpr std::array<int, 5> StatusPanelWidths = {160, 60, 90, 160, 50};

QAction *makeAction(QObject *owner, const char *name, const QString &caption,
                    const QKeySequence &shortcut = QKeySequence())
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

// A menu item with a caption of its own for a command (the Tasks menu shows
// "Edit" for Edit Task): it runs the command and follows its enabled and
// visible states.
QAction *proxyAction(QAction *target, const QString &caption, QObject *owner)
{
    auto *item = new QAction(caption, owner);
    item->setObjectName(target->objectName() + QStringLiteral("Item"));
    item->setEnabled(target->isEnabled());
    item->setVisible(target->isVisible());
    QObject::connect(item, &QAction::triggered, target, &QAction::trigger);
    QObject::connect(target, &QAction::changed, item, [item, target] {
        item->setEnabled(target->isEnabled());
        item->setVisible(target->isVisible());
    });
    return item;
}

void makeBold(QAction *action)
{
    QFont f = action->font();
    f.setBold(true);
    action->setFont(f);
}
} // namespace

TMainForm::TMainForm(QWidget *parent) : TMainForm(TMainFormEnvironment(), parent) {}

TMainForm::TMainForm(const TMainFormEnvironment &environment, QWidget *parent)
    : QMainWindow(parent)
{
    construct(environment);
}

TMainForm::~TMainForm()
{
    // The tray icon goes first so no menu of a half-destroyed window stays up.
    delete m_tray;
    m_tray = nullptr;
}

void TMainForm::construct(const TMainFormEnvironment &env)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(ProductInfo::Name());
    setMinimumSize(MinimumWidth, MinimumHeight);

    // The environment: everything a test does not give comes from the desktop.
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
    m_screenSize = env.screenSize;
    if (m_screenSize.isEmpty()) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            m_screenSize = screen->size();
        else
            m_screenSize = QSize(1280, 1024);
    }
    m_trayAvailable = env.trayAvailable < 0 ? QSystemTrayIcon::isSystemTrayAvailable()
                                            : env.trayAvailable > 0;

    // The open calendar, and the steps that tie it to the widgets.
    m_core = std::make_unique<TMainFormCore>(*this);
    m_busy = &m_core->calendar().busy();
    m_busy->setWarningHandler([this](const QString &text) {
        m_prompt->Warning(ProductInfo::Name(), text);
    });
    connect(m_busy, &TBusyState::pendingActionChanged, this,
            [this](int, const QString &text, bool waiting) {
                m_statusPanels[4]->setText(text);
                if (waiting)
                    setCursor(Qt::WaitCursor);
                else
                    unsetCursor();
            });

    TDayIcons::Load(m_resourceFolder);
    const QIcon appIcon(QDir(m_resourceFolder).filePath(QStringLiteral("Res/selvane.png")));
    setWindowIcon(appIcon.isNull() || appIcon.availableSizes().isEmpty() ? TIcons::Application()
                                                                          : appIcon);
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(windowIcon());

    createActions();
    createCentralArea();
    createStatusBar();
    createMenus();
    createTray();

    m_browseWeb = new TQmBrowseWeb(this);
    m_goToDateForm = new TGoToDateForm(*m_clock, this);
    m_findNoteForm = new TFindNoteForm(this);
    m_aboutForm = new TAboutForm(this);
    connect(m_aboutForm, &TAboutForm::helpRequested, this, &TMainForm::HelpExecute);
    connect(m_aboutForm, &TAboutForm::supportRequested, this, &TMainForm::SupportExecute);
    connect(m_aboutForm, &TAboutForm::homepageRequested, this, &TMainForm::HomepageExecute);

    // Construction proper, in the order the parts depend on each other: the
    // sky data, colours, the grid model around today, the data folder, the
    // scribble text, the calendar definitions, the user database and what is
    // loaded from it, the settings, then today's sign.
    const TDateTime today = m_clock->today();
    DecodeDate(today, m_todayYear, m_todayMonth, m_todayDay);

    m_core->OpenSky(m_resourceFolder);
    m_core->CreateVisibleDays(today, m_formats->firstDayOfWeek == 7);

    m_dataFolder = env.dataFolder.isEmpty() ? ::DataFolder() : env.dataFolder;
    LoadScribble();
    m_core->ListDefinitions(m_resourceFolder, m_calendarMenu, m_calendarGroup);

    const TResult opened = m_core->OpenDatabase(m_dataFolder, m_resourceFolder);
    if (!opened) {
        m_prompt->Error(ProductInfo::Name(), opened.error());
        // The window is never shown; nothing of the failed start is written.
        m_exitRequested = true;
        m_closed = true;
        return;
    }
    SetCurrentEntry(0, 0, 0);
    CreateEditingWindows();

    // First run: no running instance has ever recorded itself.
    m_firstRun = m_settings->ReadInteger(QString::fromLatin1(SettingName::SLVHandle), 0) == 0;
    m_settings->WriteInteger(QString::fromLatin1(SettingName::SLVHandle),
                             static_cast<int>(::getpid()));
    ReadSettings();
    if (m_firstRun)
        WriteSettings();

    m_core->ApplyDefinition();
    ShowSignOfDate(today);

    m_pages->setCurrentIndex(0);
    m_statusPanels[0]->setText(QStringLiteral("Ready"));
    ShowDateStatus(SelectedDate());
    UpdateHeader();

    m_alarmTimer.setInterval(1000);
    connect(&m_alarmTimer, &QTimer::timeout, this, &TMainForm::AlarmTimerTimer);
    m_alarmTimer.start();
    m_busy->SetActivity(TBusyState::ActivityIdle);
    m_startedUp = true;
}

// ------------------------------------------------------------------ actions

void TMainForm::createActions()
{
    NewNote = makeAction(this, "NewNote", QStringLiteral("New Note"));
    NewAlarm = makeAction(this, "NewAlarm", QStringLiteral("New Alarm"));
    EditNoteAlarm = makeAction(this, "EditNoteAlarm", QStringLiteral("Edit"));
    DeleteNoteAlarm = makeAction(this, "DeleteNoteAlarm", QStringLiteral("Delete"));
    NewTask = makeAction(this, "NewTask", QStringLiteral("New Task"));
    EditTask = makeAction(this, "EditTask", QStringLiteral("Edit Task"));
    DeleteTask = makeAction(this, "DeleteTask", QStringLiteral("Delete Task"));
    DeleteAllTasks = makeAction(this, "DeleteAllTasks", QStringLiteral("Delete All"));
    SetTaskAsDone = makeAction(this, "SetTaskAsDone", QStringLiteral("Set As Done"),
                               QKeySequence(Qt::CTRL | Qt::Key_D));
    MoveTaskUp = makeAction(this, "MoveTaskUp", QStringLiteral("Move Up"));
    MoveTaskDown = makeAction(this, "MoveTaskDown", QStringLiteral("Move Down"));
    MoveTaskTop = makeAction(this, "MoveTaskTop", QStringLiteral("Move Top"));
    MoveTaskBottom = makeAction(this, "MoveTaskBottom", QStringLiteral("Move Bottom"));
    Find = makeAction(this, "Find", QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F));
    FindNext = makeAction(this, "FindNext", QStringLiteral("Find Next"), QKeySequence(Qt::Key_F3));
    GoToDate = makeAction(this, "GoToDate", QStringLiteral("Go To Date"),
                          QKeySequence(Qt::CTRL | Qt::Key_G));
    Layers = makeAction(this, "Layers", QStringLiteral("Layers"));
    Settings = makeAction(this, "Settings", QStringLiteral("Settings"),
                          QKeySequence(Qt::CTRL | Qt::Key_S));
    Help = makeAction(this, "Help", QStringLiteral("Help"), QKeySequence(Qt::Key_F1));
    About = makeAction(this, "About", QStringLiteral("About"));
    Import = makeAction(this, "Import", QStringLiteral("Import"));
    Export = makeAction(this, "Export", QStringLiteral("Export"));
    PrintNotesTasks = makeAction(this, "PrintNotesTasks", QStringLiteral("Print Notes/Tasks"));
    Homepage = makeAction(this, "Homepage", QStringLiteral("Homepage"));
    Support = makeAction(this, "Support", QStringLiteral("Support"));
    Exit = makeAction(this, "Exit", QStringLiteral("Exit"));
    ShowCalendarAction = makeAction(this, "ShowCalendar", QStringLiteral("Show Calendar"));
    DefaultPositionAction = makeAction(this, "DefaultPosition", QStringLiteral("Default Position"));
    Refresh = makeAction(this, "Refresh", QStringLiteral("Refresh"));

    NewNote->setIcon(TIcons::NewNote());
    EditNoteAlarm->setIcon(TIcons::EditNote());
    DeleteNoteAlarm->setIcon(TIcons::DeleteNote());
    Find->setIcon(TIcons::Find());
    GoToDate->setIcon(TIcons::GoToDate());
    NewAlarm->setVisible(false);
    makeBold(ShowCalendarAction);

    connect(NewNote, &QAction::triggered, this, &TMainForm::NewNoteExecute);
    connect(NewAlarm, &QAction::triggered, this, &TMainForm::NewAlarmExecute);
    connect(EditNoteAlarm, &QAction::triggered, this, &TMainForm::EditNoteAlarmExecute);
    connect(DeleteNoteAlarm, &QAction::triggered, this, &TMainForm::DeleteNoteAlarmExecute);
    connect(NewTask, &QAction::triggered, this, &TMainForm::NewTaskExecute);
    connect(EditTask, &QAction::triggered, this, &TMainForm::EditTaskExecute);
    connect(DeleteTask, &QAction::triggered, this, &TMainForm::DeleteTaskExecute);
    connect(DeleteAllTasks, &QAction::triggered, this, &TMainForm::DeleteAllTasksExecute);
    connect(SetTaskAsDone, &QAction::triggered, this, &TMainForm::SetTaskAsDoneExecute);
    connect(MoveTaskUp, &QAction::triggered, this, &TMainForm::MoveTaskUpExecute);
    connect(MoveTaskDown, &QAction::triggered, this, &TMainForm::MoveTaskDownExecute);
    connect(MoveTaskTop, &QAction::triggered, this, &TMainForm::MoveTaskTopExecute);
    connect(MoveTaskBottom, &QAction::triggered, this, &TMainForm::MoveTaskBottomExecute);
    connect(Find, &QAction::triggered, this, &TMainForm::FindExecute);
    connect(FindNext, &QAction::triggered, this, &TMainForm::FindNextExecute);
    connect(GoToDate, &QAction::triggered, this, &TMainForm::GoToDateExecute);
    connect(Layers, &QAction::triggered, this, &TMainForm::LayersExecute);
    connect(Settings, &QAction::triggered, this, &TMainForm::SettingsExecute);
    connect(Help, &QAction::triggered, this, &TMainForm::HelpExecute);
    connect(About, &QAction::triggered, this, &TMainForm::AboutExecute);
    connect(Import, &QAction::triggered, this, &TMainForm::ImportExecute);
    connect(Export, &QAction::triggered, this, &TMainForm::ExportExecute);
    connect(PrintNotesTasks, &QAction::triggered, this, &TMainForm::PrintNotesTasksExecute);
    connect(Homepage, &QAction::triggered, this, &TMainForm::HomepageExecute);
    connect(Support, &QAction::triggered, this, &TMainForm::SupportExecute);
    connect(Exit, &QAction::triggered, this, &TMainForm::ExitCommand);
    connect(ShowCalendarAction, &QAction::triggered, this, &TMainForm::ShowCalendar);
    connect(DefaultPositionAction, &QAction::triggered, this, &TMainForm::DefaultPosition);
    connect(Refresh, &QAction::triggered, this, &TMainForm::RefreshExecute);

    // Shortcuts work wherever the main window has the focus, menus or not.
    addActions({NewNote, NewAlarm, EditNoteAlarm, DeleteNoteAlarm, NewTask, EditTask, DeleteTask,
                DeleteAllTasks, SetTaskAsDone, MoveTaskUp, MoveTaskDown, MoveTaskTop,
                MoveTaskBottom, Find, FindNext, GoToDate, Layers, Settings, Help, About, Import,
                Export, PrintNotesTasks, Homepage, Support, Exit});
}

void TMainForm::createMenus()
{
    QMenuBar *bar = menuBar();

    QMenu *data = bar->addMenu(QStringLiteral("Data"));
    data->setObjectName(QStringLiteral("mnuData"));
    data->addAction(Layers);
    data->addSeparator();
    data->addAction(Export);
    data->addAction(Import);
    data->addSeparator();
    data->addAction(PrintNotesTasks);
    data->addSeparator();
    data->addAction(Settings);
    data->addSeparator();
    data->addAction(Exit);

    m_calendarMenu = bar->addMenu(QStringLiteral("Calendar"));
    m_calendarMenu->setObjectName(QStringLiteral("mnuCalendar"));
    m_calendarGroup = new QActionGroup(this);
    m_calendarGroup->setExclusive(true);

    QMenu *notes = bar->addMenu(QStringLiteral("Notes"));
    notes->setObjectName(QStringLiteral("mnuNotes"));
    notes->addAction(NewNote);
    notes->addAction(NewAlarm);
    notes->addSeparator();
    notes->addAction(Find);
    notes->addAction(FindNext);
    notes->addAction(GoToDate);
    notes->addSeparator();
    notes->addAction(EditNoteAlarm);
    notes->addAction(DeleteNoteAlarm);

    m_tasksMenu = bar->addMenu(QStringLiteral("Tasks"));
    m_tasksMenu->setObjectName(QStringLiteral("mnuTasks"));
    m_tasksMenu->addAction(NewTask);
    m_tasksMenu->addAction(proxyAction(EditTask, QStringLiteral("Edit"), this));
    m_tasksMenu->addSeparator();
    m_tasksMenu->addAction(SetTaskAsDone);
    m_tasksMenu->addSeparator();
    m_tasksMenu->addAction(MoveTaskUp);
    m_tasksMenu->addAction(MoveTaskDown);
    m_tasksMenu->addAction(MoveTaskTop);
    m_tasksMenu->addAction(MoveTaskBottom);
    m_tasksMenu->addSeparator();
    m_tasksMenu->addAction(proxyAction(DeleteTask, QStringLiteral("Delete"), this));
    connect(m_tasksMenu, &QMenu::aboutToShow, this, &TMainForm::EnableTasksToolBtnsExecute);

    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    help->addAction(Help);
    help->addSeparator();
    help->addAction(proxyAction(Support, QStringLiteral("Contact Technical Support"), this));
    help->addAction(proxyAction(Homepage, QStringLiteral("Visit Program Homepage"), this));
    help->addSeparator();
    help->addAction(About);

    m_notesPopup = new QMenu(this);
    m_notesPopup->setObjectName(QStringLiteral("pmNotes"));
    m_notesPopup->addAction(NewNote);
    m_notesPopup->setDefaultAction(NewNote);
    m_notesPopup->addAction(NewAlarm);
    m_notesPopup->addSeparator();
    m_notesPopup->addAction(Find);
    m_notesPopup->addAction(GoToDate);
    m_notesPopup->addSeparator();
    m_notesPopup->addAction(EditNoteAlarm);
    m_notesPopup->addAction(DeleteNoteAlarm);

    m_tasksPopup = new QMenu(this);
    m_tasksPopup->setObjectName(QStringLiteral("pmTasks"));
    m_tasksPopup->addAction(EditTask);
    m_tasksPopup->addSeparator();
    m_tasksPopup->addAction(SetTaskAsDone);
    m_tasksPopup->addSeparator();
    m_tasksPopup->addAction(MoveTaskUp);
    m_tasksPopup->addAction(MoveTaskDown);
    m_tasksPopup->addAction(MoveTaskTop);
    m_tasksPopup->addAction(MoveTaskBottom);
    m_tasksPopup->addSeparator();
    m_tasksPopup->addAction(DeleteTask);
    m_tasksPopup->addAction(DeleteAllTasks);
    connect(m_tasksPopup, &QMenu::aboutToShow, this, &TMainForm::EnableTasksToolBtnsExecute);

    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("pmTray"));
    m_trayMenu->addAction(ShowCalendarAction);
    m_trayMenu->setDefaultAction(ShowCalendarAction);
    m_trayMenu->addAction(DefaultPositionAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(NewNote);
    m_trayMenu->addAction(NewAlarm);
    m_trayMenu->addAction(NewTask);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(Layers);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(Settings);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(Help);
    m_trayMenu->addAction(About);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(Refresh);
    m_trayMenu->addAction(Exit);
}

void TMainForm::createTray()
{
    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    QIcon icon(QDir(m_resourceFolder).filePath(QStringLiteral("Res/tray.png")));
    if (icon.availableSizes().isEmpty())
        icon = windowIcon();
    m_tray->setIcon(icon);
    m_tray->setToolTip(ProductInfo::Name());
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            ShowCalendar();
    });
    if (m_trayAvailable)
        m_tray->show();
}

// ------------------------------------------------------------------ layout

void TMainForm::createCentralArea()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlClient"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QLabel(central);
    m_header->setObjectName(QStringLiteral("pnlHeader"));
    m_header->setFixedHeight(HeaderHeight);
    m_header->setAlignment(Qt::AlignCenter);
    QFont hf = m_header->font();
    hf.setBold(true);
    m_header->setFont(hf);
    m_header->setStyleSheet(QStringLiteral(
        "QLabel#pnlHeader { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
        " stop: 0 #f6f7fb, stop: 1 #e2e6ef); border-bottom: 1px solid #c3c9d5; color: #1f2a44; }"));
    column->addWidget(m_header);

    // Top panel: the sign picture on the left, the tab pages on the right.
    auto *top = new QWidget(central);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFixedHeight(TopPanelHeight);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(2);
    auto *picturePanel = new QWidget(top);
    picturePanel->setObjectName(QStringLiteral("pnlPicture"));
    picturePanel->setFixedSize(PicturePanelWidth, TopPanelHeight);
    m_picture = new QLabel(picturePanel);
    m_picture->setObjectName(QStringLiteral("imgZodiacSign"));
    m_picture->setGeometry(1, 1, 400, 300);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setScaledContents(true);
    topRow->addWidget(picturePanel);

    m_pages = new QTabWidget(top);
    m_pages->setObjectName(QStringLiteral("pcMain"));
    m_pages->setDocumentMode(false);
    topRow->addWidget(m_pages, 1);

    m_richSign = new QTextBrowser;
    m_richSign->setObjectName(QStringLiteral("richSign"));
    m_richSign->setReadOnly(true);
    m_richSign->setOpenLinks(false);
    m_richSign->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_richSign->setFrameShape(QFrame::NoFrame);
    auto *signPage = new QWidget;
    signPage->setObjectName(QStringLiteral("tsSign"));
    auto *signLayout = new QVBoxLayout(signPage);
    signLayout->setContentsMargins(0, 0, 0, 0);
    signLayout->addWidget(m_richSign);
    m_pages->addTab(signPage, QStringLiteral("Sign"));

    auto *dayPage = new QWidget;
    dayPage->setObjectName(QStringLiteral("tsSelectedDay"));
    auto *dayLayout = new QVBoxLayout(dayPage);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    dayLayout->setSpacing(0);
    auto *dayTools = new QToolBar(dayPage);
    dayTools->setObjectName(QStringLiteral("tbSelectedDay"));
    dayTools->setIconSize(QSize(20, 20));
    dayTools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    dayTools->addAction(NewNote);
    dayTools->addAction(EditNoteAlarm);
    dayTools->addAction(DeleteNoteAlarm);
    dayTools->addSeparator();
    dayTools->addAction(Find);
    dayTools->addAction(GoToDate);
    dayLayout->addWidget(dayTools);
    m_selectedDayCaption = new QLabel(dayPage);
    m_selectedDayCaption->setObjectName(QStringLiteral("pnlSelectedDay"));
    m_selectedDayCaption->setFixedHeight(20);
    m_selectedDayCaption->setAlignment(Qt::AlignCenter);
    m_selectedDayCaption->setStyleSheet(QStringLiteral(
        "QLabel#pnlSelectedDay { background: #e8ebf3; border-top: 1px solid #d0d5e0;"
        " border-bottom: 1px solid #d0d5e0; color: #1f2a44; }"));
    QFont cf = m_selectedDayCaption->font();
    cf.setBold(true);
    m_selectedDayCaption->setFont(cf);
    dayLayout->addWidget(m_selectedDayCaption);
    m_selectedDayList = new TDayListBox(0, true, dayPage);
    m_selectedDayList->setObjectName(QStringLiteral("lboxSelectedDay"));
    dayLayout->addWidget(m_selectedDayList, 1);
    m_pages->addTab(dayPage, QStringLiteral("Selected day"));

    auto makePage = [this](const char *name, const QString &caption) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_pages->addTab(page, caption);
        return page;
    };
    m_tasksPage = makePage("tsTasks", QStringLiteral("Tasks"));
    m_scribblePage = makePage("tsScribble", QStringLiteral("Scribble"));
    m_planetsPage = makePage("tsPlanets", QStringLiteral("Planets"));
    m_moonPage = makePage("tsMoon", QStringLiteral("Moon"));
    column->addWidget(top);

    // Toolbar panel: year header over the sign buttons, then navigation.
    auto *toolbarPanel = new QWidget(central);
    toolbarPanel->setObjectName(QStringLiteral("pnlToolbar"));
    toolbarPanel->setFixedHeight(ToolbarPanelHeight);
    auto *toolRow = new QHBoxLayout(toolbarPanel);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(0);
    m_signBar = new TSignBar(toolbarPanel);
    toolRow->addWidget(m_signBar, 0, Qt::AlignTop);
    toolRow->addSpacing(NavIndent);
    auto *nav = new QWidget(toolbarPanel);
    nav->setObjectName(QStringLiteral("tbNavigation"));
    auto *navRow = new QHBoxLayout(nav);
    navRow->setContentsMargins(0, TSignBar::HeaderHeight + 2, 0, 0);
    navRow->setSpacing(0);
    const struct
    {
        const char *name;
        const char *tip;
        QIcon icon;
    } navItems[] = {
        {"tbtnPrevYear", "Previous Year", TIcons::PreviousYear()},
        {"tbtnPrevSign", "Previous Sign", TIcons::PreviousSign()},
        {"tbtnToday", "Go to Today", TIcons::Today()},
        {"tbtnNextSign", "Next Sign", TIcons::NextSign()},
        {"tbtnNextYear", "Next Year", TIcons::NextYear()},
    };
    for (int i = 0; i < 5; ++i) {
        auto *b = new QToolButton(nav);
        b->setObjectName(QString::fromLatin1(navItems[i].name));
        b->setToolTip(QString::fromLatin1(navItems[i].tip));
        b->setIcon(navItems[i].icon);
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(TSignBar::ButtonSize, TSignBar::ButtonSize);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        navRow->addWidget(b);
        m_navButtons[i] = b;
    }
    navRow->addStretch(1);
    toolRow->addWidget(nav, 1);
    connect(m_navButtons[0], &QToolButton::clicked, this, &TMainForm::PreviousYear);
    connect(m_navButtons[1], &QToolButton::clicked, this, &TMainForm::PreviousSign);
    connect(m_navButtons[2], &QToolButton::clicked, this, &TMainForm::GoToToday);
    connect(m_navButtons[3], &QToolButton::clicked, this, &TMainForm::NextSign);
    connect(m_navButtons[4], &QToolButton::clicked, this, &TMainForm::NextYear);
    column->addWidget(toolbarPanel);

    m_grid = new TDayGrid(central);
    column->addWidget(m_grid, 1);
    setCentralWidget(central);
    connectGrid();
}

void TMainForm::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < 5; ++i) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        panel->setMinimumWidth(StatusPanelWidths[i]);
        panel->setAlignment(i < 4 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panel, i == 4 ? 1 : 0);
        m_statusPanels[i] = panel;
    }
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

void TMainForm::SessionEnding()
{
    // The session does not wait for questions: save and close like Exit.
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
    SetPendingAction(TBusyState::PendingExit);
}

void TMainForm::closeSteps()
{
    m_closed = true;
    m_alarmTimer.stop();
    WriteSettings();
    SaveScribble();
    m_core->CloseDatabase();
    if (m_tray)
        m_tray->hide();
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
    m_core->ApplyWeekStart(m_formats->firstDayOfWeek == 7, true);
    if (!m_shownOnce || !focusWidget()) {
        // Keys work on the grid at once: the selected day's list has the focus.
        const int cell = m_core->days().SelectedCell();
        if (cell >= 0)
            m_grid->list(cell)->setFocus(Qt::OtherFocusReason);
    }
    if (!m_shownOnce) {
        m_shownOnce = true;
        emit firstShown();
    }
}

// ------------------------------------------------------------------ busy protocol

bool TMainForm::IsFree()
{
    return m_busy->IsFree();
}

bool TMainForm::IsNotBusyWith(int activity)
{
    return m_busy->IsNotBusyWith(activity);
}

void TMainForm::SetActivity(int activity)
{
    m_busy->SetActivity(activity);
}

void TMainForm::SetPendingAction(int action)
{
    m_busy->SetPendingAction(action);
}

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

// ------------------------------------------------------------------ settings

void TMainForm::ReadSettings()
{
    const ProgramSettings s = ProgramSettings::Read(*m_settings, m_screenSize);
    resize(qMax(s.sizeWidth, MinimumWidth), qMax(s.sizeHeight, MinimumHeight));
    move(s.posLeft, s.posTop);
    m_lastRun = s.lastRun;
    m_launchOnStartup = s.launchOnStartup;
    m_showOnStart = s.showOnStart;
    m_northernHemisphere = s.northernHemisphere;
    m_prevOTLNotes = s.prevOTLNotes;
    m_nextOTLNotes = s.nextOTLNotes;
    m_groupTasksByLayer = s.groupTasksByLayer;
    if (m_tasksTab)
        m_tasksTab->SetGroupTasksByLayer(m_groupTasksByLayer);
    if (m_layersForm)
        m_layersForm->setOutlookRefreshSeconds(s.otlRefreshTime);
    m_core->LoadColors(*m_settings);
}

void TMainForm::WriteSettings()
{
    ProgramSettings s = ProgramSettings::Read(*m_settings, m_screenSize);
    const QRect bounds = geometry();
    s.posLeft = bounds.left();
    s.posTop = bounds.top();
    s.sizeWidth = bounds.width();
    s.sizeHeight = bounds.height();
    s.lastRun = m_clock->now();
    s.showOnStart = m_showOnStart;
    s.launchOnStartup = m_launchOnStartup;
    s.northernHemisphere = m_northernHemisphere;
    s.prevOTLNotes = m_prevOTLNotes;
    s.nextOTLNotes = m_nextOTLNotes;
    // The refresh period is the layers dialog's refresh timer.
    if (m_layersForm)
        s.otlRefreshTime = m_layersForm->outlookRefreshSeconds();
    s.groupTasksByLayer = m_groupTasksByLayer;
    s.calendar = m_core->CheckedCalendar();
    s.Write(*m_settings);
    UpdateStartupEntry(m_launchOnStartup, QCoreApplication::applicationFilePath());
    m_core->SaveColors(*m_settings);
}

// ------------------------------------------------------------------ header and status

QString TMainForm::HeaderText() const
{
    const TDateTime now = m_clock->now();
    return QStringLiteral("Today is ") + FormatDateTime(QStringLiteral("dddddd"), now, *m_formats)
        + QStringLiteral(" - ") + m_core->SignNameOfDate(DateOf(now))
        + QStringLiteral(" - Current time: ") + FormatDateTime(QStringLiteral("t"), now, *m_formats);
}

void TMainForm::UpdateHeader()
{
    const QString text = HeaderText();
    if (text == m_headerText)
        return;
    m_headerText = text;
    m_header->setText(text);
}

void TMainForm::AlarmTimerTimer()
{
    UpdateHeader();
    m_core->ApplyWeekStart(m_formats->firstDayOfWeek == 7, false);
    // Past midnight the today mark moves on by itself.
    m_core->days().RefreshToday();
}

void TMainForm::ShowDateStatus(TDateTime date)
{
    const QStringList texts = m_core->DateStatusTexts(date);
    for (int i = 0; i < 4 && i < texts.size(); ++i) {
        QLabel *panel = m_statusPanels[i];
        panel->setText(texts[i]);
        // Panels widen to their text and never narrow, so they do not jump
        // back and forth while the user moves through the days.
        const int needed = panel->fontMetrics().horizontalAdvance(texts[i]) + 6
            + 2 * panel->frameWidth();
        if (panel->minimumWidth() < needed)
            panel->setMinimumWidth(needed);
    }
    m_selectedDayCaption->setText(m_core->SelectedDayCaption(date));
}
