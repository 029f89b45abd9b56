#include "core/store/repeatends.h"
#include "core/store/repeatrule.h"
#include "support/storetestdb.h"

#include <gtest/gtest.h>

namespace {

constexpr TDateTime Mon = 40238; // 2010-03-01
using namespace Recurrence;

} // namespace

// Notes first, then the alarms without a note, each in ID order; rows
// without a rule and alarms of a note are not owners.
TEST(RuleOwners, NotesThenStandaloneAlarmsWithTheirRules)
{
    StoreTestDb store;
    const int layer = store.primaryId();
    const int plain = store.addNote("plain", Mon, Mon + 0.1, layer);
    const int second = store.addNote("second", Mon + 2.25, Mon + 3.5, layer);
    const int first = store.addNote("first", Mon + 0.25, Mon + 0.5, layer);
    const int alone = store.addAlarm("alone", Mon + 1.5, layer);
    const int ofNote = store.addAlarm("of a note", Mon + 0.2, layer, first);
    const int secondRule = store.addRule(second, true, Daily, EveryNDays, 1, 0, 0, 2, Mon + 2.25, Mon + 3.5);
    const int firstRule = store.addRule(first, true, Daily, EveryNDays, 1, 0, 0, 2, Mon + 0.25, Mon + 0.5);
    const int aloneRule = store.addRule(alone, false, Daily, EveryNDays, 1, 0, 0, 2, Mon + 1.5, Mon + 1.5);
    store.addRule(ofNote, false, Daily, EveryNDays, 1, 0, 0, 2, Mon + 0.2, Mon + 0.2);
    Q_UNUSED(plain);

    std::vector<std::tuple<EntryKind, int, int, TDateTime, TDateTime>> seen;
    TRuleOwnerCursor owners(store.db());
    TRuleOwnerRow row;
    while (owners.Next(row))
        seen.emplace_back(row.kind, row.id, row.ruleId, row.start, row.end);
    const decltype(seen) expected{
        {EntryKind::Note, second, secondRule, Mon + 2.25, Mon + 3.5},
        {EntryKind::Note, first, firstRule, Mon + 0.25, Mon + 0.5},
        {EntryKind::Alarm, alone, aloneRule, Mon + 1.5, Mon + 1.5},
    };
    EXPECT_EQ(seen, expected);

    TRepeatRule rule;
    rule.alarmId = alone;
    const auto owner = ReadRuleOwner(store.db(), rule);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->kind, EntryKind::Alarm);
    EXPECT_EQ(owner->ruleId, aloneRule);
    rule.noteId = 9999; // a note's rule is looked up by its note, never by an alarm
    EXPECT_FALSE(ReadRuleOwner(store.db(), rule));
}

// A reader that may not change the file (agenda, export) writes no end and
// reports no failed statement; a writing connection writes each end with
// the one statement.
TEST(RepeatEndWriter, WritesOnlyOverAWritingConnection)
{
    StoreTestDb store;
    const int note = store.addNote("counted", Mon, Mon + 0.1, store.primaryId());
    const int rule = store.addRule(note, true, Daily, EveryNDays, 1, 0, 0, 3, Mon, Mon + 0.1);
    auto endOf = [&] { return store.scalar("SELECT EndDateTime FROM REPEAT WHERE ID = ?", {rule}).toString(); };
    const QString before = endOf();

    SqliteDatabase reader;
    ASSERT_TRUE(reader.open(store.folder() + "/data.zdb", SqliteDatabase::Mode::ReadWrite));
    ASSERT_TRUE(reader.exec("PRAGMA query_only=ON"));
    QStringList failures;
    reader.setFailureReporter([&](const QString &message) { failures << message; });
    TRepeatEndWriter refused(reader);
    EXPECT_FALSE(refused.writes());
    EXPECT_FALSE(refused.Write(rule, Mon + 2));
    EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join('\n'));
    EXPECT_EQ(endOf(), before);

    TRepeatEndWriter ends(store.db());
    EXPECT_TRUE(ends.writes());
    EXPECT_TRUE(ends.Write(rule, Mon + 2.1));
    EXPECT_EQ(endOf(), "2010-03-03 02:24:00.000");
    EXPECT_TRUE(ends.Write(rule, Mon + 2));
    EXPECT_EQ(endOf(), "2010-03-03 00:00:00.000");
}
