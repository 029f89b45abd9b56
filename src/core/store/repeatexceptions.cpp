/*
 * Keeps the occurrences taken out of recurring series in REPEAT_EXCEPTIONS. It reads them as
 * sorted whole day numbers for expanding series, or as rows for editing. It adds, deletes,
 * re-points or unlinks rows as series are split, shortened or deleted. Whether the table exists is
 * asked once, in the constructor. Every method tests that flag first: reads then return nothing,
 * Add reports a failure, and other writes return true. Days are written as the stored text of
 * DateOf, so the SQL `>=` comparisons follow day order.
 */
#include "core/store/repeatexceptions.h"

#include "core/store/schemamigration.h"

#include <algorithm>
#include <cmath>

namespace {

// The column indexes follow RowColumns: ID, Repeat_ID, OriginalDay, Note_ID.
TRepeatException readRow(const SqliteStatement &q)
{
    TRepeatException r;
    r.id = q.columnInt(0);
    r.ruleId = q.columnInt(1);
    // DateOf drops any time part, so the row keeps a whole date value.
    r.originalDay = DateOf(StoredTextToDateTime(q.columnUtf8(2)));
    r.noteId = q.columnInt(3);
    return r;
}

// The trailing space lets a WHERE clause be appended directly.
const QString RowColumns = QStringLiteral("SELECT ID, Repeat_ID, OriginalDay, Note_ID FROM REPEAT_EXCEPTIONS ");

// Sorting before std::unique is needed because unique only drops adjacent repeats. For example,
// {5, 3, 5} sorts to {3, 5, 5} and ends as {3, 5}; repeats appear when two rows name the same day.
void sortUnique(std::vector<std::int64_t> &days)
{
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
}

} // namespace

TRepeatExceptions::TRepeatExceptions(SqliteDatabase &db) : m_db(db)
{
    // Asked once: preparing on a missing table would report a failure.
    (void)SchemaMigration::HasTable(db, "REPEAT_EXCEPTIONS", m_present);
}

std::int64_t TRepeatExceptions::DayNumber(TDateTime day)
{
    // std::floor turns the date value into an integer day number, e.g. 45000.0 becomes 45000,
    // which is the form callers compare.
    return static_cast<std::int64_t>(std::floor(DateOf(day)));
}

TExcludedDays TRepeatExceptions::ExcludedDaysOfAll()
{
    TExcludedDays out;
    if (!m_present)
        return out;
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT Repeat_ID, OriginalDay FROM REPEAT_EXCEPTIONS"));
    // operator[] creates a rule's list the first time its Repeat_ID appears, so rules without rows
    // get no entry at all.
    while (q.step() == SqliteStatement::Step::Row)
        out[q.columnInt(0)].push_back(DayNumber(StoredTextToDateTime(q.columnUtf8(1))));
    for (auto &[rule, days] : out)
        sortUnique(days);
    return out;
}

std::vector<std::int64_t> TRepeatExceptions::ExcludedDays(int ruleId)
{
    std::vector<std::int64_t> out;
    // A rule id of 0 or below returns an empty list without running a query.
    if (!m_present || ruleId <= 0)
        return out;
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT OriginalDay FROM REPEAT_EXCEPTIONS WHERE Repeat_ID = ?"));
    q.bind(1, ruleId);
    while (q.step() == SqliteStatement::Step::Row)
        out.push_back(DayNumber(StoredTextToDateTime(q.columnUtf8(0))));
    sortUnique(out);
    return out;
}

std::vector<TRepeatException> TRepeatExceptions::OfRule(int ruleId)
{
    std::vector<TRepeatException> out;
    if (!m_present || ruleId <= 0)
        return out;
    SqliteStatement q = m_db.prepare(RowColumns + QStringLiteral("WHERE Repeat_ID = ? ORDER BY ID"));
    q.bind(1, ruleId);
    while (q.step() == SqliteStatement::Step::Row)
        out.push_back(readRow(q));
    // The SQL already orders rows by ID. The stable sort by day keeps that ID order among rows of
    // the same day.
    std::stable_sort(out.begin(), out.end(), [](const TRepeatException &a, const TRepeatException &b) {
        return DayNumber(a.originalDay) < DayNumber(b.originalDay);
    });
    return out;
}

