/*
 * Holds the layers dialog's pending work between Show and ApplyOk or ApplyCancel. Adding and
 * renaming write LAYERS at once, while clearing and removing only collect ids. A removal also
 * renames the layer and drops it from the list through the excluded ids. m_created and m_reload
 * track layers made, or imported into, during this opening. ApplyOk carries out the removals and
 * clears and reports the resulting changes; ApplyCancel removes created layers and restores the
 * names and check marks that Show captured, so Show must run first.
 */
#include "core/store/layersdialogstate.h"

#include "core/db/sqlitedb.h"
#include "core/store/userprompt.h"

#include <algorithm>

namespace {

// Keeps each id once, in the order first added.
void appendOnce(QList<int> &list, int id)
{
    if (!list.contains(id))
        list.append(id);
}

} // namespace

TLayersDialogState::TLayersDialogState(TLayerList &layers, UserPrompt &prompt)
    : m_layers(layers), m_prompt(prompt)
{
}

const TLayerItem *TLayersDialogState::itemAt(int index) const
{
    // Indexes follow the dialog's sorted, filtered order; an index out of range gives null.
    const auto &items = m_layers.items();
    if (index < 0 || index >= static_cast<int>(items.size()))
        return nullptr;
    return &items[static_cast<size_t>(index)];
}

void TLayersDialogState::reloadList()
{
    // The exclusion is set before loading, so layers marked for removal are absent from the items.
    m_layers.setExcludedIds(m_toRemove);
    m_layers.LoadLayerList();
}

void TLayersDialogState::Show()
{
    // The lists are emptied before reloading, so with nothing excluded the snapshot covers every
    // layer.
    m_created.clear();
    m_reload.clear();
    m_toClear.clear();
    m_toRemove.clear();
    m_namesAtOpening.clear();
    m_visibleAtOpening.clear();
    reloadList();
    for (const TLayerItem &item : m_layers.items()) {
        // ApplyCancel restores from these, and changedSinceOpening compares against them.
        m_namesAtOpening.emplace_back(item.id, item.name);
        if (item.checked)
            m_visibleAtOpening.append(item.id);
    }
}

TLayersDialogState::ButtonStates TLayersDialogState::buttonStates(int selectedIndex) const
{
    const TLayerItem *item = itemAt(selectedIndex);
    // With no item, every button state keeps its default.
    if (!item)
        return {};
    // Primary is recognised by its exact name.
    if (item->name == TLayerList::PrimaryName())
        return {false, false, true};
    if (m_layers.Capabilities(item->id).readOnlyMirror)
        return {false, true, false};
    return {true, true, true};
}

bool TLayersDialogState::addOutlookLayerEnabled() const
{
    const int outlook = m_layers.outlookLayerId();
    // Enabled while no Outlook layer is known, or while the known one is marked for removal in
    // this opening.
    return outlook == 0 || m_toRemove.contains(outlook);
}

void TLayersDialogState::SetChecked(int index, bool checked)
{
    if (const TLayerItem *item = itemAt(index))
        m_layers.SetLayerVisible(item->id, checked);
}

int TLayersDialogState::AddLayer(const QString &name)
{
    // Failure, id 0, is answered with -1.
    const int id = m_layers.AddLayer(name, 0);
    if (id == 0)
        return -1;
    reloadList();
    // Recorded so that ApplyCancel removes it and AddReloadTarget passes it over.
    m_created.append(id);
    return m_layers.indexOfId(id);
}

int TLayersDialogState::RenameLayer(int index, const QString &newName)
{
    const TLayerItem *item = itemAt(index);
    // When nothing is renamed, the index comes back unchanged.
    if (!item || !buttonStates(index).rename)
        return index;
    const int id = item->id;
    m_layers.RenameLayerById(id, newName);
    reloadList();
    // Renaming can move the item in the sorted list, so its new index is returned.
    return m_layers.indexOfId(id);
}

bool TLayersDialogState::ClearLayerData(int index)
{
    const TLayerItem *item = itemAt(index);
    if (!item || item->id == 0 || !buttonStates(index).clear)
        return false;
    if (!m_prompt.AskYesNo(UserPrompt::ApplicationTitle(),
                           QStringLiteral("Clear Layer Data: ") + item->name + QStringLiteral("?")))
        return false;
    // Only recorded here; ApplyOk clears the data.
    appendOnce(m_toClear, item->id);
    return true;
}

bool TLayersDialogState::RemoveLayer(int index)
{
    const TLayerItem *item = itemAt(index);
    if (!item || item->id == 0 || !buttonStates(index).remove)
        return false;
    const int id = item->id;
    const QString name = item->name;
    if (!m_prompt.AskYesNo(UserPrompt::ApplicationTitle(),
                           QStringLiteral("Remove Layer: ") + name + QStringLiteral("?")))
        return false;
    // For a layer fed by sources, an installed check can still refuse the removal after the user
    // said yes; without a check, removal goes ahead.
    if (m_layers.Capabilities(id).fedBySources && m_outlookRemovalCheck && !m_outlookRemovalCheck(id))
        return false;
    appendOnce(m_toRemove, id);
    // A layer about to be removed needs no reload of its entries.
    m_reload.removeAll(id);
    // Frees the name for this opening; the Outlook layer keeps its name.
    m_layers.RenameLayerById(id, name + RemovedSuffix());
    // The reload now excludes the layer, so it leaves the shown items.
    reloadList();
    return true;
}

