/*
 * Keeps the layer list in memory and writes LAYERS, and a layer's notes, alarms, tasks and rules,
 * straight through the connection. LoadLayerList reads every row in ID order and skips the
 * excluded ids. It reports the row whose SpecialLayer is 1 to the Outlook handler, then sorts by
 * case-folded name and moves an exactly named "Primary" to the front. Lookups answer from the
 * loaded items when there are any, and query LAYERS otherwise. Capabilities combine the remembered
 * Outlook id with a fresh SyncLinks query.
 */
#include "core/store/layerlist.h"

#include "core/datetime/datetime.h"
#include "core/datetime/guid.h"
#include "core/db/sqlitedb.h"
#include "core/db/storedrow.h"
#include "core/store/synclinks.h"

#include <algorithm>
#include <set>

namespace {

// Names are cut to this length on insert and on rename, and CheckLayerName also compares with the
// cut form.
constexpr int LayerNameLength = 50;

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Alphabetical without regard to letter case; names differing only in case
// keep a fixed order.
bool namesInOrder(const QString &a, const QString &b)
{
    // Folded text decides first, so "apple" sorts before "Banana". Only when the folded texts are
    // equal, as for "Work" and "work", does a plain code-unit comparison decide: 'W' is below 'w',
    // so "Work" comes first.
    const int folded = QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
    if (folded != 0)
        return folded < 0;
    return a < b;
}

} // namespace

TLayerList::TLayerList(SqliteDatabase &db) : m_db(db) {}

std::vector<TLayerList::Row> TLayerList::readRows() const
{
    std::vector<Row> rows;
    // ID order makes "first match" in RenameLayer and in the table fallback of LayerIdByName mean
    // the lowest ID.
    SqliteStatement q = m_db.prepare(
        QStringLiteral("SELECT ID, Name, Visible, SpecialLayer FROM LAYERS ORDER BY ID"));
    while (q.step() == SqliteStatement::Step::Row)
        rows.push_back({q.columnInt(0), q.columnText(1), StoredBoolToBool(q.columnText(2)), q.columnInt(3)});
    return rows;
}

void TLayerList::reportOutlookLayer(int id)
{
    // The id is stored before the handler runs, so a handler that reads outlookLayerId sees the
    // new value.
    m_outlookLayerId = id;
    if (m_outlookHandler)
        m_outlookHandler(id);
}

TLayerCapabilities TLayerList::Capabilities(int layerId) const
{
    TLayerCapabilities caps;
    // Id 0 never counts as the mirror, which matters while no Outlook layer is known and
    // m_outlookLayerId is 0.
    if (layerId != 0 && layerId == m_outlookLayerId) {
        caps.readOnlyMirror = true;
        caps.fedBySources = true;
    }
    // Asked of the file each time: a link is made and ended by the sync
    // service on a connection of its own.
    caps.synced = layerId != 0 && !caps.readOnlyMirror && SyncLinks::IsLinked(m_db, layerId);
    return caps;
}

void TLayerList::LoadLayerList()
{
    // Cleared first, so the list holds only what this call reads.
    m_items.clear();
    for (const Row &row : readRows()) {
        if (m_excluded.contains(row.id))
            continue;
        m_items.push_back({row.name, row.id, row.visible});
        if (row.special == 1)
            reportOutlookLayer(row.id);
    }
    // A stable sort keeps layers with identical names in ID order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const TLayerItem &a, const TLayerItem &b) { return namesInOrder(a.name, b.name); });
    // Only an item named exactly "Primary" moves. Rotating the range [0, primary+1) brings it to
    // index 0 and shifts the items before it down by one, in the same order; with Primary at index
    // 3, items 0 to 2 become 1 to 3.
    const int primary = indexOfName(PrimaryName(), true);
    if (primary > 0)
        std::rotate(m_items.begin(), m_items.begin() + primary, m_items.begin() + primary + 1);
}

