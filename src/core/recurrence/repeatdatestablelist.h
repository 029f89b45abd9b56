#pragma once

#include "core/recurrence/repeatdatestableitem.h"

#include <memory>
#include <unordered_map>

class SqliteDatabase;
class SqliteStatement;
class TLBoxNoteData;
class TRepeatTableList;

// The days every recurrence rule covers, computed in memory from the REPEAT
// rows and their owners. At most one item per rule id.
//
// Expanding a counted rule also rewrites the rule's EndDateTime (the last
// day it covers, or the zero date-time for a rule without end), so other
// readers of the file see how far the series reaches.
class TRepeatDatesTableList
{
public:
    explicit TRepeatDatesTableList(SqliteDatabase &db);
    ~TRepeatDatesTableList();
    TRepeatDatesTableList(const TRepeatDatesTableList &) = delete;
    TRepeatDatesTableList &operator=(const TRepeatDatesTableList &) = delete;

    // Empties the list and expands the rule of every note and of every alarm
    // without a note, in one transaction (joined when one is open).
    void ExpandAll();
    // The same, keeping existing items and expanding only rules without one.
    void ExpandMissing();
    // Re-expands one rule from its owner row; drops it when the rule or its
    // owner is gone.
    void ReloadRule(int ruleId);
    // Re-expands one rule for the given entry, filling the entry's days.
    void ExpandForEntry(int ruleId, TLBoxNoteData &entry);
    void DropRule(int ruleId);
    // The item of a rule, nullptr when it has none.
    const TRepeatDatesTableItem *DatesOfRule(int ruleId) const;

    size_t count() const { return m_items.size(); }
    void clear() { m_items.clear(); }

private:
    void expandOwners(bool onlyMissing);
    void expandEntry(TLBoxNoteData &entry, TRepeatTableList &rules, SqliteStatement &writeBack);
    SqliteStatement prepareWriteBack();

    SqliteDatabase &m_db;
    std::unordered_map<int, std::unique_ptr<TRepeatDatesTableItem>> m_items;
};
