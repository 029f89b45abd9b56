/*
 * Reads the owners of recurrence rules and writes the rules' worked-out ends back to REPEAT. The
 * cursor runs the note query first and swaps in the alarm query once the note query yields no more
 * rows. ReadRuleOwner picks its table from which owner column the rule fills. The writer prepares
 * one UPDATE and resets it after each row, so a batch reuses it.
 */
#include "core/store/repeatends.h"

#include "core/store/repeatrule.h"

namespace {

// Only owners with a rule: rows without one add nothing to the series.
const QString NoteOwners =
    QStringLiteral("SELECT ID, Repeat_ID, StartDateTime, EndDateTime FROM NOTES WHERE Repeat_ID <> 0 ORDER BY ID");
const QString AlarmOwners =
    QStringLiteral("SELECT ID, Repeat_ID, StartDateTime FROM ALARMS WHERE Note_ID = 0 AND Repeat_ID <> 0 ORDER BY ID");

void readOwner(const SqliteStatement &q, EntryKind kind, TRuleOwnerRow &row)
{
    row.kind = kind;
    row.id = q.columnInt(0);
    row.ruleId = q.columnInt(1);
    row.start = StoredTextToDateTime(q.columnUtf8(2));
    // ALARMS has no end column, so an alarm's end is taken as its start.
    row.end = kind == EntryKind::Note ? StoredTextToDateTime(q.columnUtf8(3)) : row.start;
}

} // namespace

TRuleOwnerCursor::TRuleOwnerCursor(SqliteDatabase &db) : m_db(db), m_q(db.prepare(NoteOwners)) {}

bool TRuleOwnerCursor::Next(TRuleOwnerRow &row)
{
    for (;;) {
        // Any step that is not a row ends the current query, whether it is done or failed; a
        // failing note query falls through to the alarms.
        if (m_q.step() == SqliteStatement::Step::Row) {
            readOwner(m_q, m_alarms ? EntryKind::Alarm : EntryKind::Note, row);
            return true;
        }
        if (m_alarms)
            return false;
        m_alarms = true;
        m_q = m_db.prepare(AlarmOwners);
    }
}

std::optional<TRuleOwnerRow> ReadRuleOwner(SqliteDatabase &db, const TRepeatRule &rule)
{
    // A rule with no note id is looked up in ALARMS by its alarm id, even when that id is 0.
    const bool note = rule.noteId > 0;
    SqliteStatement q =
        db.prepare(note ? QStringLiteral("SELECT ID, Repeat_ID, StartDateTime, EndDateTime FROM NOTES WHERE ID = ?")
                        : QStringLiteral("SELECT ID, Repeat_ID, StartDateTime FROM ALARMS WHERE ID = ?"));
    q.bind(1, note ? rule.noteId : rule.alarmId);
    if (q.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    TRuleOwnerRow row;
    readOwner(q, note ? EntryKind::Note : EntryKind::Alarm, row);
    return row;
}

TRepeatEndWriter::TRepeatEndWriter(SqliteDatabase &db)
{
    // The statement stays invalid on a read-only connection, and both Write and writes() test for
    // that.
    if (!db.readsOnly())
        m_q = db.prepare(QStringLiteral("UPDATE REPEAT SET EndDateTime = ? WHERE ID = ?"));
}

bool TRepeatEndWriter::Write(int ruleId, TDateTime end)
{
    if (!m_q.isValid())
        return false;
    m_q.bind(1, DateTimeToStoredText(end)).bind(2, ruleId);
    const bool ok = m_q.exec();
    // Reset so that the next Write can bind and run the same statement again.
    m_q.reset();
    return ok;
}
