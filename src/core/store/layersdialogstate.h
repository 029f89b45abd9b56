#pragma once

#include "core/store/layerlist.h"

#include <QList>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class UserPrompt;

// The bookkeeping of one opening of the layers dialog ("Control data
// layers"). Additions, renames and check marks are written at once; clearing
// and removing wait for OK. Cancel undoes what was written: layers created in
// this opening are removed again, names and check marks return to what they
// were at opening. Layers that are only to be reloaded on OK (import targets,
// the Outlook layer after a refresh) are kept apart from created ones, so
// Cancel never removes a layer that existed before.
class TLayersDialogState
{
public:
    struct ButtonStates
    {
        bool rename = false;
        bool remove = false;
        bool clear = false;
        friend bool operator==(const ButtonStates &, const ButtonStates &) = default;
    };

    // Layers whose calendar entries are to be reloaded (shown) or dropped
    // (hidden) after the dialog closed, and what the opening wrote.
    struct LayerChanges
    {
        QList<int> shown;
        QList<int> hidden;
        QList<int> added;   // layers that stay from this opening
        QList<int> removed; // layers gone (removed on OK, created and undone on Cancel)
        QList<int> changed; // name or check mark other than at opening
        QList<int> cleared; // notes, alarms and tasks deleted, or imported into
    };

    TLayersDialogState(TLayerList &layers, UserPrompt &prompt);

    // Called when the dialog is shown: reloads the list and records the
    // names and check marks at opening.
    void Show();

    TLayerList &layers() { return m_layers; }
    const std::vector<TLayerItem> &items() const { return m_layers.items(); }

    // Rename/remove/clear buttons for the selected item (-1 for none).
    ButtonStates buttonStates(int selectedIndex) const;
    // "Add Outlook Layer" is offered while there is no Outlook layer or it is
    // marked for removal.
    bool addOutlookLayerEnabled() const;

    // A check mark changed: written to the layer at once.
    void SetChecked(int index, bool checked);
    // After the layer-name dialog accepted `name`: adds the layer; returns
    // the position of its item (to select), -1 on failure.
    int AddLayer(const QString &name);
    // After the layer-name dialog accepted `newName` for the selected item;
    // returns the renamed item's new position.
    int RenameLayer(int index, const QString &newName);
    // Asks and, on Yes, marks the layer's data for clearing on OK.
    bool ClearLayerData(int index);
    // Asks and, on Yes, marks the layer for removal on OK: it leaves the
    // list and its name is freed for this opening.
    bool RemoveLayer(int index);
    // Asked before the Outlook layer is marked for removal; false cancels.
    void setOutlookRemovalCheck(std::function<bool(int)> check) { m_outlookRemovalCheck = std::move(check); }

    // "OK": true when the dialog may close. With nothing checked it warns,
    // checks the first layer and stays open.
    bool CanClose();

    // A layer whose entries must be reloaded on OK (import target, Outlook
    // layer refreshed while the dialog is open).
    void AddReloadTarget(int layerId);
    // A layer created in this opening that something outside the dialog
    // has committed to (it was linked to a calendar server): Cancel keeps
    // it, and its entries are reloaded like an import target's.
    void KeepLayer(int layerId);
    bool CreatedInThisOpening(int layerId) const { return m_created.contains(layerId); }
    // Takes a layer off the to-remove list again (the "Add Outlook Layer"
    // button with the Outlook layer marked for removal).
    bool RestoreRemovedLayer(int layerId);

    // The sequences run after the dialog closed, each in one transaction.
    LayerChanges ApplyOk();
    LayerChanges ApplyCancel();

    const QList<int> &toRemoveIds() const { return m_toRemove; }

    static QString RemovedSuffix() { return QStringLiteral("_removed_layer"); }
    static QString TemporarySuffix() { return QStringLiteral("_temporary_name"); }

private:
    const TLayerItem *itemAt(int index) const;
    void reloadList();
    // The layers of the opening whose name or check mark differ from then.
    QList<int> changedSinceOpening() const;

    TLayerList &m_layers;
    UserPrompt &m_prompt;
    std::function<bool(int)> m_outlookRemovalCheck;

    std::vector<std::pair<int, QString>> m_namesAtOpening;
    QList<int> m_visibleAtOpening;
    QList<int> m_created;
    QList<int> m_reload;
    QList<int> m_toClear;
    QList<int> m_toRemove;
};