int TLayerList::indexOfId(int id) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

int TLayerList::indexOfName(const QString &name, bool exactCase) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (exactCase ? m_items[i].name == name : sameName(m_items[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

bool TLayerList::IsLayerVisible(int layerId) const
{
    // A non-empty list answers alone, so a layer excluded from it is not found. Only an empty list
    // falls back to the table.
    if (!m_items.empty()) {
        const int i = indexOfId(layerId);
        return i >= 0 && m_items[static_cast<size_t>(i)].checked;
    }
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT Visible FROM LAYERS WHERE ID = ?"));
    q.bind(1, layerId);
    return q.step() == SqliteStatement::Step::Row && StoredBoolToBool(q.columnText(0));
}

int TLayerList::LayerIdByName(const QString &name) const
{
    if (!m_items.empty()) {
        // The match ignores letter case and takes the first item in sorted list order.
        const int i = indexOfName(name);
        return i >= 0 ? m_items[static_cast<size_t>(i)].id : 0;
    }
    for (const Row &row : readRows()) {
        if (sameName(row.name, name))
            return row.id;
    }
    return 0;
}

QString TLayerList::LayerNameById(int layerId) const
{
    if (!m_items.empty()) {
        const int i = indexOfId(layerId);
        return i >= 0 ? m_items[static_cast<size_t>(i)].name : QString();
    }
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT Name FROM LAYERS WHERE ID = ?"));
    q.bind(1, layerId);
    return q.step() == SqliteStatement::Step::Row ? q.columnText(0) : QString();
}

std::vector<TLayerItem> TLayerList::LayerComboItems() const
{
    std::vector<TLayerItem> out;
    for (const TLayerItem &item : m_items) {
        if (item.checked && Capabilities(item.id).userEditable())
            out.push_back(item);
    }
    return out;
}

int TLayerList::AddLayer(const QString &name, int special)
{
    SqliteStatement q = m_db.prepare(QStringLiteral(
        "INSERT INTO LAYERS (Name, Visible, SpecialLayer, GUID) VALUES (?, ?, ?, ?) RETURNING ID"));
    q.bind(1, StoredRow::CutToColumnLength(name, LayerNameLength))
        .bind(2, BoolToStoredText(true))
        .bind(3, special)
        .bind(4, NewGuidText());
    // A result that is not positive counts as a failure: 0 is returned and the handler hears
    // nothing.
    const int id = static_cast<int>(q.execReturningId());
    if (id <= 0)
        return 0;
    if (special == 1)
        reportOutlookLayer(id);
    return id;
}

void TLayerList::RenameLayer(const QString &oldName, const QString &newName)
{
    // Reads the table rather than the list, so excluded layers are found too. The match ignores
    // case, and only the lowest-ID match is renamed.
    for (const Row &row : readRows()) {
        if (sameName(row.name, oldName)) {
            RenameLayerById(row.id, newName);
            return;
        }
    }
}

bool TLayerList::RenameLayerById(int layerId, const QString &newName)
{
    // The SpecialLayer condition keeps the Outlook layer's name; IFNULL treats a NULL as a plain
    // layer.
    SqliteStatement q = m_db.prepare(QStringLiteral(
        "UPDATE LAYERS SET Name = ? WHERE ID = ? AND IFNULL(SpecialLayer, 0) <> 1"));
    q.bind(1, StoredRow::CutToColumnLength(newName, LayerNameLength)).bind(2, layerId);
    // False both when the statement fails and when no plain layer has that id.
    return q.exec() && m_db.changes() > 0;
}

void TLayerList::ClearLayerData(int layerId)
{
    SqliteTransaction tx(m_db);
    // A linked layer's server loses them too, at the next sync.
    SyncLinks::RecordWholeLayer(m_db, layerId, SyncLinks::ChangeKind::Removed);
    // Rule ids are gathered while the notes and alarms that name them still exist; the set keeps
    // each id once, however many rows share it.
    std::set<int> ruleIds;
    for (const char *sql : {"SELECT Repeat_ID FROM NOTES WHERE (Layer_ID = ? AND Repeat_ID <> 0)",
                            "SELECT Repeat_ID FROM ALARMS WHERE (Layer_ID = ? AND Repeat_ID <> 0)"}) {
        SqliteStatement q = m_db.prepare(QString::fromLatin1(sql));
        q.bind(1, layerId);
        while (q.step() == SqliteStatement::Step::Row)
            ruleIds.insert(q.columnInt(0));
    }
    // A failing statement is skipped; the others still run.
    if (!ruleIds.empty()) {
        SqliteStatement del = m_db.prepare(QStringLiteral("DELETE FROM REPEAT WHERE ID = ?"));
        for (int id : ruleIds) {
            del.bind(1, id);
            del.exec();
            // Resetting lets the one prepared statement run again with the next id.
            del.reset();
        }
    }
    for (const char *sql : {"DELETE FROM NOTES WHERE Layer_ID = ?", "DELETE FROM ALARMS WHERE Layer_ID = ?",
                            "DELETE FROM TASKS WHERE Layer_ID = ?"}) {
        SqliteStatement q = m_db.prepare(QString::fromLatin1(sql));
        q.bind(1, layerId);
        q.exec();
    }
    tx.commit();
}

void TLayerList::RemoveLayer(int layerId)
{
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT SpecialLayer FROM LAYERS WHERE ID = ?"));
    q.bind(1, layerId);
    // Deleting the Outlook layer is reported as 0 before anything is deleted.
    if (q.step() == SqliteStatement::Step::Row && q.columnInt(0) == 1)
        reportOutlookLayer(0);
    // The link, the layer's rows and the layer row go in one transaction.
    SqliteTransaction tx(m_db);
    // The link goes first: a deleted layer takes nothing from the server.
    SyncLinks::ForgetLayer(m_db, layerId);
    ClearLayerData(layerId);
    SqliteStatement del = m_db.prepare(QStringLiteral("DELETE FROM LAYERS WHERE ID = ?"));
    del.bind(1, layerId);
    del.exec();
    tx.commit();
}

void TLayerList::SetLayerVisible(int layerId, bool visible)
{
    SqliteStatement q = m_db.prepare(QStringLiteral("UPDATE LAYERS SET Visible = ? WHERE ID = ?"));
    q.bind(1, BoolToStoredText(visible)).bind(2, layerId);
    // The table is written whether or not the layer is listed; the check mark changes only for a
    // listed item.
    q.exec();
    const int i = indexOfId(layerId);
    if (i >= 0)
        m_items[static_cast<size_t>(i)].checked = visible;
}

TLayerList::NameCheck TLayerList::CheckLayerName(const QString &typed, bool renameMode,
                                                 const QString &currentName) const
{
    if (typed.isEmpty())
        return NameCheck::Empty;
    // The Outlook layer's name stays reserved even before that layer exists,
    // so a plain layer can never take it.
    if (typed.toUpper() == OutlookName())
        return NameCheck::Reserved;
    // Renaming may change the letter case of the layer's own name.
    if (renameMode && sameName(typed, currentName))
        return NameCheck::Accepted;
    // A name longer than the limit is stored cut, so it also clashes with a layer whose name
    // equals its cut form.
    const QString stored = StoredRow::CutToColumnLength(typed, LayerNameLength);
    for (const Row &row : readRows()) {
        if (sameName(row.name, typed) || sameName(row.name, stored))
            return NameCheck::Exists;
    }
    return NameCheck::Accepted;
}

QString TLayerList::NameCheckMessage(NameCheck verdict)
{
    switch (verdict) {
    case NameCheck::Exists: return QStringLiteral("Layer name exist.");
    case NameCheck::Reserved: return QStringLiteral("Layer name reserved.");
    default: return {};
    }
}
