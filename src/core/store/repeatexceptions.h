#pragma once

#include "core/datetime/datetime.h"
#include "core/db/sqlitedb.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// One occurrence taken out of a series: the rule, the day the occurrence
// started on (a whole date value), and the note standing in its place (0
// when the occurrence is removed). Either way the day is no longer one of
// the series' own.
struct TRepeatException
{
    int id = 0;
    int ruleId = 0;
    TDateTime originalDay = 0;
    int noteId = 0;

    bool removed() const { return noteId == 0; }
};

// The days taken out of each rule's series (whole day numbers), each list
// ascending without repeats.
using TExcludedDays = std::unordered_map<int, std::vector<std::int64_t>>;

// Reads and writes of REPEAT_EXCEPTIONS on the connection it is given. A file
// of an earlier layout that is only read (agenda, export) lacks the table:
// it reads as having no exceptions. Writes join the caller's transaction.
class TRepeatExceptions
{
public:
    explicit TRepeatExceptions(SqliteDatabase &db);

    // Whether the file has the table (layout 2 on).
    bool present() const { return m_present; }

    // Every rule's excluded days, in one statement.
    TExcludedDays ExcludedDaysOfAll();
    std::vector<std::int64_t> ExcludedDays(int ruleId);
    // The rows of one rule, by original day.
    std::vector<TRepeatException> OfRule(int ruleId);
    std::optional<TRepeatException> ById(int id);
    // The row a note stands in for; nothing for a note that replaces none.
    std::optional<TRepeatException> ReplacedBy(int noteId);

    // The new row's id; 0 when it failed (lastError says why).
    int Add(int ruleId, TDateTime originalDay, int noteId);
    bool Remove(int id);
    // Removes every row of a rule; `replacements` receives the notes that
    // stood in for its occurrences.
    bool RemoveOfRule(int ruleId, std::vector<int> *replacements = nullptr);
    // Rows of the rule from `day` on (the occurrences a shortened series no
    // longer reaches); `replacements` as above.
    bool RemoveOfRuleFrom(int ruleId, TDateTime day, std::vector<int> *replacements = nullptr);

    // Gives the rows of `ruleId` from `day` on to `toRuleId` (a series split
    // in two: the later occurrences belong to the new one).
    bool MoveFrom(int ruleId, TDateTime day, int toRuleId);
    // The note no longer stands in for an occurrence (it was deleted): the
    // occurrence stays taken out, as removed.
    bool UnlinkNote(int noteId);

    QString lastError() const { return m_db.lastError(); }

    // The whole date value a day is stored as, and back.
    static std::int64_t DayNumber(TDateTime day);

private:
    bool removeWhere(const QString &select, const QString &remove, int ruleId, const TDateTime *day,
                     std::vector<int> *replacements);

    SqliteDatabase &m_db;
    bool m_present = false;
};
