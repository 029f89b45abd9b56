#pragma once

#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;

// The main window's commands (each QAction's objectName is the command's
// name), its menu bar, the notes, tasks and tray menus and the tray icon.
// This only builds them; what a command does is wired by whoever carries it
// out. The shortcuts work wherever the window has the focus.
class TMainActions : public QObject
{
    Q_OBJECT
public:
    // `trayIconFile` is used when it holds a picture, otherwise the window's
    // icon. The tray icon shows only when the desktop has a tray.
    TMainActions(QMainWindow &window, const QString &trayIconFile, bool trayAvailable);
    ~TMainActions() override;

    QAction *const NewNote;
    QAction *const NewAlarm;
    QAction *const EditNoteAlarm;
    QAction *const DeleteNoteAlarm;
    // Takes back the last "only this occurrence" change; its text names it.
    QAction *const UndoOccurrence;
    QAction *const NewTask;
    QAction *const EditTask;
    QAction *const DeleteTask;
    QAction *const DeleteAllTasks;
    QAction *const SetTaskAsDone;
    QAction *const MoveTaskUp;
    QAction *const MoveTaskDown;
    QAction *const MoveTaskTop;
    QAction *const MoveTaskBottom;
    QAction *const Find;
    QAction *const FindNext;
    QAction *const GoToDate;
    QAction *const Layers;
    QAction *const Settings;
    QAction *const Help;
    QAction *const About;
    QAction *const Import;
    QAction *const Export;
    QAction *const PrintNotesTasks;
    QAction *const Homepage;
    QAction *const Support;
    QAction *const Exit;
    QAction *const ShowCalendar;
    QAction *const DefaultPosition;
    QAction *const Refresh;

    // The Calendar menu is filled with the definitions by the calendar; its
    // items form one exclusive group.
    QMenu *calendarMenu() const { return m_calendarMenu; }
    QActionGroup *calendarGroup() const { return m_calendarGroup; }
    QMenu *notesPopup() const { return m_notesPopup; }
    QMenu *tasksPopup() const { return m_tasksPopup; }
    QMenu *trayMenu() const { return m_trayMenu; }
    QSystemTrayIcon *tray() const { return m_tray; }
    // Takes the tray icon away at once (before the window goes, so none of
    // its menus stays up over a half-destroyed window).
    void removeTray();

signals:
    // A menu of task commands is opening: their enabled states are due.
    void taskCommandsShowing();
    // The tray icon was clicked or double-clicked.
    void trayActivated();

private:
    void createMenus(QMainWindow &window);
    void createTray(QMainWindow &window, const QString &trayIconFile, bool trayAvailable);

    QMenu *m_calendarMenu = nullptr;
    QActionGroup *m_calendarGroup = nullptr;
    QMenu *m_notesPopup = nullptr;
    QMenu *m_tasksPopup = nullptr;
    QMenu *m_trayMenu = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
};
