#pragma once

#include "core/datetime/datetime.h"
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

    // --- one occurrence of a recurring note (`seriesNoteId`), named by the
    // day it starts on. Each is one transaction.
    //
    // "Only this occurrence" saved: the occurrence becomes a note of its own
    // (`content`, without a rule), linked to the series, and its day leaves
    // the series. `id` is the new note; `exceptionId` the link (for undo).
    TNoteWrite SaveOccurrence(int seriesNoteId, TDateTime day, const TNoteEditorContent &content,
                              int *exceptionId = nullptr);
    // "Only this occurrence" deleted: its day leaves the series; nothing else
    // changes. The caller asked already.
    TNoteWrite DeleteOccurrence(int seriesNoteId, TDateTime day, int *exceptionId = nullptr);
    // "This and all following" saved: the series ends before `day` and a new
    // series (`content`, starting on the day) carries on; the occurrences
    // taken out from the day on go with it. `countBefore`: for a series that
    // ends after a count, the occurrences it keeps (its days before `day`);
    // ignored otherwise. `id` is the new series' note.
    TNoteWrite SaveFollowing(int seriesNoteId, TDateTime day, int countBefore, const TNoteEditorContent &content);
    // "This and all following" deleted: the series ends before `day`; the
    // notes that stood in for its later occurrences go too.
    TNoteWrite DeleteFollowing(int seriesNoteId, TDateTime day, int countBefore);
    // Takes an "only this occurrence" change back: the link goes, and the
    // note that stood in for the occurrence with it; the day is the series'
    // own again.
    TNoteWrite TakeBackOccurrence(int exceptionId);

    // The rule of a note, 0 when it has none or is missing.
    int RuleIdOf(int noteId) const;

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
    // Deletes notes with their alarms (replacements of a series).
    // Journals the note as added or changed for its layer's sync (nothing
    // when the layer has no link); false when a statement failed.
    bool journalNote(int noteId, bool added);
    bool deleteNotes(const std::vector<int> &noteIds, TNoteWrite &write);
    // Ends a rule before `day`: by count for a counted rule, else by date.
    bool endRuleBefore(int ruleId, TDateTime day, int countBefore, TDateTime &newEnd, int &oldCount);
    void loadRule(int ruleId, TNoteEditorContent &content) const;
    QString lastSqliteError() const;
    static TNoteWrite failed(const QString &what, const QString &reason, TNoteWrite write = {});

    SqliteDatabase &m_db;
    TLayerList &m_layers;
    UserPrompt &m_prompt;
};
