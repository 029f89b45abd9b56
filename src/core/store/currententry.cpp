/*
 * Copies a selected line's entry into the state, sending its id to noteId or alarmId by the
 * entry's kind.
 */
#include "core/store/currententry.h"

void TCurrentEntry::Select(TEntryRef entry, int entryLayerId)
{
    if (!entry) {
        Clear();
        return;
    }
    noteId = entry.isNote() ? entry.id : 0;
    alarmId = entry.isNote() ? 0 : entry.id;
    layerId = entryLayerId;
}
