/*
 * Reads what a printout needs: the tasks of the chosen layers with one IN query, and note texts
 * through a statement that TNoteBodies prepares once and then reuses.
 */
#include "core/store/printreads.h"

#include "core/datetime/datetime.h"

#include <QStringList>

std::vector<TPrintTaskRow> ReadPrintTasks(SqliteDatabase &db, const std::vector<int> &layerIds)
{
    std::vector<TPrintTaskRow> tasks;
    if (layerIds.empty())
        return tasks;
    // One placeholder per layer id, so three ids give "IN (?, ?, ?)", bound in order to parameters
    // 1 to 3.
    QStringList marks;
    for (size_t i = 0; i < layerIds.size(); ++i)
        marks << QStringLiteral("?");
    SqliteStatement q = db.prepare(QStringLiteral("SELECT Subject, Done FROM TASKS WHERE Layer_ID IN (%1) "
                                                  "ORDER BY Layer_ID, No")
                                       .arg(marks.join(QStringLiteral(", "))));
    if (!q.isValid())
        return tasks;
    for (size_t i = 0; i < layerIds.size(); ++i)
        q.bind(int(i) + 1, layerIds[i]);
    SqliteStatement::Step step;
    while ((step = q.step()) == SqliteStatement::Step::Row)
        tasks.push_back({q.columnText(0), StoredBooleanToBool(q.columnText(1))});
    if (step == SqliteStatement::Step::Error)
        tasks.clear();
    return tasks;
}

QString TNoteBodies::Text(int noteId)
{
    // The statement is prepared on first use, and later calls only reset it; a failed prepare
    // leaves m_q invalid, so the next call tries to prepare again.
    if (m_q.isValid())
        m_q.reset();
    else
        m_q = m_db.prepare(QStringLiteral("SELECT Text FROM NOTES WHERE ID = ?"));
    if (!m_q.isValid())
        return {};
    m_q.bind(1, noteId);
    QString text;
    if (m_q.step() == SqliteStatement::Step::Row)
        text = m_q.columnText(0);
    // Reset after reading so the statement is not left mid-step between calls.
    m_q.reset();
    return text;
}
