/*
 * Builds the "Control data layers" dialog: a checkable list of layers beside groups of management
 * buttons, over a TLayersDialogState that holds one opening's layers. Each opening calls the
 * state's Show and rebuilds the list from its items, so list row i is state item i. Check changes
 * and button clicks go to the state or out as signals, and the list is refilled after each add,
 * rename, remove or refused OK. Execute runs the dialog modally and hands the result to the
 * state's ApplyOk or ApplyCancel, returning the changes to the caller.
 */
#include "ui/dialogs/layersform.h"

#include "core/settings/settingsvalues.h"
#include "core/store/layerlist.h"
#include "ui/dialogs/layernameform.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TLayersForm::TLayersForm(TLayerList &layers, UserPrompt &prompt, QWidget *parent)
    : QDialog(parent), m_state(layers, prompt), m_prompt(prompt)
{
    setObjectName(QStringLiteral("LayersForm"));
    setWindowTitle(QStringLiteral("Control data layers"));
    // The name dialog is a child of this one, so it is deleted with it; one instance serves both
    // adding and renaming.
    m_nameForm = new TLayerNameForm(layers, prompt, this);
    // The default runner shows the name dialog modally and reports true only when it was accepted.
    m_nameRunner = [](TLayerNameForm &form) { return form.exec() == QDialog::Accepted; };
    m_outlookTimer.setObjectName(QStringLiteral("OutlookRefreshTimer"));
    // The setting is in seconds and the timer in milliseconds.
    m_outlookTimer.setInterval(ProgramSettings::DefaultOTLRefreshTime * 1000);

    auto *label = new QLabel(QStringLiteral("&Select layers to display:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("clboxLayers"));
    m_list->setAccessibleName(QStringLiteral("Layers"));
    label->setBuddy(m_list);

    // No button is auto-default, so Enter triggers OK, the only default, rather than the button
    // that last had focus.
    auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_add = button(QStringLiteral("&Add New Layer"), "btnAddLayer");
    m_rename = button(QStringLiteral("&Rename Layer"), "btnRenameLayer");
    m_remove = button(QStringLiteral("Re&move Layer"), "btnRemoveLayer");
    m_clear = button(QStringLiteral("C&lear Layer Data"), "btnClearLayer");
    m_import = button(QStringLiteral("&Import"), "btnImport");
    m_export = button(QStringLiteral("&Export"), "btnExport");
    m_addOutlook = button(QStringLiteral("Add O&utlook Layer"), "btnAddOutlookLayer");
    m_link = button(QStringLiteral("Lin&k to Server..."), "btnSyncLink");
    // Link and Unlink start disabled; UpdateButtons enables them only once a sync-state provider
    // is set and a layer is selected.
    m_link->setEnabled(false);
    m_unlink = button(QStringLiteral("U&nlink"), "btnSyncUnlink");
    m_unlink->setEnabled(false);
    m_syncLabel = new QLabel(this);
    m_syncLabel->setObjectName(QStringLiteral("labSyncState"));
    m_syncLabel->setWordWrap(true);
    m_syncLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_ok = button(QStringLiteral("&OK"), "btnOk");
    m_ok->setDefault(true);
    m_cancel = button(QStringLiteral("&Cancel"), "btnCancel");

    auto group = [this](const QString &title, std::initializer_list<QPushButton *> buttons) {
        auto *g = new QGroupBox(title, this);
        auto *l = new QVBoxLayout(g);
        for (QPushButton *b : buttons)
            l->addWidget(b);
        return g;
    };
    auto *right = new QVBoxLayout;
    right->addWidget(group(QStringLiteral("Layer management"), {m_add, m_rename, m_remove, m_clear}));
    right->addWidget(group(QStringLiteral("Export/Import"), {m_import, m_export}));
    right->addWidget(group(QStringLiteral("Outlook layer"), {m_addOutlook}));
    right->addWidget(group(QStringLiteral("Calendar server"), {m_link, m_unlink}));
    right->addStretch();

    auto *left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_list, 1);
    left->addWidget(m_syncLabel);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(460, 400);

    connect(m_list, &QListWidget::itemChanged, this, &TLayersForm::itemChanged);
    connect(m_list, &QListWidget::currentRowChanged, this, &TLayersForm::UpdateButtons);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &TLayersForm::UpdateButtons);
    connect(m_add, &QPushButton::clicked, this, &TLayersForm::btnAddLayerClick);
    connect(m_rename, &QPushButton::clicked, this, &TLayersForm::btnRenameLayerClick);
    connect(m_remove, &QPushButton::clicked, this, &TLayersForm::btnRemoveLayerClick);
    connect(m_clear, &QPushButton::clicked, this, &TLayersForm::btnClearLayerClick);
    connect(m_addOutlook, &QPushButton::clicked, this, &TLayersForm::addOutlookLayerRequested);
    connect(m_link, &QPushButton::clicked, this, [this] {
        // selectedLayerId is 0 with no selection, so nothing is emitted then.
        if (const int id = selectedLayerId())
            emit linkLayerRequested(id);
    });
    connect(m_unlink, &QPushButton::clicked, this, [this] {
        if (const int id = selectedLayerId())
            emit unlinkLayerRequested(id);
    });
    connect(m_ok, &QPushButton::clicked, this, &TLayersForm::btnOkClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TLayersForm::~TLayersForm() = default;

void TLayersForm::setNameDialogRunner(std::function<bool(TLayerNameForm &)> runner)
{
    m_nameRunner = std::move(runner);
}

void TLayersForm::bindCommands(QAction *importAction, QAction *exportAction)
{
    auto bind = [this](QPushButton *button, QAction *action) {
        // Without an action the button stays as built, and clicking it runs no command.
        if (!action)
            return;
        button->setEnabled(action->isEnabled());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        // The button follows the action's later enable changes; the connection is tied to the
        // button and ends with it.
        connect(action, &QAction::changed, button, [button, action] {
            button->setEnabled(action->isEnabled());
        });
    };
    bind(m_import, importAction);
    bind(m_export, exportAction);
}

void TLayersForm::setOutlookRefreshSeconds(int seconds)
{
    // Seconds to milliseconds: 300 gives 300000.
    m_outlookTimer.setInterval(seconds * 1000);
}

void TLayersForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the opening records the layers: a restore after a minimise
    // would forget the pending removals, additions and check marks.
    if (m_opening.Opens(event))
        FormShow();
}

void TLayersForm::hideEvent(QHideEvent *event)
{
    m_opening.Hidden(event);
    QDialog::hideEvent(event);
}

void TLayersForm::FormShow()
{
    // Show comes first because the list is built from the items Show prepared.
    m_state.Show();
    fillList(-1);
    UpdateOutlookButton();
}

void TLayersForm::fillList(int selectIndex)
{
    // m_filling makes itemChanged and UpdateButtons return at once. Clearing and setCheckState
    // fire the list's signals, and without the guard each new check mark would be written back to
    // the state. UpdateButtons then runs once, at the end.
    m_filling = true;
    m_list->clear();
    for (const TLayerItem &layer : m_state.items()) {
        auto *item = new QListWidgetItem(layer.name, m_list);
        // The layer id is stored in UserRole; selectedLayerId and applySyncStates read it back.
        item->setData(Qt::UserRole, layer.id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(layer.checked ? Qt::Checked : Qt::Unchecked);
    }
    applySyncStates();
    // With -1 there is no current row, and clearSelection drops any selection left behind.
    m_list->setCurrentRow(selectIndex);
    if (selectIndex < 0)
        m_list->clearSelection();
    m_filling = false;
    UpdateButtons();
}

int TLayersForm::selectedIndex() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // A current item that is not selected counts as none, so the buttons act only on a visibly
    // selected layer.
    return item && item->isSelected() ? m_list->row(item) : -1;
}

void TLayersForm::itemChanged(QListWidgetItem *item)
{
    if (m_filling)
        return;
    // The row is used as the state's item index, which holds because fillList adds items in the
    // state's order.
    m_state.SetChecked(m_list->row(item), item->checkState() == Qt::Checked);
}

void TLayersForm::UpdateButtons()
{
    if (m_filling)
        return;
    // Rename, remove and clear follow the state's verdict for the selected index, or for -1 when
    // there is none.
    const TLayersDialogState::ButtonStates states = m_state.buttonStates(selectedIndex());
    m_rename->setEnabled(states.rename);
    m_remove->setEnabled(states.remove);
    m_clear->setEnabled(states.clear);

    // Only a layer the user writes to can be linked: the external layer's
    // notes belong to its sources.
    const int id = selectedLayerId();
    // With no selection or no provider the default SyncState applies: not linked and empty text,
    // so Unlink is off and the label hidden.
    const SyncState sync = id != 0 && m_syncState ? m_syncState(id) : SyncState();
    const bool linkable = id != 0 && m_syncState && m_state.layers().Capabilities(id).userEditable()
        && !m_state.layers().Capabilities(id).fedBySources;
    m_link->setEnabled(linkable && !sync.linked);
    m_unlink->setEnabled(sync.linked);
    m_syncLabel->setText(sync.text);
    m_syncLabel->setVisible(!sync.text.isEmpty());
}

void TLayersForm::setSyncStateProvider(std::function<SyncState(int)> provider)
{
    m_syncState = std::move(provider);
    // A closed dialog is brought up to date when it opens; its list may
    // name layers of a calendar that is closing.
    if (isVisible())
        UpdateSyncStates();
}

int TLayersForm::selectedLayerId() const
{
    const int index = selectedIndex();
    // The selected item's id from UserRole, or 0 when nothing is selected.
    return index < 0 ? 0 : m_list->item(index)->data(Qt::UserRole).toInt();
}

// A linked layer carries an icon and says so to screen readers.
void TLayersForm::applySyncStates()
{
    // Every linked layer gets the same icon. Unlinked items have their icon, tooltip and
    // description cleared, so a layer unlinked since the last pass loses them.
    const QIcon icon = style()->standardIcon(QStyle::SP_BrowserReload);
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        const SyncState sync = m_syncState ? m_syncState(item->data(Qt::UserRole).toInt()) : SyncState();
        item->setIcon(sync.linked ? icon : QIcon());
        item->setToolTip(sync.linked ? sync.text : QString());
        item->setData(Qt::AccessibleDescriptionRole, sync.linked ? sync.text : QString());
    }
}

