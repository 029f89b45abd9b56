#pragma once

#include "core/datetime/datetime.h"
#include "core/db/sqlitedb.h"
#include "core/store/entryref.h"

#include <optional>

struct TRepeatRule;

// The owner of a recurrence rule: a note, or an alarm without a note, with
// what working out the rule's end needs of it.
struct TRuleOwnerRow
{
    EntryKind kind = EntryKind::Note;
    int id = 0;
    int ruleId = 0;
    TDateTime start = 0;
    TDateTime end = 0; // an alarm ends at its start
};

// Every owner of a rule: first the notes, then the alarms without a note,
// each in ID order. Rows are decoded one at a time into the caller's row; a
// statement that fails counts as returning no rows.
class TRuleOwnerCursor
{
public:
    explicit TRuleOwnerCursor(SqliteDatabase &db);
    // Fills `row` with the next owner; false at the end.
    bool Next(TRuleOwnerRow &row);

private:
    SqliteDatabase &m_db;
    SqliteStatement m_q;
    bool m_alarms = false;
};

// The owner row of a rule (its note, else its alarm); nothing when it is
// missing.
std::optional<TRuleOwnerRow> ReadRuleOwner(SqliteDatabase &db, const TRepeatRule &rule);

// Writes rules' worked-out ends (REPEAT.EndDateTime) back, so other readers
// of the file see how far a series reaches. The statement is prepared once,
// for as many rules as a batch writes. Over a connection that refuses
// changes (agenda, export) it writes nothing: a read-only path never writes.
class TRepeatEndWriter
{
public:
    explicit TRepeatEndWriter(SqliteDatabase &db);
    // Whether ends reach the file; false over a read-only connection.
    bool writes() const { return m_q.isValid(); }
    // True when written; false when it failed or nothing may be written.
    bool Write(int ruleId, TDateTime end);

private:
    SqliteStatement m_q;
};
