/*
 * Builds the Tasks tab: an add line, a layer box, a toolbar and a striped list that shows the
 * calendar's TaskList through TTaskListModel and TaskDelegate. The selection lives in the
 * TaskList. selectionChanged copies the user's choices into it, and syncView copies it back into
 * the view after every change. Commands run through TOpenCalendar inside ownCommand, which records
 * whether the list needs a reset. calendarChanged, reached by the calendar's changed signal, uses
 * that record, and ownCommand syncs on its own when no signal arrived. m_syncing keeps syncView's
 * own selection changes from being written back.
 */
#include "ui/store/taskstab.h"

#include "core/app/opencalendar.h"
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "ui/controls/qmstripelistbox.h"
#include "ui/controls/textlimit.h"
#include "ui/dialogs/edittaskform.h"
#include "ui/store/taskicons.h"

#include <QAbstractListModel>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

// Minimum row height in pixels. Rows grow to the font height plus 2 when that is larger.
constexpr int TaskItemHeight = 13;

// The tasks as rows: the item text, and the done mark for drawing.
class TTaskListModel : public QAbstractListModel
{
public:
    static constexpr int DoneRole = Qt::UserRole + 1;

    // Holds only a reference, so the TaskList must outlive the model; the model never changes it.
    TTaskListModel(const TaskList &tasks, QObject *parent) : QAbstractListModel(parent), m_tasks(tasks) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: only the invisible root has children.
        return parent.isValid() ? 0 : m_tasks.count();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_tasks.count())
            return {};
        const TTaskItem &item = m_tasks.items()[size_t(index.row())];
        // The tooltip repeats the full text, which the single-line drawing may cut off.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return item.text;
        if (role == DoneRole)
            return item.done;
        return {};
    }

    // Used when rows are added, removed or reordered. The model keeps no copy, so a reset is
    // enough to make the view reread the counts and data.
    void rebuild()
    {
        beginResetModel();
        endResetModel();
    }
    void repaint()
    {
        // On an empty list nothing is emitted, since the range 0 to -1 has no valid index.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
    }

private:
    const TaskList &m_tasks;
};

