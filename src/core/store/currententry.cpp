#include "core/store/currententry.h"

#include "core/recurrence/lboxnotedata.h"

void TCurrentEntry::Select(const TLBoxNoteData *entry)
{
    if (!entry) {
        Clear();
        return;
    }
    noteId = entry->isNote() ? entry->id : 0;
    alarmId = entry->isNote() ? 0 : entry->id;
    layerId = entry->layerId;
}
