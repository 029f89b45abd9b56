#pragma once

#include "core/store/layercapabilities.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class SqliteDatabase;

// One layer as the layer list shows it: its name, id and check mark.
struct TLayerItem
{
    QString name;
    int id = 0;
    bool checked = false;
    friend bool operator==(const TLayerItem &, const TLayerItem &) = default;
};

// The in-memory list of layers that the layers dialog shows and every
// lookup reads: "Primary" first, then the others alphabetically without
// regard to letter case. Layers marked for removal in the open layers dialog
// are left out. The operations write LAYERS (and, when clearing, the rows of
// the layer) at once.
class TLayerList
{
public:
    static QString PrimaryName() { return QStringLiteral("Primary"); }
    static QString OutlookName() { return QStringLiteral("[OUTLOOK]"); }

    explicit TLayerList(SqliteDatabase &db);

    // Rebuilds the list from the LAYERS table.
    void LoadLayerList();
    const std::vector<TLayerItem> &items() const { return m_items; }
    bool isEmpty() const { return m_items.empty(); }
    // Position of the item with that id, or with that name (letter case
    // counts when `exactCase`); -1 when none.
    int indexOfId(int id) const;
    int indexOfName(const QString &name, bool exactCase = false) const;

    // Lookups. With an empty list they read LAYERS instead; they return
    // false, 0 or an empty text when nothing matches.
    bool IsLayerVisible(int layerId) const;
    int LayerIdByName(const QString &name) const;
    QString LayerNameById(int layerId) const;

    // What a layer combo box offers: the checked layers in list order that
    // the user edits (never "[OUTLOOK]").
    std::vector<TLayerItem> LayerComboItems() const;

    // Appends a visible layer with a new GUID text; returns its id, 0 on
    // failure. `special` 1 makes it the Outlook layer.
    int AddLayer(const QString &name, int special = 0);
    // Renames the first layer (in ID order) named `oldName` in any letter
    // case, unless it is the Outlook layer.
    void RenameLayer(const QString &oldName, const QString &newName);
    // The same for the layer with that id; false when nothing was renamed.
    bool RenameLayerById(int layerId, const QString &newName);
    // Deletes the layer's notes, alarms and tasks and the rules of its notes
    // and alarms; the layer itself stays.
    void ClearLayerData(int layerId);
    // ClearLayerData, then deletes the layer.
    void RemoveLayer(int layerId);
    // Writes a layer's visibility and sets the check mark of its item.
    void SetLayerVisible(int layerId, bool visible);

    // Name check of the layer-name dialog: every layer counts, also those
    // marked for removal (they carry changed names).
    enum class NameCheck { Accepted, Empty, Exists, Reserved };
    NameCheck CheckLayerName(const QString &typed, bool renameMode, const QString &currentName) const;
    static QString NameCheckMessage(NameCheck verdict); // empty for Accepted and Empty

    // Layers left out of the list (the open dialog's to-remove list).
    void setExcludedIds(const QList<int> &ids) { m_excluded = ids; }

    // Told the id of the Outlook layer when the list finds it or it is
    // added, and 0 when it is removed.
    void setOutlookLayerHandler(std::function<void(int)> handler) { m_outlookHandler = std::move(handler); }
    // The id last reported to that handler (0 when none).
    int outlookLayerId() const { return m_outlookLayerId; }
    // What the layer allows; a plain layer (or none, id 0) allows everything.
    TLayerCapabilities Capabilities(int layerId) const;

    SqliteDatabase &database() const { return m_db; }

private:
    struct Row { int id; QString name; bool visible; int special; };
    std::vector<Row> readRows() const;
    void reportOutlookLayer(int id);

    SqliteDatabase &m_db;
    std::vector<TLayerItem> m_items;
    QList<int> m_excluded;
    std::function<void(int)> m_outlookHandler;
    int m_outlookLayerId = 0;
};
