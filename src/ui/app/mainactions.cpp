/*
 * Builds the main window's commands as QActions owned by TMainActions, then the menu bar, three
 * popup menus and the tray icon, all sharing those actions. The constructor creates every action
 * in its initialisers, adjusts a few shortcuts and states, and registers the actions on the
 * window. It then calls createMenus before createTray. Most menus hold the very same action
 * objects, so a change of enabled state or text shows everywhere. A few menu items are proxies
 * with captions of their own that follow their command. No command's triggered signal gets a
 * handler here.
 */
#include "ui/app/mainactions.h"

#include "core/app/productinfo.h"
#include "ui/app/icons.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>

namespace {
// The object name is the command's name and is what reservedNames collects. An empty shortcut is
// skipped, so the action simply has none.
QAction *makeAction(QObject *owner, const char *name, const QString &caption,
                    const QKeySequence &shortcut = QKeySequence())
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

// Delegates to the plain overload, so the name and shortcut are set in one place; only the icon is
// added.
QAction *makeAction(QObject *owner, const char *name, const QString &caption, const QIcon &icon,
                    const QKeySequence &shortcut = QKeySequence())
{
    QAction *action = makeAction(owner, name, caption, shortcut);
    action->setIcon(icon);
    return action;
}

// A menu item with a caption of its own for a command (the Tasks menu shows
// "Edit" for Edit Task): it runs the command and follows its enabled and
// visible states.
QAction *proxyAction(QAction *target, const QString &caption, QObject *owner)
{
    auto *item = new QAction(caption, owner);
    // The suffix keeps proxies from sharing a name with their command; EditTask's proxy becomes
    // EditTaskItem.
    item->setObjectName(target->objectName() + QStringLiteral("Item"));
    // The states are copied once here, because changed reports only later changes.
    item->setEnabled(target->isEnabled());
    item->setVisible(target->isVisible());
    // Choosing the proxy triggers the target, so the target's own triggered handlers run as if the
    // command itself were chosen.
    QObject::connect(item, &QAction::triggered, target, &QAction::trigger);
    // item is the connection's context, so the lambda stops when the proxy is deleted. changed
    // does not say which property moved, so both states are read on each change.
    QObject::connect(target, &QAction::changed, item, [item, target] {
        item->setEnabled(target->isEnabled());
        item->setVisible(target->isVisible());
    });
    return item;
}

// Returns the menu it was given, so naming can wrap addMenu inline.
QMenu *namedMenu(QMenu *menu, const char *name)
{
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}
} // namespace

