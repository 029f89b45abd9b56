#pragma once

#include "core/store/noteeditorcontent.h"

#include <QString>
#include <functional>

class SqliteDatabase;
class TCalendarDataList;
class TLayerList;
class UserPrompt;

// Turns the note editor's content into NOTES, ALARMS and REPEAT rows and
// back, deletes notes and alarms after asking, and keeps the calendar data
// list in step. Each save or deletion is one transaction (joined when one is
// open): on a failure nothing of it stays and the user is told.
//
// A note and its alarm share one GUID text and one rule; saving an alarm
// resets its last activation, so it can ring again.
class NoteStore
{
public:
    NoteStore(SqliteDatabase &db, TLayerList &layers, TCalendarDataList &calendar, UserPrompt &prompt);

    // Called after every change that the day lists must show.
    void setRefreshHandler(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    // The id of the new note or alarm, 0 on failure.
    int SaveNewNote(const TNoteEditorContent &content);
    int SaveNewAlarm(const TNoteEditorContent &content);
    // False when the row is missing or could not be written.
    bool SaveEditedNote(int noteId, const TNoteEditorContent &content);
    bool SaveEditedAlarm(int alarmId, const TNoteEditorContent &content);

    // Ask, then delete a note with its alarm and rule (the whole series), or
    // an alarm (with its rule when it has no note). False when the row is
    // missing, the user said No or the deletion failed.
    bool DeleteNote(int noteId);
    bool DeleteAlarm(int alarmId);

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
    void fail(const QString &what, const QString &reason);
    void refresh();

    SqliteDatabase &m_db;
    TLayerList &m_layers;
    TCalendarDataList &m_calendar;
    UserPrompt &m_prompt;
    std::function<void()> m_refresh;
};
