#pragma once

#include "core/store/entryref.h"
#include "core/store/noteeditorcontent.h"

#include <QString>
#include <vector>

class SqliteDatabase;
class TLayerList;
class UserPrompt;

// What a save or deletion did, for whoever keeps loaded copies of the rows:
// the entries whose copies went stale (with the rule they had), then the
// entries to read again (with their rule now), to be applied in that order.
// Both lists are empty when nothing needs doing.
struct TNoteWrite
{
    struct Entry
    {
        TEntryRef ref;
        int ruleId = 0;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    bool ok = false; // written
    int id = 0;      // the note or alarm saved (new or edited), 0 on failure
    std::vector<Entry> stale;
    std::vector<Entry> reread;
    // Why it was not written, for the user; empty when nothing failed (the
    // row is gone without a word, or the user said No).
    QString message;

    bool changesCopies() const { return !stale.empty() || !reread.empty(); }
};

// Turns the note editor's content into NOTES, ALARMS and REPEAT rows and
// back, and deletes notes and alarms after asking. Each save or deletion is
// one transaction (joined when one is open): on a failure nothing of it
// stays and the write says why (the window shows it). The store keeps no copies: every change
// reports what it wrote (TNoteWrite).
//
// A note and its alarm share one GUID text and one rule; saving an alarm
// resets its last activation, so it can ring again.
class NoteStore
{
public:
    NoteStore(SqliteDatabase &db, TLayerList &layers, UserPrompt &prompt);

    // `id` is the new note or alarm, 0 on failure.
    TNoteWrite SaveNewNote(const TNoteEditorContent &content);
    TNoteWrite SaveNewAlarm(const TNoteEditorContent &content);
    // Not ok when the row is missing or could not be written.
    TNoteWrite SaveEditedNote(int noteId, const TNoteEditorContent &content);
    TNoteWrite SaveEditedAlarm(int alarmId, const TNoteEditorContent &content);

    // Ask, then delete a note with its alarm and rule (the whole series), or
    // an alarm (with its rule when it has no note). Not ok when the row is
    // missing, the user said No or the deletion failed.
    TNoteWrite DeleteNote(int noteId);
    TNoteWrite DeleteAlarm(int alarmId);

    // Sets the editor content from a stored note or alarm without a note,
    // over the defaults already in `content`. False when the row is missing.
    bool LoadNote(int noteId, TNoteEditorContent &content) const;
    bool LoadAlarm(int alarmId, TNoteEditorContent &content) const;

private:
    struct NoteLinks { int repeatId = 0; int alarmId = 0; };
    int layerIdFor(const TNoteEditorContent &content) const;
    bool writeNoteFields(int noteId, const QString &guid, const TNoteEditorContent &content, bool insert,
                         int &newId);
    bool WriteNote(int noteId, const QString &guid, const TNoteEditorContent &content, NoteLinks &links);
    bool WriteAlarm(const QString &guid, int &alarmId, int noteId, int layerId, int noteRuleId,
                    bool standalone, const TNoteEditorContent &content);
    bool WriteRule(int &ruleId, int ownerId, bool ownerIsNote, const TNoteEditorContent &content);
    bool deleteById(const char *table, int id);
    void loadRule(int ruleId, TNoteEditorContent &content) const;
    QString lastSqliteError() const;
    static TNoteWrite failed(const QString &what, const QString &reason, TNoteWrite write = {});

    SqliteDatabase &m_db;
    TLayerList &m_layers;
    UserPrompt &m_prompt;
};