void TLayersForm::UpdateSyncStates()
{
    const bool filling = m_filling;
    // Icon, tooltip and description changes fire itemChanged, and with m_filling set they are not
    // taken as check changes. The earlier value is restored rather than cleared, so a call during
    // fillList does not end its guard early.
    m_filling = true;
    applySyncStates();
    m_filling = filling;
    UpdateButtons();
}

void TLayersForm::UpdateOutlookButton()
{
    m_addOutlook->setEnabled(m_state.addOutlookLayerEnabled());
}

void TLayersForm::ShowLayerList(int selectLayerId)
{
    // Id 0 selects nothing; any other id is turned into its position in the state's layer list,
    // which becomes the selected row.
    fillList(selectLayerId == 0 ? -1 : m_state.layers().indexOfId(selectLayerId));
}

void TLayersForm::btnAddLayerClick()
{
    m_nameForm->SetAddMode();
    // A cancelled name dialog adds nothing.
    if (!m_nameRunner(*m_nameForm))
        return;
    const int index = m_state.AddLayer(m_nameForm->layerName());
    // A negative index from AddLayer keeps the current selection.
    fillList(index < 0 ? selectedIndex() : index);
}

void TLayersForm::btnRenameLayerClick()
{
    const int index = selectedIndex();
    // The rename permission is checked again here, not only through the button's enabled state.
    if (index < 0 || !m_state.buttonStates(index).rename)
        return;
    m_nameForm->SetRenameMode(m_state.items()[size_t(index)].name);
    if (!m_nameRunner(*m_nameForm))
        return;
    // The list is rebuilt with the row RenameLayer returns selected.
    fillList(m_state.RenameLayer(index, m_nameForm->layerName()));
}

