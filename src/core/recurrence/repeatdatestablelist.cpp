#include "core/recurrence/repeatdatestablelist.h"

#include "core/recurrence/lboxnotedata.h"
#include "core/recurrence/recurrencedates.h"
#include "core/store/repeattablelist.h"
#include "core/db/sqlitedb.h"

#include <cmath>

struct TRepeatDatesTableList::Batch
{
    bool loaded = false;
    TRepeatTableList rules;
    SqliteStatement writeBack;
};

TRepeatDatesTableList::TRepeatDatesTableList(SqliteDatabase &db) : m_db(db) {}

TRepeatDatesTableList::~TRepeatDatesTableList() = default;

SqliteStatement TRepeatDatesTableList::prepareWriteBack()
{
    // A reader of a file it may not change (agenda, export) works the ends
    // out all the same and keeps them in memory.
    if (m_db.readsOnly())
        return {};
    return m_db.prepare(QStringLiteral("UPDATE REPEAT SET EndDateTime = ? WHERE ID = ?"));
}

void TRepeatDatesTableList::expandEntry(TLBoxNoteData &entry, TRepeatTableList &rules,
                                        SqliteStatement &writeBack)
{
    if (!entry.recurs())
        return;
    TRepeatRule *rule = rules.Find(entry.ruleId);
    if (!rule)
        return;
    auto series = std::make_shared<const TRuleSeries>(*rule, entry.spanDays());
    m_items[rule->id] = series;
    entry.series = series;
    const auto newEnd = series->EndWriteBack();
    if (!newEnd)
        return;
    // Only a changed value is written, so a start-up after a previous run
    // writes nothing.
    if (std::llround(*newEnd * MsPerDay) == std::llround(rule->endDateTime * MsPerDay))
        return;
    if (writeBack.isValid()) {
        writeBack.bind(1, DateTimeToStoredText(*newEnd)).bind(2, rule->id);
        writeBack.exec();
        writeBack.reset();
    }
    rule->endDateTime = *newEnd;
}

void TRepeatDatesTableList::expandOwners(bool onlyMissing)
{
    SqliteTransaction tx(m_db);
    TRepeatTableList rules;
    rules.LoadAll(m_db);
    if (!onlyMissing)
        m_items.clear();
    SqliteStatement writeBack = prepareWriteBack();

    // Rows without a rule add nothing to the list, so only recurring owners
    // are read.
    SqliteStatement notes = m_db.prepare(QStringLiteral(
        "SELECT ID, Repeat_ID, StartDateTime, EndDateTime FROM NOTES WHERE Repeat_ID <> 0 ORDER BY ID"));
    while (notes.step() == SqliteStatement::Step::Row) {
        const int ruleId = notes.columnInt(1);
        if (onlyMissing && m_items.count(ruleId))
            continue;
        TLBoxNoteData entry = TLBoxNoteData::fromNote(
            notes.columnInt(0), QString(), QString(), 0, 0, ruleId, false,
            StoredTextToDateTime(notes.columnText(2)), StoredTextToDateTime(notes.columnText(3)), 0, 0);
        expandEntry(entry, rules, writeBack);
    }
    SqliteStatement alarms = m_db.prepare(QStringLiteral(
        "SELECT ID, Repeat_ID, StartDateTime FROM ALARMS WHERE Note_ID = 0 AND Repeat_ID <> 0 ORDER BY ID"));
    while (alarms.step() == SqliteStatement::Step::Row) {
        const int ruleId = alarms.columnInt(1);
        if (onlyMissing && m_items.count(ruleId))
            continue;
        TLBoxNoteData entry = TLBoxNoteData::fromAlarm(alarms.columnInt(0), QString(), QString(), 0, ruleId,
                                                       StoredTextToDateTime(alarms.columnText(2)), 0);
        expandEntry(entry, rules, writeBack);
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
    DropRule(ruleId);
    TRepeatTableList rules;
    if (!rules.LoadOne(m_db, ruleId))
        return;
    const TRepeatRule &rule = rules.rules().front();
    TLBoxNoteData entry;
    if (rule.noteId > 0) {
        SqliteStatement q = m_db.prepare(
            QStringLiteral("SELECT ID, Repeat_ID, StartDateTime, EndDateTime FROM NOTES WHERE ID = ?"));
        q.bind(1, rule.noteId);
        if (q.step() != SqliteStatement::Step::Row)
            return;
        entry = TLBoxNoteData::fromNote(q.columnInt(0), QString(), QString(), 0, 0, q.columnInt(1), false,
                                        StoredTextToDateTime(q.columnText(2)),
                                        StoredTextToDateTime(q.columnText(3)), 0, 0);
    } else {
        SqliteStatement q =
            m_db.prepare(QStringLiteral("SELECT ID, Repeat_ID, StartDateTime FROM ALARMS WHERE ID = ?"));
        q.bind(1, rule.alarmId);
        if (q.step() != SqliteStatement::Step::Row)
            return;
        entry = TLBoxNoteData::fromAlarm(q.columnInt(0), QString(), QString(), 0, q.columnInt(1),
                                         StoredTextToDateTime(q.columnText(2)), 0);
    }
    SqliteStatement writeBack = prepareWriteBack();
    expandEntry(entry, rules, writeBack);
}

void TRepeatDatesTableList::ExpandForEntry(int ruleId, TLBoxNoteData &entry)
{
    DropRule(ruleId);
    if (m_batch) {
        if (!m_batch->loaded) {
            m_batch->rules.LoadAll(m_db);
            m_batch->writeBack = prepareWriteBack();
            m_batch->loaded = true;
        }
        expandEntry(entry, m_batch->rules, m_batch->writeBack);
        return;
    }
    TRepeatTableList rules;
    rules.LoadOne(m_db, ruleId);
    SqliteStatement writeBack = prepareWriteBack();
    expandEntry(entry, rules, writeBack);
}

void TRepeatDatesTableList::DropRule(int ruleId)
{
    m_items.erase(ruleId);
}

std::shared_ptr<const TRuleSeries> TRepeatDatesTableList::SeriesOf(int ruleId) const
{
    auto it = m_items.find(ruleId);
    return it != m_items.end() ? it->second : nullptr;
}
