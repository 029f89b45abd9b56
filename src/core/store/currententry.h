#pragma once

#include "core/store/entryref.h"
#include "core/store/layercapabilities.h"

// The entry selected in a day list: a note or an alarm without a note, and
// its layer. All 0 when nothing is selected.
struct TCurrentEntry
{
    int noteId = 0;
    int alarmId = 0;
    int layerId = 0;

    // Sets the state from a selected line's entry; an empty reference clears it.
    void Select(TEntryRef entry, int entryLayerId);
    void Clear() { noteId = alarmId = layerId = 0; }

    bool hasEntry() const { return noteId > 0 || alarmId > 0; }
    // "Edit" needs an entry; "Delete" one whose layer (`layer`, the
    // capabilities of `layerId`) the user edits.
    bool EditEnabled() const { return hasEntry(); }
    bool DeleteEnabled(const TLayerCapabilities &layer) const { return hasEntry() && layer.userEditable(); }
};
