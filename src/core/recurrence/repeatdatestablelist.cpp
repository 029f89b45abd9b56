/*
 * Keeps one shared TRuleSeries per rule id, built by expandEntry from a rule, the owner's span and
 * the rule's excluded days, and gives the same series to the entry being loaded. Full loads walk
 * all owner rows in one transaction. Single updates read only one rule and its exceptions. A batch
 * reads all rules and exceptions once, on its first ExpandForEntry call, and reuses them until
 * EndBatch. When a series reports a changed end, that end is written back and also stored in the
 * loaded rule.
 */
#include "core/recurrence/repeatdatestablelist.h"

#include "core/db/sqlitedb.h"
#include "core/recurrence/lboxnotedata.h"
#include "core/recurrence/recurrencedates.h"
#include "core/store/repeatends.h"
#include "core/store/repeatexceptions.h"
#include "core/store/repeattablelist.h"

#include <cmath>
#include <optional>

// Rules, exceptions and end writer shared by the ExpandForEntry calls of one batch; `loaded` marks
// that they have been read.
struct TRepeatDatesTableList::Batch
{
    bool loaded = false;
    TRepeatTableList rules;
    TExcludedDays excluded;
    std::optional<TRepeatEndWriter> ends;
};

namespace {

TLBoxNoteData ownerEntry(const TRuleOwnerRow &owner)
{
    // Owner rows carry no subject, text or layer, so the entry holds only what expansion needs:
    // the rule id (which sets Recurs when nonzero) and start and end, whose span sizes the series.
    if (owner.kind == EntryKind::Note)
        return TLBoxNoteData::fromNote(owner.id, QString(), QString(), 0, 0, owner.ruleId, false, owner.start,
                                       owner.end, 0, 0);
    return TLBoxNoteData::fromAlarm(owner.id, QString(), QString(), 0, owner.ruleId, owner.start, 0);
}

TExcludedDays ruleExclusions(SqliteDatabase &db, int ruleId)
{
    TExcludedDays out;
    std::vector<std::int64_t> days = TRepeatExceptions(db).ExcludedDays(ruleId);
    // A rule without excluded days gets no map entry; expandEntry then passes an empty list.
    if (!days.empty())
        out.emplace(ruleId, std::move(days));
    return out;
}

} // namespace

TRepeatDatesTableList::TRepeatDatesTableList(SqliteDatabase &db) : m_db(db) {}

TRepeatDatesTableList::~TRepeatDatesTableList() = default;

void TRepeatDatesTableList::expandEntry(TLBoxNoteData &entry, TRepeatTableList &rules, TRepeatEndWriter &ends,
                                        const TExcludedDays &excluded)
{
    // Entries without a repeat id keep no series and occur on their start day only.
    if (!entry.recurs())
        return;
    TRepeatRule *rule = rules.Find(entry.ruleId);
    if (!rule)
        return;
    const auto days = excluded.find(rule->id);
    auto series = std::make_shared<const TRuleSeries>(
        *rule, entry.spanDays(), days != excluded.end() ? days->second : std::vector<TRuleSeries::Day>());
    // The map and the entry share one series object; this replaces any earlier series of the rule.
    m_items[rule->id] = series;
    entry.series = series;
    const auto newEnd = series->EndWriteBack();
    if (!newEnd)
        return;
    // Only a changed value is written, so a start-up after a previous run
    // writes nothing. A reader of a file it may not change (agenda, export)
    // works the ends out all the same and keeps them in memory.
    if (std::llround(*newEnd * MsPerDay) == std::llround(rule->endDateTime * MsPerDay))
        return;
    ends.Write(rule->id, *newEnd);
    // Updating the loaded rule means a later entry of the same rule in a batch compares against
    // the new end and writes nothing.
    rule->endDateTime = *newEnd;
}

void TRepeatDatesTableList::expandOwners(bool onlyMissing)
{
    SqliteTransaction tx(m_db);
    TRepeatTableList rules;
    rules.LoadAll(m_db);
    const TExcludedDays excluded = TRepeatExceptions(m_db).ExcludedDaysOfAll();
    if (!onlyMissing)
        m_items.clear();
    TRepeatEndWriter ends(m_db);
    TRuleOwnerCursor owners(m_db);
    TRuleOwnerRow owner;
    while (owners.Next(owner)) {
        // Only ExpandMissing skips rules that already have a series; a full expansion cleared the
        // map above.
        if (onlyMissing && m_items.count(owner.ruleId))
            continue;
        TLBoxNoteData entry = ownerEntry(owner);
        expandEntry(entry, rules, ends, excluded);
    }
    tx.commit();
}

void TRepeatDatesTableList::ExpandAll()
{
    expandOwners(false);
    m_complete = true;
}

void TRepeatDatesTableList::ExpandMissing()
{
    expandOwners(true);
    m_complete = true;
}

void TRepeatDatesTableList::Complete()
{
    // Expands only when no full or missing expansion, and no setComplete, has run since the last
    // clear().
    if (!m_complete)
        ExpandMissing();
}

void TRepeatDatesTableList::BeginBatch()
{
    m_batch = std::make_unique<Batch>();
}

void TRepeatDatesTableList::EndBatch()
{
    m_batch.reset();
}

void TRepeatDatesTableList::ReloadRule(int ruleId)
{
    // Dropped first, so a rule or owner that is gone leaves no series behind.
    DropRule(ruleId);
    TRepeatTableList rules;
    if (!rules.LoadOne(m_db, ruleId))
        return;
    const TRepeatRule &rule = rules.rules().front();
    const std::optional<TRuleOwnerRow> owner = ReadRuleOwner(m_db, rule);
    if (!owner)
        return;
    TLBoxNoteData entry = ownerEntry(*owner);
    TRepeatEndWriter ends(m_db);
    expandEntry(entry, rules, ends, ruleExclusions(m_db, ruleId));
}

void TRepeatDatesTableList::ExpandForEntry(int ruleId, TLBoxNoteData &entry)
{
    DropRule(ruleId);
    // Inside a batch, the first call loads every rule and all exceptions; later calls reuse them.
    if (m_batch) {
        if (!m_batch->loaded) {
            m_batch->rules.LoadAll(m_db);
            m_batch->excluded = TRepeatExceptions(m_db).ExcludedDaysOfAll();
            m_batch->ends.emplace(m_db);
            m_batch->loaded = true;
        }
        expandEntry(entry, m_batch->rules, *m_batch->ends, m_batch->excluded);
        return;
    }
    TRepeatTableList rules;
    // Outside a batch only this rule and its excluded days are read.
    rules.LoadOne(m_db, ruleId);
    TRepeatEndWriter ends(m_db);
    expandEntry(entry, rules, ends, ruleExclusions(m_db, ruleId));
}

void TRepeatDatesTableList::DropRule(int ruleId)
{
    m_items.erase(ruleId);
}

std::shared_ptr<const TRuleSeries> TRepeatDatesTableList::SeriesOf(int ruleId) const
{
    auto it = m_items.find(ruleId);
    // Null when the rule has no series.
    return it != m_items.end() ? it->second : nullptr;
}
