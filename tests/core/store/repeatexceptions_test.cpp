#include "core/store/repeatexceptions.h"
#include "core/store/repeatrule.h"
#include "support/dates.h"
#include "support/storetestdb.h"

#include <gtest/gtest.h>

using namespace Recurrence;

// Rows of several rules: each rule reads its own days (sorted, once each,
// a time of day dropped), the note a replacement stands for is found, and
// cutting a rule from a day on removes those rows only and names the notes
// that stood in for them.
TEST(RepeatExceptions, RowsPerRuleAndCutFromADay)
{
    StoreTestDb store;
    const int layer = store.primaryId();
    const TDateTime tue = D(2026, 1, 6, 18);
    const int note = store.addNote("weekly", tue, tue + 0.05, layer);
    const int rule = store.addRule(note, true, Weekly, 0, 1, TuesdayBit, 0, NoEnd, tue, tue + 0.05);
    const int other =
        store.addRule(store.addNote("other", tue, tue, layer), true, Daily, EveryNDays, 1, 0, 0, NoEnd, tue, tue);
    const int moved = store.addNote("moved", D(2026, 1, 21, 18), D(2026, 1, 21, 19), layer);

    TRepeatExceptions rows(store.db());
    ASSERT_TRUE(rows.present());
    const int removed = rows.Add(rule, D(2026, 2, 3), 0);
    const int replaced = rows.Add(rule, D(2026, 1, 20, 18), moved); // the time of day is not kept
    ASSERT_GT(removed, 0);
    ASSERT_GT(replaced, 0);
    ASSERT_GT(rows.Add(rule, D(2026, 2, 3), 0), 0); // the same day twice reads once
    ASSERT_GT(rows.Add(other, D(2026, 1, 7), 0), 0);

    using Days = std::vector<std::int64_t>;
    const Days ruleDays{TRepeatExceptions::DayNumber(D(2026, 1, 20)), TRepeatExceptions::DayNumber(D(2026, 2, 3))};
    EXPECT_EQ(rows.ExcludedDays(rule), ruleDays);
    const TExcludedDays all = rows.ExcludedDaysOfAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.at(rule), ruleDays);
    EXPECT_EQ(all.at(other), Days{TRepeatExceptions::DayNumber(D(2026, 1, 7))});

    const auto stand = rows.ReplacedBy(moved);
    ASSERT_TRUE(stand);
    EXPECT_EQ(stand->ruleId, rule);
    EXPECT_EQ(stand->originalDay, D(2026, 1, 20));
    EXPECT_FALSE(rows.ReplacedBy(note));
    const std::vector<TRepeatException> ofRule = rows.OfRule(rule);
    ASSERT_EQ(ofRule.size(), 3u);
    EXPECT_EQ(ofRule.front().id, replaced);
    EXPECT_FALSE(ofRule.front().removed());
    EXPECT_TRUE(ofRule.back().removed());

    std::vector<int> replacements;
    ASSERT_TRUE(rows.RemoveOfRuleFrom(rule, D(2026, 1, 27), &replacements));
    EXPECT_TRUE(replacements.empty());
    EXPECT_EQ(rows.ExcludedDays(rule), Days{TRepeatExceptions::DayNumber(D(2026, 1, 20))});
    ASSERT_TRUE(rows.RemoveOfRuleFrom(rule, D(2026, 1, 20), &replacements));
    EXPECT_EQ(replacements, std::vector<int>{moved});
    EXPECT_TRUE(rows.ExcludedDays(rule).empty());
    EXPECT_EQ(rows.ExcludedDays(other).size(), 1u);
    ASSERT_TRUE(rows.RemoveOfRule(other));
    EXPECT_TRUE(rows.ExcludedDaysOfAll().empty());
}