// Every action is parented to this object, which is itself parented to the window.
TMainActions::TMainActions(QMainWindow &window, const QString &trayIconFile, bool trayAvailable)
    : QObject(&window), NewNote(makeAction(this, "NewNote", QStringLiteral("&New Note"), TIcons::NewNote(),
                                           QKeySequence(QKeySequence::New))),
      NewAlarm(makeAction(this, "NewAlarm", QStringLiteral("Ne&w Alarm"))),
      EditNoteAlarm(makeAction(this, "EditNoteAlarm", QStringLiteral("&Edit"), TIcons::EditNote())),
      DeleteNoteAlarm(makeAction(this, "DeleteNoteAlarm", QStringLiteral("&Delete"), TIcons::DeleteNote())),
      UndoOccurrence(makeAction(this, "UndoOccurrence", QStringLiteral("&Undo"), QKeySequence())),
      NewTask(makeAction(this, "NewTask", QStringLiteral("New &Task"), QKeySequence(Qt::CTRL | Qt::Key_T))),
      EditTask(makeAction(this, "EditTask", QStringLiteral("&Edit Task"))),
      DeleteTask(makeAction(this, "DeleteTask", QStringLiteral("&Delete Task"))),
      DeleteAllTasks(makeAction(this, "DeleteAllTasks", QStringLiteral("Delete &All"))),
      SetTaskAsDone(
          makeAction(this, "SetTaskAsDone", QStringLiteral("&Set As Done"), QKeySequence(Qt::CTRL | Qt::Key_D))),
      MoveTaskUp(makeAction(this, "MoveTaskUp", QStringLiteral("Move &Up"))),
      MoveTaskDown(makeAction(this, "MoveTaskDown", QStringLiteral("Move Do&wn"))),
      MoveTaskTop(makeAction(this, "MoveTaskTop", QStringLiteral("Move T&op"))),
      MoveTaskBottom(makeAction(this, "MoveTaskBottom", QStringLiteral("Move &Bottom"))),
      Find(makeAction(this, "Find", QStringLiteral("&Find"), TIcons::Find(), QKeySequence(Qt::CTRL | Qt::Key_F))),
      FindNext(makeAction(this, "FindNext", QStringLiteral("Find Ne&xt"), QKeySequence(Qt::Key_F3))),
      GoToDate(makeAction(this, "GoToDate", QStringLiteral("&Go To Date"), TIcons::GoToDate(),
                          QKeySequence(Qt::CTRL | Qt::Key_G))),
      Layers(makeAction(this, "Layers", QStringLiteral("&Layers"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L))),
      Settings(makeAction(this, "Settings", QStringLiteral("&Settings"), QKeySequence(Qt::CTRL | Qt::Key_S))),
      Help(makeAction(this, "Help", QStringLiteral("&Help"), QKeySequence(Qt::Key_F1))),
      About(makeAction(this, "About", QStringLiteral("&About"))),
      Import(makeAction(this, "Import", QStringLiteral("&Import"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I))),
      Export(makeAction(this, "Export", QStringLiteral("&Export"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E))),
      PrintNotesTasks(
          makeAction(this, "PrintNotesTasks", QStringLiteral("&Print Notes/Tasks"), QKeySequence(QKeySequence::Print))),
      Homepage(makeAction(this, "Homepage", QStringLiteral("Home&page"))),
      Support(makeAction(this, "Support", QStringLiteral("&Support"))),
      Exit(makeAction(this, "Exit", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q))),
      ShowCalendar(makeAction(this, "ShowCalendar", QStringLiteral("Show &Calendar"))),
      DefaultPosition(makeAction(this, "DefaultPosition", QStringLiteral("&Default Position"))),
      Refresh(makeAction(this, "Refresh", QStringLiteral("&Refresh"), QKeySequence(Qt::Key_F5)))
{
    setObjectName(QStringLiteral("MainActions"));
    // Ctrl+S stays; Ctrl+, is the desktops' key for preferences.
    Settings->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_Comma)});
    // A hidden action takes no room in the menus that hold it. It stays built and registered, so
    // showing it later needs only setVisible.
    NewAlarm->setVisible(false);
    // The bold font sets off ShowCalendar, which is also the tray menu's default item.
    QFont bold = ShowCalendar->font();
    bold.setBold(true);
    ShowCalendar->setFont(bold);

    // Shortcuts work wherever the main window has the focus, menus or not.
    window.addActions({UndoOccurrence});
    window.addActions({NewNote,        NewAlarm,       EditNoteAlarm, DeleteNoteAlarm, NewTask,         EditTask,
                       DeleteTask,     DeleteAllTasks, SetTaskAsDone, MoveTaskUp,      MoveTaskDown,    MoveTaskTop,
                       MoveTaskBottom, Find,           FindNext,      GoToDate,        Layers,          Settings,
                       Help,           About,          Import,        Export,          PrintNotesTasks, Homepage,
                       Support,        Exit,           Refresh});

    // createMenus must come first, because createTray hands m_trayMenu to the tray; in the other
    // order the tray would get a null menu.
    createMenus(window);
    createTray(window, trayIconFile, trayAvailable);
}

// The actions, the group and the tray are children of this object and are deleted with it; the
// menus belong to the menu bar or the window.
TMainActions::~TMainActions() = default;

