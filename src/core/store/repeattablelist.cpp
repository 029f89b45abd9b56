/*
 * Loads REPEAT rows into a vector of TRepeatRule that stays in ascending ID order, so Find can
 * binary-search it. Both loads clear the vector first, so a LoadOne that finds no row leaves the
 * list empty.
 */
#include "core/store/repeattablelist.h"

#include "core/db/sqlitedb.h"

#include <algorithm>

namespace {

TRepeatRule readRule(const SqliteStatement &q)
{
    TRepeatRule r;
    r.id = q.columnInt(0);
    r.noteId = q.columnInt(1);
    r.alarmId = q.columnInt(2);
    r.recType = q.columnInt(3);
    r.recSubtype = q.columnInt(4);
    r.recParam1 = q.columnInt(5);
    r.recParam2 = q.columnInt(6);
    r.recParam3 = q.columnInt(7);
    r.recParam4 = q.columnInt(8);
    r.endOccurences = q.columnInt(9);
    // Columns 10 and 11 hold stored date texts and are converted to date values.
    r.startDateTime = StoredTextToDateTime(q.columnText(10));
    r.endDateTime = StoredTextToDateTime(q.columnText(11));
    return r;
}

} // namespace

// The column order must match the indexes readRule reads, 0 to 11.
const char *TRepeatTableList::ColumnList()
{
    return "ID, Note_ID, Alarm_ID, RecType, RecSubtype, RecParam_1, RecParam_2, RecParam_3, "
           "RecParam_4, EndOccurences, StartDateTime, EndDateTime";
}

void TRepeatTableList::LoadAll(SqliteDatabase &db)
{
    m_rules.clear();
    SqliteStatement q = db.prepare(QStringLiteral("SELECT %1 FROM REPEAT ORDER BY ID")
                                       .arg(QString::fromLatin1(ColumnList())));
    // The loop stops at the first step that is not a row; a read that fails partway keeps the
    // rules read so far.
    while (q.step() == SqliteStatement::Step::Row)
        m_rules.push_back(readRule(q));
}

bool TRepeatTableList::LoadOne(SqliteDatabase &db, int ruleId)
{
    m_rules.clear();
    SqliteStatement q = db.prepare(QStringLiteral("SELECT %1 FROM REPEAT WHERE ID = ?")
                                       .arg(QString::fromLatin1(ColumnList())));
    q.bind(1, ruleId);
    if (q.step() != SqliteStatement::Step::Row)
        return false;
    m_rules.push_back(readRule(q));
    return true;
}

TRepeatRule *TRepeatTableList::Find(int ruleId)
{
    // lower_bound needs ascending ids, which ORDER BY ID gives. With ids {2, 5, 9}, Find(5) lands
    // on 5 and returns it. Find(6) lands on 9, the ids differ, and it returns nullptr.
    auto it = std::lower_bound(m_rules.begin(), m_rules.end(), ruleId,
                               [](const TRepeatRule &r, int id) { return r.id < id; });
    return it != m_rules.end() && it->id == ruleId ? &*it : nullptr;
}