bool TLayersDialogState::CanClose()
{
    const auto &items = m_layers.items();
    if (std::any_of(items.begin(), items.end(), [](const TLayerItem &i) { return i.checked; }))
        return true;
    m_prompt.ShowMessage(UserPrompt::Icon::Warning, UserPrompt::ApplicationTitle(),
                         QStringLiteral("You must select at least one layer"));
    // The first item, Primary when it is listed, is checked again, and false keeps the dialog
    // open.
    if (!items.empty())
        m_layers.SetLayerVisible(items.front().id, true);
    return false;
}

void TLayersDialogState::AddReloadTarget(int layerId)
{
    // Layers created in this opening are reported as added, never as reload targets.
    if (!m_created.contains(layerId))
        appendOnce(m_reload, layerId);
}

void TLayersDialogState::KeepLayer(int layerId)
{
    // The layer no longer counts as created, so ApplyCancel keeps it and reloads it instead.
    m_created.removeAll(layerId);
    AddReloadTarget(layerId);
}

bool TLayersDialogState::RestoreRemovedLayer(int layerId)
{
    if (!m_toRemove.contains(layerId))
        return false;
    m_toRemove.removeAll(layerId);
    AddReloadTarget(layerId);
    reloadList();
    return true;
}

QList<int> TLayersDialogState::changedSinceOpening() const
{
    // Read from the file: the list leaves out layers marked for removal.
    QList<int> changed;
    // Names are compared with the table, because the list lacks removed layers. Those are skipped,
    // since their names carry the removal suffix.
    for (const auto &[id, name] : m_namesAtOpening) {
        if (m_layers.LayerNameById(id) != name && !m_toRemove.contains(id))
            changed.append(id);
    }
    for (const TLayerItem &item : m_layers.items()) {
        // Created layers are skipped because they had no check mark at opening.
        if (item.checked != m_visibleAtOpening.contains(item.id) && !m_created.contains(item.id))
            appendOnce(changed, item.id);
    }
    return changed;
}

TLayersDialogState::LayerChanges TLayersDialogState::ApplyOk()
{
    LayerChanges changes;
    changes.removed = m_toRemove;
    changes.cleared = m_reload;
    for (int id : std::as_const(m_toClear))
        appendOnce(changes.cleared, id);
    // A layer created and then marked for removal is reported only as removed.
    for (int id : std::as_const(m_created)) {
        if (!m_toRemove.contains(id))
            changes.added.append(id);
    }
    changes.changed = changedSinceOpening();

    SqliteTransaction tx(m_layers.database());
    for (auto it = m_toRemove.crbegin(); it != m_toRemove.crend(); ++it)
        m_layers.RemoveLayer(*it);
    for (auto it = m_toClear.crbegin(); it != m_toClear.crend(); ++it) {
        m_layers.ClearLayerData(*it);
        // Cleared layers join m_toRemove only so that they land in changes.hidden below.
        appendOnce(m_toRemove, *it);
    }
    tx.commit();

    // Every shown layer is reloaded, so layers created or imported into are
    // among them; a hidden layer is only dropped, even when it was an import
    // target.
    changes.hidden = m_toRemove;
    // The list still excludes removed layers, so these are the remaining layers with their current
    // check marks.
    for (const TLayerItem &item : m_layers.items()) {
        if (item.checked)
            appendOnce(changes.shown, item.id);
        else
            appendOnce(changes.hidden, item.id);
    }

    // Emptied so that the final reload lists every remaining layer.
    m_created.clear();
    m_reload.clear();
    m_toClear.clear();
    m_toRemove.clear();
    reloadList();
    return changes;
}

TLayersDialogState::LayerChanges TLayersDialogState::ApplyCancel()
{
    LayerChanges changes;
    // On Cancel, layers created in this opening are reported as removed.
    changes.removed = m_created;
    changes.cleared = m_reload;
    // Restored below; named so that whatever showed them mid-way follows.
    changes.changed = changedSinceOpening();

    SqliteTransaction tx(m_layers.database());
    // Emptied before the deletes, so the reload brings back layers marked for removal and their
    // names can be restored.
    m_toRemove.clear();
    // Layers created in this opening go again, also those marked for removal.
    for (auto it = m_created.crbegin(); it != m_created.crend(); ++it)
        m_layers.RemoveLayer(*it);
    reloadList();

    for (auto it = m_namesAtOpening.crbegin(); it != m_namesAtOpening.crend(); ++it) {
        const int id = it->first;
        const QString &name = it->second;
        // The lookup ignores case. Say layer 5 was "Work" at opening and is now "Home", while
        // layer 7 was renamed to "Work". Layer 7 then gets TemporarySuffix, and layer 5 takes
        // "Work" back.
        const int holder = m_layers.indexOfName(name);
        if (holder >= 0 && m_layers.items()[static_cast<size_t>(holder)].id != id) {
            // Another layer holds the name now: move it aside first.
            m_layers.RenameLayerById(m_layers.items()[static_cast<size_t>(holder)].id,
                                     name + TemporarySuffix());
            reloadList();
        }
        // Also restores a change of letter case only.
        if (m_layers.LayerNameById(id) != name) {
            m_layers.RenameLayerById(id, name);
            reloadList();
        }
        m_layers.SetLayerVisible(id, m_visibleAtOpening.contains(id));
    }
    tx.commit();
    reloadList();

    // Data imported into existing layers stays; their entries are reloaded.
    for (int id : std::as_const(m_reload)) {
        // Each reload target is always listed as hidden, and also as shown when it is visible
        // after the restore.
        changes.hidden.append(id);
        if (m_layers.IsLayerVisible(id))
            changes.shown.append(id);
    }
    m_created.clear();
    m_reload.clear();
    m_toClear.clear();
    return changes;
}