void TLayersForm::btnClearLayerClick()
{
    const int index = selectedIndex();
    // Clearing is recorded in the state only; the list is not refilled.
    if (index >= 0)
        m_state.ClearLayerData(index);
}

void TLayersForm::btnRemoveLayerClick()
{
    const int index = selectedIndex();
    if (index < 0 || !m_state.RemoveLayer(index))
        return;
    // The Outlook button is read from the state again after the removal, then the list is refilled
    // with nothing selected.
    UpdateOutlookButton();
    fillList(-1);
}

void TLayersForm::btnOkClick()
{
    // When CanClose refuses, the dialog stays open and the list is refilled with the first row
    // selected, or with none when there are no layers.
    if (m_state.CanClose()) {
        accept();
        return;
    }
    // Nothing was checked: the first layer has been checked for the user.
    fillList(m_state.items().empty() ? -1 : 0);
}

TLayersDialogState::LayerChanges TLayersForm::ApplyResult(int result)
{
    // Accepted applies the OK changes; any other result, Rejected included, applies Cancel's.
    return result == QDialog::Accepted ? m_state.ApplyOk() : m_state.ApplyCancel();
}

TLayersDialogState::LayerChanges TLayersForm::Execute(bool *accepted)
{
    const int result = exec();
    // The pointer is optional; with null only the changes are returned.
    if (accepted)
        *accepted = result == QDialog::Accepted;
    return ApplyResult(result);
}
