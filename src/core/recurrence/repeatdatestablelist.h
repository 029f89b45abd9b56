#pragma once

#include "core/recurrence/ruleseries.h"

#include "core/store/repeatexceptions.h"

#include <memory>
#include <unordered_map>

class SqliteDatabase;
class TLBoxNoteData;
class TRepeatEndWriter;
class TRepeatTableList;

// The occurrence series of every recurrence rule, made from the REPEAT rows
// and their owners. At most one series per rule id. A series answers for any
// range of days, so nothing here grows with how far anybody looks.
//
// Each series is made with the days taken out of it (REPEAT_EXCEPTIONS),
// read once for a whole load or batch and per rule otherwise.
//
// Making the series of a counted rule also rewrites the rule's EndDateTime
// (the last day it covers, or the zero date-time for a rule without end), so
// other readers of the file see how far the series reaches. Over a
// connection that refuses changes the end is kept in memory only.
class TRepeatDatesTableList
{
public:
    explicit TRepeatDatesTableList(SqliteDatabase &db);
    ~TRepeatDatesTableList();
    TRepeatDatesTableList(const TRepeatDatesTableList &) = delete;
    TRepeatDatesTableList &operator=(const TRepeatDatesTableList &) = delete;

    // Empties the list and makes the series of every note's and every
    // standalone alarm's rule, in one transaction (joined when one is open).
    void ExpandAll();
    // The same, keeping existing series and making only missing ones.
    void ExpandMissing();
    // Makes one rule's series again from its owner row; drops it when the
    // rule or its owner is gone.
    void ReloadRule(int ruleId);
    // Makes one rule's series again for the given entry, and gives it to it.
    // While a batch is open (a load of many entries), the rules are read
    // once, on the first call that needs one.
    void ExpandForEntry(int ruleId, TLBoxNoteData &entry);
    void DropRule(int ruleId);

    // A batch of ExpandForEntry calls; End forgets the rules read for it.
    void BeginBatch();
    void EndBatch();
    void setComplete() { m_complete = true; }
    void Complete();
    // The series of a rule, nullptr when it has none.
    std::shared_ptr<const TRuleSeries> SeriesOf(int ruleId) const;

    size_t count() const { return m_items.size(); }
    void clear()
    {
        m_items.clear();
        m_complete = false;
    }

private:
    void expandOwners(bool onlyMissing);
    void expandEntry(TLBoxNoteData &entry, TRepeatTableList &rules, TRepeatEndWriter &ends,
                     const TExcludedDays &excluded);

    SqliteDatabase &m_db;
    std::unordered_map<int, std::shared_ptr<const TRuleSeries>> m_items;
    bool m_complete = false;
    struct Batch;
    std::unique_ptr<Batch> m_batch;
};
