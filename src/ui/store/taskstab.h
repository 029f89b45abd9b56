#pragma once

#include "core/calendar/colorscheme.h"

#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class TaskList;
class TOpenCalendar;
struct TCalendarChange;
class TEditTaskForm;
class TLayerList;
class TQmStripeListBox;
class TTaskListModel;

// The "Tasks" tab: the add line with its layer box, the toolbar and the
// striped multi-selection list of tasks. A thin view over the open
// calendar's TaskList: the commands (the main window's actions, which this
// tab runs and enables) go through the calendar, and the list follows the
// calendar's changes, whoever made them.
class TTasksTab : public QWidget
{
    Q_OBJECT
public:
    // The main window's task commands, shown in the toolbar and enabled here.
    struct Commands
    {
        QAction *editTask = nullptr;
        QAction *setTaskAsDone = nullptr;
        QAction *moveTaskTop = nullptr;
        QAction *moveTaskUp = nullptr;
        QAction *moveTaskDown = nullptr;
        QAction *moveTaskBottom = nullptr;
        QAction *deleteTask = nullptr;
        QAction *deleteAllTasks = nullptr;
    };

    static QString AddLinePrompt() { return QStringLiteral("<Click here to add a new Task>"); }

    // `calendar` must be open and outlive the tab.
    explicit TTasksTab(TOpenCalendar &calendar, QWidget *parent = nullptr);
    ~TTasksTab() override;

    void setCommands(const Commands &commands);
    // The list's pop-up menu (the main window's).
    void setPopupMenu(QMenu *menu);
    // Shows the edit dialog and returns its result; tests put their own here.
    void setEditRunner(std::function<int(TEditTaskForm &)> runner);
    TEditTaskForm &editForm() { return *m_editForm; }

    // Colours of the list (the colour scheme's task colours).
    void ApplyColors(const TSLVColorScheme &scheme);

    // The tab became active: the layer box is refilled with its first item
    // chosen and the list rebuilt.
    void Activate();
    // Another tab became active: a typed but unadded text is dropped.
    void Deactivate();
    // Everything read again (the tray's Refresh): the add line back to its
    // prompt, the layer box refilled with its first item chosen, the list
    // rebuilt.
    void Reload();

    void RefreshTaskList();
    void EnableTasksToolBtns();
    // The grouping setting changed (start-up, settings dialog).
    void SetGroupTasksByLayer(bool grouped);

    // Commands.
    void NewTask();
    void EditTask();
    void SetTaskAsDone();
    void MoveTaskUp();
    void MoveTaskDown();
    void MoveTaskTop();
    void MoveTaskBottom();
    void DeleteTask();
    void DeleteAllTasks();
    void Task_btnAddClick();

    QLineEdit *addLine() const { return m_edAdd; }
    QPushButton *addButton() const { return m_btnAdd; }
    QComboBox *layerBox() const { return m_cmbLayer; }
    TQmStripeListBox *list() const { return m_list; }
    QToolBar *toolBar() const { return m_toolBar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillLayerCombo();
    void calendarChanged(const TCalendarChange &change);
    // Runs one of this tab's commands through the calendar; the view follows
    // its change, or is brought up to the list when nothing was written.
    void ownCommand(bool rebuild, const std::function<void()> &command);
    void addLineChanged();
    void showAddLineState();
    void selectionChanged();
    // Brings the view up to the list's items and selection.
    void syncView(bool rebuild);

    TOpenCalendar &m_calendar;
    TaskList &m_tasks;
    TLayerList &m_layers;
    // Set while a command of this tab runs: whether the view is rebuilt
    // (rows came or went) or only repainted when its change arrives.
    std::optional<bool> m_ownRebuild;
    Commands m_commands;
    QMenu *m_popup = nullptr;
    TEditTaskForm *m_editForm;
    std::function<int(TEditTaskForm &)> m_editRunner;

    QLineEdit *m_edAdd;
    QPushButton *m_btnAdd;
    QComboBox *m_cmbLayer;
    QToolBar *m_toolBar;
    TQmStripeListBox *m_list;
    TTaskListModel *m_model;
    QColor m_font;
    QColor m_highBack;
    QColor m_highFont;
    bool m_syncing = false;
};
