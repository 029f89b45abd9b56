// Rule expansion over a REPEAT row as it may stand in the file: any integers
// in the number columns, any text in the date columns.
#include "fuzz_support.h"

#include "core/recurrence/ruleseries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    FuzzInput in(data, size);
    TRepeatRule rule;
    rule.id = 1;
    rule.noteId = 1;
    rule.recType = in.int32();
    rule.recSubtype = in.int32();
    rule.recParam1 = in.int32();
    rule.recParam2 = in.int32();
    rule.recParam3 = in.int32();
    rule.recParam4 = in.int32();
    rule.endOccurences = in.int32();
    const int span = in.int32();
    rule.startDateTime = StoredTextToDateTime(in.text(30));
    rule.endDateTime = StoredTextToDateTime(in.text(30));
    const int probe = in.int32();

    // What the program asks of a series: the days of a few pages of the grid,
    // its end, and whether days are covered.
    const TRuleSeries series(rule, span);
    const TRuleSeries::Day first = series.firstDay();
    series.Starts(first - 50, first + 400);
    const TRuleSeries::Day far = first + (probe % 4000000);
    series.Starts(far, far + 42);
    series.StartsOn(far);
    series.Covers(far);
    series.LastStartBefore(far);
    series.LastStart();
    series.EndWriteBack();
    return 0;
}
