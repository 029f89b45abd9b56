#include "core/store/exportrows.h"
#include "core/store/importbatch.h"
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

// An import meets a replacement note before or after its series: the batch
// writes the exceptions at its end, each replacement found among the notes
// it wrote for the file's GUIDs (even when stored under another GUID) or
// among stored ones; a GUID found nowhere leaves the occurrence removed.
// An export reads them back by rule and by replacement.
TEST(RepeatExceptions, ImportResolvesReplacementsAtTheEndAndExportReadsThemBack)
{
    StoreTestDb store;
    const int layer = store.primaryId();
    const TDateTime tue = D(2026, 1, 6, 18);
    const QString early = "{AAAAAAAA-0000-0000-0000-000000000001}";
    const QString late = "{AAAAAAAA-0000-0000-0000-000000000002}";
    const QString series = "{AAAAAAAA-0000-0000-0000-000000000004}";

    TImportBatch w(store.db());
    ASSERT_TRUE(w.Begin(true, false));
    const int earlyId = w.WriteNote(0, early, "moved", "", layer, false, D(2026, 1, 14, 18), D(2026, 1, 14, 19));
    w.NoteOfFile(early, earlyId);
    const int seriesId = w.WriteNote(0, series, "weekly", "", layer, false, tue, tue + 0.04);
    w.NoteOfFile(series, seriesId);
    TRepeatRule rule;
    rule.recType = Weekly;
    rule.recParam1 = 1;
    rule.recParam2 = TuesdayBit;
    rule.startDateTime = tue;
    rule.endDateTime = tue + 0.04;
    const int ruleId = w.WriteRule(seriesId, rule);
    w.Link(seriesId, ruleId, 0);
    w.QueueExceptions(ruleId, {{D(2026, 1, 13), early},
                               {D(2026, 1, 20), late},
                               {D(2026, 1, 27), "{AAAAAAAA-0000-0000-0000-00000000FFFF}"},
                               {D(2026, 2, 3), QString()}});
    // After its series, and stored under another GUID than the file's (the
    // file's was taken).
    const int lateId = w.WriteNote(0, "{BBBBBBBB-0000-0000-0000-000000000002}", "moved too", "", layer, false,
                                   D(2026, 1, 21, 18), D(2026, 1, 21, 19));
    w.NoteOfFile(late, lateId);
    ASSERT_TRUE(w.Commit());

    TRepeatExceptions rows(store.db());
    std::vector<std::pair<TDateTime, int>> stored;
    for (const TRepeatException &e : rows.OfRule(ruleId))
        stored.emplace_back(e.originalDay, e.noteId);
    EXPECT_EQ(stored,
              (std::vector<std::pair<TDateTime, int>>{
                  {D(2026, 1, 13), earlyId}, {D(2026, 1, 20), lateId}, {D(2026, 1, 27), 0}, {D(2026, 2, 3), 0}}));

    TExportRows out(store.db(), {layer}, D(2026, 1, 1), D(2026, 12, 31));
    const TExportExceptions read = out.Exceptions();
    ASSERT_EQ(read.ofRule.value(ruleId).size(), 4u);
    EXPECT_EQ(read.ofRule.value(ruleId)[0].replacementGuid, early);
    EXPECT_EQ(read.ofRule.value(ruleId)[1].replacementGuid, "{BBBBBBBB-0000-0000-0000-000000000002}");
    EXPECT_TRUE(read.ofRule.value(ruleId)[3].replacementGuid.isEmpty());
    ASSERT_TRUE(read.byReplacement.contains(early));
    EXPECT_EQ(read.byReplacement.value(early).seriesGuid, series);
    EXPECT_EQ(read.byReplacement.value(early).day, D(2026, 1, 13));
    EXPECT_FALSE(out.failed());

    // Written over by a later import, the series loses its exceptions.
    TImportBatch again(store.db());
    ASSERT_TRUE(again.Begin(true, true));
    again.WriteNote(seriesId, series, "weekly", "", layer, false, tue, tue + 0.04);
    ASSERT_TRUE(again.Commit());
    EXPECT_TRUE(rows.ExcludedDays(ruleId).empty());
}
