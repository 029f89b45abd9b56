#pragma once

// Notes and alarms have separate id ranges, so an entry is known by both.
enum class EntryKind { Note, Alarm };

// A note, or an alarm without a note, by id and kind: how lists and commands
// refer to an entry without holding on to a loaded copy of it.
struct TEntryRef
{
    int id = 0;
    EntryKind kind = EntryKind::Note;

    bool isNote() const { return kind == EntryKind::Note; }
    explicit operator bool() const { return id > 0; }
    friend bool operator==(const TEntryRef &, const TEntryRef &) = default;
};