void TMainActions::createMenus(QMainWindow &window)
{
    QMenuBar *bar = window.menuBar();

    // Menus appear on the bar in the order they are added: Data, Calendar, Notes, Tasks, Help.
    QMenu *data = namedMenu(bar->addMenu(QStringLiteral("&Data")), "mnuData");
    data->addAction(Layers);
    // Also here, for desktops without a tray.
    data->addAction(Refresh);
    data->addSeparator();
    data->addAction(Export);
    data->addAction(Import);
    data->addSeparator();
    data->addAction(PrintNotesTasks);
    data->addSeparator();
    data->addAction(Settings);
    data->addSeparator();
    data->addAction(Exit);

    // The Calendar menu and its group are left empty here, to be filled with the calendar
    // definitions later. Being exclusive, the group allows only one checked item at a time.
    m_calendarMenu = namedMenu(bar->addMenu(QStringLiteral("&Calendar")), "mnuCalendar");
    m_calendarGroup = new QActionGroup(this);
    m_calendarGroup->setExclusive(true);

    QMenu *notes = namedMenu(bar->addMenu(QStringLiteral("&Notes")), "mnuNotes");
    notes->addAction(NewNote);
    notes->addAction(NewAlarm);
    notes->addSeparator();
    notes->addAction(Find);
    notes->addAction(FindNext);
    notes->addAction(GoToDate);
    notes->addSeparator();
    notes->addAction(EditNoteAlarm);
    notes->addAction(DeleteNoteAlarm);
    notes->addSeparator();
    notes->addAction(UndoOccurrence);

    QMenu *tasks = namedMenu(bar->addMenu(QStringLiteral("&Tasks")), "mnuTasks");
    tasks->addAction(NewTask);
    // The Tasks menu shows shorter captions through proxies, while the tasks popup below holds
    // EditTask and DeleteTask themselves.
    tasks->addAction(proxyAction(EditTask, QStringLiteral("&Edit"), this));
    tasks->addSeparator();
    tasks->addAction(SetTaskAsDone);
    tasks->addSeparator();
    tasks->addAction(MoveTaskUp);
    tasks->addAction(MoveTaskDown);
    tasks->addAction(MoveTaskTop);
    tasks->addAction(MoveTaskBottom);
    tasks->addSeparator();
    tasks->addAction(proxyAction(DeleteTask, QStringLiteral("&Delete"), this));
    // Both the bar's Tasks menu and the tasks popup emit taskCommandsShowing as they open, so
    // listeners can refresh enabled states just before either one shows.
    connect(tasks, &QMenu::aboutToShow, this, &TMainActions::taskCommandsShowing);

    QMenu *help = namedMenu(bar->addMenu(QStringLiteral("&Help")), "mnuHelp");
    help->addAction(Help);
    help->addSeparator();
    // These proxies give Support and Homepage longer captions in the Help menu only.
    help->addAction(proxyAction(Support, QStringLiteral("&Contact Technical Support"), this));
    help->addAction(proxyAction(Homepage, QStringLiteral("&Visit Program Homepage"), this));
    help->addSeparator();
    help->addAction(About);

    // The popups are parented to the window rather than to this object, so the window deletes
    // them.
    m_notesPopup = namedMenu(new QMenu(&window), "pmNotes");
    m_notesPopup->addAction(NewNote);
    m_notesPopup->setDefaultAction(NewNote);
    m_notesPopup->addAction(NewAlarm);
    m_notesPopup->addSeparator();
    m_notesPopup->addAction(Find);
    m_notesPopup->addAction(GoToDate);
    m_notesPopup->addSeparator();
    m_notesPopup->addAction(EditNoteAlarm);
    m_notesPopup->addAction(DeleteNoteAlarm);

    m_tasksPopup = namedMenu(new QMenu(&window), "pmTasks");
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
    // DeleteAllTasks appears only in this popup, not in the bar's Tasks menu.
    m_tasksPopup->addAction(DeleteAllTasks);
    connect(m_tasksPopup, &QMenu::aboutToShow, this, &TMainActions::taskCommandsShowing);

    m_trayMenu = namedMenu(new QMenu(&window), "pmTray");
    m_trayMenu->addAction(ShowCalendar);
    // The default action is ShowCalendar, the same command a click on the tray icon leads to.
    m_trayMenu->setDefaultAction(ShowCalendar);
    m_trayMenu->addAction(DefaultPosition);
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

void TMainActions::createTray(QMainWindow &window, const QString &trayIconFile, bool trayAvailable)
{
    // The tray icon is always created, so tray() is not null until removeTray runs, even where the
    // icon is never shown.
    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    QIcon icon(trayIconFile);
    // A missing or unreadable file gives an icon with no sizes; that case falls back to the
    // window's current icon.
    if (icon.availableSizes().isEmpty())
        icon = window.windowIcon();
    m_tray->setIcon(icon);
    m_tray->setToolTip(ProductInfo::Name());
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Only a single click or a double click reports activation; a context click opens the tray
        // menu instead.
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            emit trayActivated();
    });
    if (trayAvailable)
        m_tray->show();
}

void TMainActions::removeTray()
{
    // Deleting at once takes the icon away now rather than later. Setting the pointer to null
    // makes tray() report the icon gone, and a second call deletes null, which does nothing.
    delete m_tray;
    m_tray = nullptr;
}