std::optional<TRepeatException> TRepeatExceptions::ById(int id)
{
    if (!m_present || id <= 0)
        return std::nullopt;
    SqliteStatement q = m_db.prepare(RowColumns + QStringLiteral("WHERE ID = ?"));
    q.bind(1, id);
    if (q.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return readRow(q);
}

std::optional<TRepeatException> TRepeatExceptions::ReplacedBy(int noteId)
{
    if (!m_present || noteId <= 0)
        return std::nullopt;
    // When several rows name the note, the one with the lowest ID is returned.
    SqliteStatement q = m_db.prepare(RowColumns + QStringLiteral("WHERE Note_ID = ? ORDER BY ID LIMIT 1"));
    q.bind(1, noteId);
    if (q.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return readRow(q);
}

int TRepeatExceptions::Add(int ruleId, TDateTime originalDay, int noteId)
{
    if (!m_present) {
        // The failure goes through the connection, so lastError() carries this message to the
        // caller of Add.
        m_db.reportFailure(QStringLiteral("the file has no table for the exceptions of series"), QString());
        return 0;
    }
    SqliteStatement q = m_db.prepare(QStringLiteral(
        "INSERT INTO REPEAT_EXCEPTIONS (Repeat_ID, OriginalDay, Note_ID) VALUES (?, ?, ?) RETURNING ID"));
    // The day is stored as the text of its whole date, so the `>=` filters of the range methods
    // compare dates only.
    q.bind(1, ruleId).bind(2, DateTimeToStoredText(DateOf(originalDay))).bind(3, noteId);
    if (q.step() != SqliteStatement::Step::Row)
        return 0;
    return q.columnInt(0);
}

bool TRepeatExceptions::Remove(int id)
{
    // There is nothing to remove without the table, so the call counts as done.
    if (!m_present)
        return true;
    SqliteStatement q = m_db.prepare(QStringLiteral("DELETE FROM REPEAT_EXCEPTIONS WHERE ID = ?"));
    q.bind(1, id);
    return q.exec();
}

bool TRepeatExceptions::removeWhere(const QString &select, const QString &remove, int ruleId, const TDateTime *day,
                                    std::vector<int> *replacements)
{
    if (!m_present)
        return true;
    // The select runs before the delete, so the replacing note ids are collected while their rows
    // still exist. Both statements bind the rule as parameter 1 and, when given, the day as
    // parameter 2.
    if (replacements) {
        SqliteStatement q = m_db.prepare(select);
        q.bind(1, ruleId);
        if (day)
            q.bind(2, DateTimeToStoredText(DateOf(*day)));
        SqliteStatement::Step s;
        while ((s = q.step()) == SqliteStatement::Step::Row)
            replacements->push_back(q.columnInt(0));
        // A select that stops on an error returns false before anything is deleted.
        if (s != SqliteStatement::Step::Done)
            return false;
    }
    SqliteStatement q = m_db.prepare(remove);
    q.bind(1, ruleId);
    if (day)
        q.bind(2, DateTimeToStoredText(DateOf(*day)));
    return q.exec();
}

bool TRepeatExceptions::RemoveOfRule(int ruleId, std::vector<int> *replacements)
{
    return removeWhere(
        QStringLiteral("SELECT Note_ID FROM REPEAT_EXCEPTIONS WHERE Repeat_ID = ? AND Note_ID > 0 ORDER BY ID"),
        QStringLiteral("DELETE FROM REPEAT_EXCEPTIONS WHERE Repeat_ID = ?"), ruleId, nullptr, replacements);
}

bool TRepeatExceptions::RemoveOfRuleFrom(int ruleId, TDateTime day, std::vector<int> *replacements)
{
    // Stored texts of whole dates ("yyyy-mm-dd 00:00:00.000") sort as the dates do.
    return removeWhere(QStringLiteral("SELECT Note_ID FROM REPEAT_EXCEPTIONS WHERE Repeat_ID = ? AND "
                                      "OriginalDay >= ? AND Note_ID > 0 ORDER BY ID"),
                       QStringLiteral("DELETE FROM REPEAT_EXCEPTIONS WHERE Repeat_ID = ? AND OriginalDay >= ?"), ruleId,
                       &day, replacements);
}

bool TRepeatExceptions::MoveFrom(int ruleId, TDateTime day, int toRuleId)
{
    // Without the table there are no rows to move, so the call reports success.
    if (!m_present)
        return true;
    SqliteStatement q = m_db.prepare(
        QStringLiteral("UPDATE REPEAT_EXCEPTIONS SET Repeat_ID = ? WHERE Repeat_ID = ? AND OriginalDay >= ?"));
    q.bind(1, toRuleId).bind(2, ruleId).bind(3, DateTimeToStoredText(DateOf(day)));
    return q.exec();
}

bool TRepeatExceptions::UnlinkNote(int noteId)
{
    // A note id of 0 marks removed rows, so there is nothing to unlink for it.
    if (!m_present || noteId <= 0)
        return true;
    SqliteStatement q = m_db.prepare(QStringLiteral("UPDATE REPEAT_EXCEPTIONS SET Note_ID = 0 WHERE Note_ID = ?"));
    q.bind(1, noteId);
    return q.exec();
}
