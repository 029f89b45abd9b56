#pragma once

#include "core/store/layersdialogstate.h"
#include "ui/dialogs/dialogopening.h"

#include <QDialog>
#include <QTimer>
#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TLayerList;
class TLayerNameForm;
class UserPrompt;

// "Control data layers": shows and hides layers and manages them. A thin
// view over TLayersDialogState, which does the bookkeeping of one opening;
// check marks, additions and renames are written at once, clearing and
// removing happen when the dialog closes with OK, Cancel undoes everything.
class TLayersForm : public QDialog
{
    Q_OBJECT
public:
    // How a layer stands with a calendar server, as the sync's window side
    // reports it.
    struct SyncState
    {
        bool linked = false;
        // One line for the user: where it is linked and how its last sync
        // went, or why it cannot be linked.
        QString text;
    };

    TLayersForm(TLayerList &layers, UserPrompt &prompt, QWidget *parent = nullptr);
    ~TLayersForm() override;

    TLayersDialogState &state() { return m_state; }
    TLayerNameForm &nameForm() { return *m_nameForm; }
    QListWidget *list() const { return m_list; }

    // Runs the layer-name dialog; by default modally. Tests put their own
    // runner here to type and confirm.
    void setNameDialogRunner(std::function<bool(TLayerNameForm &)> runner);

    // The main window's Import and Export commands, run by the dialog's
    // buttons (which follow the commands' enabled state).
    void bindCommands(QAction *importAction, QAction *exportAction);

    // The Outlook layer's refresh timer lives as long as this dialog.
    QTimer &outlookRefreshTimer() { return m_outlookTimer; }
    int outlookRefreshSeconds() const { return m_outlookTimer.interval() / 1000; }
    void setOutlookRefreshSeconds(int seconds);

    // Runs the dialog modally and then applies its result (OK or Cancel);
    // the caller refreshes the calendar with the returned changes.
    TLayersDialogState::LayerChanges Execute(bool *accepted = nullptr);
    // The second half of Execute, for a dialog that was shown otherwise.
    TLayersDialogState::LayerChanges ApplyResult(int result);

    // Where the dialog learns which layers are linked; without it the sync
    // buttons stay disabled.
    void setSyncStateProvider(std::function<SyncState(int layerId)> provider);
    // Reads the layers' sync states again (a link was made, a sync ended).
    void UpdateSyncStates();
    // The layer of the selected item, 0 for none.
    int selectedLayerId() const;

    void FormShow();
    void btnAddLayerClick();
    void btnRenameLayerClick();
    void btnRemoveLayerClick();
    void btnClearLayerClick();
    void btnOkClick();
    void UpdateButtons();
    // Refreshes the "Add Outlook Layer" button; also called by the Outlook
    // layer's machinery when it adds or drops that layer.
    void UpdateOutlookButton();
    // Shows the layer list as it is now, with the layer `selectLayerId`
    // selected (0 for none); for layers added from outside the dialog.
    void ShowLayerList(int selectLayerId);

signals:
    // "Add Outlook Layer" was pressed.
    void addOutlookLayerRequested();
    // "Link to Server..." / "Unlink" were pressed for this layer.
    void linkLayerRequested(int layerId);
    void unlinkLayerRequested(int layerId);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fillList(int selectIndex);
    void applySyncStates();
    void itemChanged(QListWidgetItem *item);
    int selectedIndex() const;

    TLayersDialogState m_state;
    TDialogOpening m_opening;
    UserPrompt &m_prompt;
    TLayerNameForm *m_nameForm;
    std::function<bool(TLayerNameForm &)> m_nameRunner;
    QListWidget *m_list;
    QPushButton *m_add;
    QPushButton *m_rename;
    QPushButton *m_remove;
    QPushButton *m_clear;
    QPushButton *m_import;
    QPushButton *m_export;
    QPushButton *m_addOutlook;
    QPushButton *m_link;
    QPushButton *m_unlink;
    QLabel *m_syncLabel;
    std::function<SyncState(int)> m_syncState;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QTimer m_outlookTimer;
    bool m_filling = false;
};