namespace {

// Draws a task: selected lines in the highlight colours, others striped;
// done tasks struck through and, unless selected, in the gray-text colour.
class TaskDelegate : public QStyledItemDelegate
{
public:
    // The colours are pointers into the tab's fields, so a later ApplyColors shows on the next
    // paint without a new delegate.
    TaskDelegate(TQmStripeListBox *list, const QColor *font, const QColor *highBack, const QColor *highFont)
        : QStyledItemDelegate(list), m_list(list), m_font(font), m_highBack(highBack), m_highFont(highFont)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The height always comes from the list's item height, so every row matches whatever its
        // text needs.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_list->ItemHeight());
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const bool done = index.data(TTaskListModel::DoneRole).toBool();
        painter->save();
        // Unselected rows take the list's stripe colour for their row number.
        painter->fillRect(option.rect, selected ? *m_highBack : m_list->RowColor(index.row()));
        QColor text = selected ? *m_highFont : *m_font;
        // A done row that is selected keeps the highlight text colour, so only the strike-through
        // marks it.
        if (done && !selected)
            text = m_list->palette().color(QPalette::Disabled, QPalette::WindowText);
        QFont font = option.font;
        font.setStrikeOut(done);
        painter->setFont(font);
        painter->setPen(text);
        // The text rectangle starts at x 0, not at the item's left, and reaches the item's right
        // edge.
        const QRect rect(0, option.rect.top(), option.rect.right() + 1, option.rect.height());
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        // The dotted focus frame, in the text colour, appears only while the list itself holds the
        // focus.
        if (option.state & QStyle::State_HasFocus && m_list->hasFocus()) {
            QPen pen(text, 1, Qt::DotLine);
            painter->setPen(pen);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    TQmStripeListBox *m_list;
    const QColor *m_font;
    const QColor *m_highBack;
    const QColor *m_highFont;
};

} // namespace

TTasksTab::TTasksTab(TOpenCalendar &calendar, QWidget *parent)
    : QWidget(parent), m_calendar(calendar), m_tasks(*calendar.tasks()), m_layers(*calendar.layers())
{
    setObjectName(QStringLiteral("TasksTab"));
    m_editForm = new TEditTaskForm(this);
    m_editForm->setLayerNameLookup([this](int id) { return m_layers.LayerNameById(id); });
    // The default runner shows the form modally. setEditRunner can replace it, and EditTask
    // applies an edit only when the runner returns QDialog::Accepted.
    m_editRunner = [](TEditTaskForm &form) { return form.exec(); };

    m_edAdd = new QLineEdit(this);
    m_edAdd->setObjectName(QStringLiteral("Tasks_edAdd"));
    m_edAdd->setAccessibleName(QStringLiteral("New task"));
    LimitToStoredLength(m_edAdd, TextRoom::SubjectFits);
    m_edAdd->setPlaceholderText(AddLinePrompt());
    // Through the filter, Return or Enter adds the task, and focus changes refresh the prompt.
    m_edAdd->installEventFilter(this);
    m_btnAdd = new QPushButton(QStringLiteral("Add Task"), this);
    m_btnAdd->setObjectName(QStringLiteral("Task_btnAdd"));
    // Enabled only once the line holds non-blank text.
    m_btnAdd->setEnabled(false);
    auto *labLayer = new QLabel(QStringLiteral("Layer:"), this);
    m_cmbLayer = new QComboBox(this);
    m_cmbLayer->setObjectName(QStringLiteral("Tasks_cmbLayer"));
    m_cmbLayer->setMinimumWidth(120);
    labLayer->setBuddy(m_cmbLayer);
    m_editForm->setLayerSource(m_cmbLayer);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar3"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    m_list = new TQmStripeListBox(this);
    m_list->setObjectName(QStringLiteral("Task_lboxTasks"));
    m_list->setAccessibleName(QStringLiteral("Tasks"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // At least 13 pixels; with a font 16 pixels high, the rows are 18.
    m_list->setItemHeight(qMax(TaskItemHeight, fontMetrics().height() + 2));
    m_model = new TTaskListModel(m_tasks, m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new TaskDelegate(m_list, &m_font, &m_highBack, &m_highFont));
    m_list->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    const TSLVColorScheme defaults;
    // A default scheme supplies the colours until the owner applies its own.
    ApplyColors(defaults);

    auto *addRow = new QHBoxLayout;
    addRow->addWidget(m_edAdd, 1);
    addRow->addWidget(m_btnAdd);
    auto *layerRow = new QHBoxLayout;
    layerRow->addWidget(labLayer);
    layerRow->addWidget(m_cmbLayer);
    layerRow->addStretch();
    layerRow->addWidget(m_toolBar);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(addRow);
    layout->addLayout(layerRow);
    layout->addWidget(m_list, 1);

    // Changes from any source arrive here, including those caused by this tab's own commands.
    connect(&m_calendar, &TOpenCalendar::changed, this, &TTasksTab::calendarChanged);
    connect(m_edAdd, &QLineEdit::textEdited, this, &TTasksTab::addLineChanged);
    connect(m_btnAdd, &QPushButton::clicked, this, &TTasksTab::Task_btnAddClick);
    // Both selection changes and current-row changes are copied into the TaskList.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TTasksTab::selectionChanged);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &TTasksTab::selectionChanged);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &TTasksTab::EditTask);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Without a menu from setPopupMenu a right click does nothing. Otherwise the command
        // states are refreshed before the menu shows.
        if (!m_popup)
            return;
        EnableTasksToolBtns();
        m_popup->popup(m_list->viewport()->mapToGlobal(pos));
    });
}

TTasksTab::~TTasksTab() = default;

void TTasksTab::setCommands(const Commands &commands)
{
    // The actions are kept so EnableTasksToolBtns can enable them later; any of them may be null.
    m_commands = commands;
    m_toolBar->clear();
    struct Button
    {
        QAction *action;
        const char *hint;
        QIcon (*icon)();
    };
    // Entries without a hint become separators. Entries with a null action are skipped, while
    // their separators still show.
    const Button buttons[] = {
        {commands.editTask, "Edit Task", TTaskIcons::EditTask},
        {commands.setTaskAsDone, "Done/Undone", TTaskIcons::Done},
        {nullptr, nullptr, nullptr},
        {commands.moveTaskTop, "Move to Top", TTaskIcons::MoveTop},
        {commands.moveTaskUp, "Move Up", TTaskIcons::MoveUp},
        {commands.moveTaskDown, "Move Down", TTaskIcons::MoveDown},
        {commands.moveTaskBottom, "Move to Bottom", TTaskIcons::MoveBottom},
        {nullptr, nullptr, nullptr},
        {commands.deleteTask, "Delete Task(s)", TTaskIcons::DeleteTask},
        {commands.deleteAllTasks, "Delete All Tasks", TTaskIcons::DeleteAll},
    };
    for (const Button &b : buttons) {
        if (!b.hint) {
            m_toolBar->addSeparator();
        } else if (b.action) {
            b.action->setToolTip(QString::fromLatin1(b.hint));
            // An icon already on the action is kept; only actions without one get the drawn icon.
            if (b.action->icon().isNull())
                b.action->setIcon(b.icon());
            m_toolBar->addAction(b.action);
        }
    }
    EnableTasksToolBtns();
}

void TTasksTab::setPopupMenu(QMenu *menu)
{
    m_popup = menu;
}

void TTasksTab::setEditRunner(std::function<int(TEditTaskForm &)> runner)
{
    m_editRunner = std::move(runner);
}

void TTasksTab::ApplyColors(const TSLVColorScheme &scheme)
{
    m_list->setColor(scheme.GetQColor(TabTasksBackColor1));
    m_list->setStripeColor(scheme.GetQColor(TabTasksBackColor2));
    m_font = scheme.GetQColor(TabTasksFontColor);
    m_highBack = scheme.GetQColor(TabHighTaskBackColor);
    m_highFont = scheme.GetQColor(TabHighTaskFontColor);
    m_list->viewport()->update();
}

// ---------------------------------------------------------------- list

void TTasksTab::FillLayerCombo()
{
    m_cmbLayer->clear();
    for (const TLayerItem &item : m_layers.LayerComboItems())
        m_cmbLayer->addItem(item.name, item.id);
    // The first layer is chosen when there is one; otherwise there is no choice.
    m_cmbLayer->setCurrentIndex(m_cmbLayer->count() > 0 ? 0 : -1);
}

void TTasksTab::calendarChanged(const TCalendarChange &change)
{
    const bool layers = !change.layers.isEmpty() || !change.layersRewritten.isEmpty();
    // A change that touches neither layers nor tasks leaves the tab alone.
    if (!layers && change.tasks.isEmpty())
        return;
    if (layers) {
        // Names and check marks may have changed: the box keeps its choice
        // while that layer is still offered.
        const QVariant chosen = m_cmbLayer->currentData();
        FillLayerCombo();
        const int again = m_cmbLayer->findData(chosen);
        if (again >= 0)
            m_cmbLayer->setCurrentIndex(again);
    }
    // The calendar has brought the list in step already.
    const bool rebuild = layers || m_ownRebuild.value_or(true);
    // Clearing the record tells ownCommand that the signal came and the view is already in step.
    m_ownRebuild.reset();
    syncView(rebuild);
}

void TTasksTab::ownCommand(bool rebuild, const std::function<void()> &command)
{
    // Recorded before the command runs, so a changed signal that arrives during it sees the
    // choice.
    m_ownRebuild = rebuild;
    command();
    // Nothing written, nothing announced: the list may still have moved
    // its selection.
    if (m_ownRebuild) {
        m_ownRebuild.reset();
        // Reached only when no calendarChanged cleared the record.
        syncView(rebuild);
    }
}

void TTasksTab::Activate()
{
    FillLayerCombo();
    RefreshTaskList();
}

void TTasksTab::Deactivate()
{
    m_edAdd->clear();
    showAddLineState();
}

void TTasksTab::Reload()
{
    // Clears the add line, then refills the layer box and the list.
    Deactivate();
    Activate();
}

void TTasksTab::RefreshTaskList()
{
    // The TaskList refreshes itself first; then the view is reset and its selection restored from
    // it.
    m_tasks.RefreshTaskList();
    syncView(true);
}

void TTasksTab::SetGroupTasksByLayer(bool grouped)
{
    // Nothing runs when the grouping is already as asked.
    if (grouped == m_tasks.groupByLayer())
        return;
    ownCommand(true, [&] { m_calendar.SetGroupTasksByLayer(grouped); });
}

void TTasksTab::syncView(bool rebuild)
{
    // While true, selection signals caused by the calls below are ignored, so the TaskList is not
    // overwritten by the view's passing states.
    m_syncing = true;
    if (rebuild)
        m_model->rebuild();
    else
        m_model->repaint();
    QItemSelection selection;
    // Each item's selected flag is gathered into one selection, which is then set in a single
    // step.
    for (int row = 0; row < m_tasks.count(); ++row) {
        if (m_tasks.items()[size_t(row)].selected)
            selection.select(m_model->index(row), m_model->index(row));
    }
    QItemSelectionModel *model = m_list->selectionModel();
    const int current = m_tasks.currentRow();
    // A current row inside the list becomes the view's current index with NoUpdate, leaving the
    // selection alone. A row out of range clears the current index.
    if (current >= 0 && current < m_tasks.count())
        model->setCurrentIndex(m_model->index(current), QItemSelectionModel::NoUpdate);
    else
        model->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    // ClearAndSelect drops whatever selection the view kept through the reset or repaint.
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    m_list->viewport()->update();
    m_syncing = false;
    EnableTasksToolBtns();
}

void TTasksTab::selectionChanged()
{
    if (m_syncing)
        return;
    // selectedRows gives no promised order, so the rows are sorted before the TaskList receives
    // them.
    std::vector<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    m_tasks.setSelection(rows);
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    // With no current index, the TaskList gets -1.
    m_tasks.setCurrentRow(current.isValid() ? current.row() : -1);
    EnableTasksToolBtns();
}

void TTasksTab::EnableTasksToolBtns()
{
    // The TaskList decides the states. edit covers Edit, Done and Delete; move covers the four
    // moves.
    const TaskList::CommandStates states = m_tasks.EnableTasksToolBtns();
    auto set = [](QAction *action, bool enabled) {
        if (action)
            action->setEnabled(enabled);
    };
    set(m_commands.editTask, states.edit);
    set(m_commands.setTaskAsDone, states.edit);
    set(m_commands.deleteTask, states.edit);
    set(m_commands.moveTaskTop, states.move);
    set(m_commands.moveTaskUp, states.move);
    set(m_commands.moveTaskDown, states.move);
    set(m_commands.moveTaskBottom, states.move);
    set(m_commands.deleteAllTasks, states.deleteAll);
}

// ---------------------------------------------------------------- add line

void TTasksTab::addLineChanged()
{
    // textEdited fires only when the user types. Clears done in code go through showAddLineState
    // instead.
    m_btnAdd->setEnabled(!TaskList::IsBlankTaskText(m_edAdd->text()));
}

void TTasksTab::showAddLineState()
{
    const bool empty = TaskList::IsBlankTaskText(m_edAdd->text());
    m_btnAdd->setEnabled(!empty);
    if (!empty)
        return;
    // Blank: nothing while typing there, the grey prompt otherwise.
    if (m_edAdd->hasFocus()) {
        m_edAdd->setPlaceholderText(QString());
    } else {
        m_edAdd->clear();
        m_edAdd->setPlaceholderText(AddLinePrompt());
    }
}

void TTasksTab::Task_btnAddClick()
{
    const QString text = m_edAdd->text();
    if (TaskList::IsBlankTaskText(text))
        return;
    // With no layer chosen, an empty name is passed.
    const QString layer = m_cmbLayer->currentIndex() >= 0 ? m_cmbLayer->currentText() : QString();
    int added = 0;
    ownCommand(true, [&] { added = m_calendar.AddTask(text, layer); });
    if (added == 0)
        return; // not stored: the text stays for another try
    m_edAdd->clear();
    showAddLineState();
}

void TTasksTab::NewTask()
{
    // The current row is cleared in both the TaskList and the view, while the selection stays as
    // it was.
    m_tasks.setCurrentRow(-1);
    m_list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_edAdd->clear();
    m_edAdd->setFocus();
    showAddLineState();
}

bool TTasksTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edAdd) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // The base filter runs first. The prompt update is queued so it runs after the focus
            // event is delivered, when hasFocus gives the new state.
            const bool result = QWidget::eventFilter(watched, event);
            QMetaObject::invokeMethod(this, &TTasksTab::showAddLineState, Qt::QueuedConnection);
            return result;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Return or Enter in the add line adds the task and is consumed.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Task_btnAddClick();
                return true;
            }
        }
    } else if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EditTask();
            return true;
        }
        // Only a plain Delete deletes; Delete with any modifier goes on to the list.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            DeleteTask();
            return true;
        }
        // Select All marks every row, in line with the list's extended selection mode.
        if (key->matches(QKeySequence::SelectAll)) {
            m_list->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- commands

void TTasksTab::EditTask()
{
    // When the TaskList offers nothing to edit, no form is shown.
    const std::optional<TaskList::EditTarget> target = m_tasks.EditTaskTarget();
    if (!target)
        return;
    m_editForm->setLayerId(target->layerId);
    m_editForm->setTaskText(target->subject);
    // The form is filled from the target. A result other than Accepted changes nothing.
    if (m_editRunner(*m_editForm) != QDialog::Accepted)
        return;
    // The edit goes by the target's id, taken before the form ran, and a full reset follows.
    ownCommand(true, [&] { m_calendar.ApplyTaskEdit(target->id, m_editForm->taskText(), m_editForm->layerId()); });
}

void TTasksTab::SetTaskAsDone()
{
    // Asks only for a repaint: the rows stay where they are, and the TaskList's own selection is
    // restored afterwards.
    ownCommand(false, [&] { m_calendar.SetTaskAsDone(); });
}

void TTasksTab::MoveTaskUp()
{
    // Moves ask for no reset. syncView repaints the rows and reapplies the selection the TaskList
    // now holds.
    ownCommand(false, [&] { m_calendar.MoveTask(TOpenCalendar::TaskMove::Up); });
}

void TTasksTab::MoveTaskDown()
{
    ownCommand(false, [&] { m_calendar.MoveTask(TOpenCalendar::TaskMove::Down); });
}

void TTasksTab::MoveTaskTop()
{
    ownCommand(false, [&] { m_calendar.MoveTask(TOpenCalendar::TaskMove::Top); });
}

void TTasksTab::MoveTaskBottom()
{
    ownCommand(false, [&] { m_calendar.MoveTask(TOpenCalendar::TaskMove::Bottom); });
}

void TTasksTab::DeleteTask()
{
    // With nothing selected, the command is not run and nothing is recorded.
    if (m_tasks.selectedRows().empty())
        return;
    ownCommand(true, [&] { m_calendar.DeleteTask(); });
}

void TTasksTab::DeleteAllTasks()
{
    // Runs whatever the selection is, and a full reset follows.
    ownCommand(true, [&] { m_calendar.DeleteAllTasks(); });
}
