#pragma once

#include "core/store/repeatrule.h"

#include <vector>

class SqliteDatabase;

// An in-memory copy of REPEAT rows in ascending ID order.
class TRepeatTableList
{
public:
    // Replaces the contents with every REPEAT row.
    void LoadAll(SqliteDatabase &db);
    // Replaces the contents with the row of that id; false when it is missing.
    bool LoadOne(SqliteDatabase &db, int ruleId);
    void clear() { m_rules.clear(); }

    // The copy of the rule with that id, nullptr when there is none.
    TRepeatRule *Find(int ruleId);
    const std::vector<TRepeatRule> &rules() const { return m_rules; }

    // The columns a rule copy is read from, in the order ReadRule expects.
    static const char *ColumnList();

private:
    std::vector<TRepeatRule> m_rules;
};
