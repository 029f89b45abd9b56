/*
 * Saves, loads and deletes notes and standalone alarms with their repeat rules, and saves or
 * deletes one occurrence, or the following ones, of a recurring note. Each public write first
 * reads the row it needs, then runs every change in one SqliteTransaction and rolls back when any
 * step fails. The result is a TNoteWrite whose stale and reread lists name the entries the caller
 * should drop and read again. WriteNote, WriteAlarm and WriteRule keep the cross-links: NOTES
 * holds Repeat_ID and Alarm_ID, ALARMS holds Note_ID and Repeat_ID, and REPEAT holds Note_ID or
 * Alarm_ID. Note changes are journalled through SyncLinks inside the same transaction.
 */
#include "core/store/notestore.h"

#include "core/datetime/alarmchoice.h"
#include "core/datetime/datetime.h"
#include "core/datetime/guid.h"
#include "core/store/synclinks.h"
#include "core/datetime/texthelpers.h"
#include "core/db/sqlitedb.h"
#include "core/db/storedrow.h"
#include "core/store/deletionconfirm.h"
#include "core/store/layerlist.h"
#include "core/store/repeatexceptions.h"
#include "core/store/repeattablelist.h"
#include "core/store/userprompt.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace {

// An edited row can vanish while its editor is open (another window deleted it).
const QString RowGoneReason = QStringLiteral("It was deleted in the meantime.");

QString storedText(const QString &text)
{
    return StoredRow::CutToColumnLength(text, ZodiacColumn::TextLength);
}

// Pairs an entry id with its rule id; a rule id of 0 marks an entry that does not recur.
TNoteWrite::Entry note(int id, int ruleId)
{
    return {{id, EntryKind::Note}, ruleId};
}

TNoteWrite::Entry alarm(int id, int ruleId)
{
    return {{id, EntryKind::Alarm}, ruleId};
}

} // namespace

NoteStore::NoteStore(SqliteDatabase &db, TLayerList &layers, UserPrompt &prompt)
    : m_db(db), m_layers(layers), m_prompt(prompt)
{
}

// Gives an empty text when there is no open handle. Callers read it before rolling back, since the
// rollback call would replace SQLite's last message.
QString NoteStore::lastSqliteError() const
{
    return m_db.handle() ? QString::fromUtf8(sqlite3_errmsg(m_db.handle())) : QString();
}

// The lists already in `write` are kept, so a failed edit can still tell the caller what to read
// again. E.g. the message becomes "The note could not be saved." followed by a line break and the
// reason; with an empty reason, no line break is added.
TNoteWrite NoteStore::failed(const QString &what, const QString &reason, TNoteWrite write)
{
    write.ok = false;
    write.message = what;
    if (!reason.isEmpty())
        write.message += QStringLiteral("\n") + reason;
    return write;
}

// A layer id of 0 or less means no layer by that name was found.
int NoteStore::layerIdFor(const TNoteEditorContent &content) const
{
    const int id = m_layers.LayerIdByName(content.layerToWrite());
    // A layer that vanished meanwhile must not leave the row in no layer.
    return id > 0 ? id : m_layers.LayerIdByName(TLayerList::PrimaryName());
}

// Succeeds even when no row has that ID, so deleting an already-missing row is not a failure.
bool NoteStore::deleteById(const char *table, int id)
{
    // `table` is one of our own table names, never user input.
    SqliteStatement q = m_db.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(QLatin1StringView(table)));
    q.bind(1, id);
    return q.exec();
}

// On insert, Alarm_ID and Repeat_ID start at 0 and WriteNote links them afterwards; parameter 7 is
// the GUID on insert and the WHERE id on update. An update leaves the GUID as stored. On insert, a
// returned id of 0 or less counts as failure.
bool NoteStore::writeNoteFields(int noteId, const QString &guid, const TNoteEditorContent &content, bool insert,
                                int &newId)
{
    SqliteStatement q = m_db.prepare(
        insert ? QStringLiteral("INSERT INTO NOTES (Subject, Text, Layer_ID, AllDay, StartDateTime, EndDateTime, "
                                "Alarm_ID, Repeat_ID, GUID) VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?) RETURNING ID")
               : QStringLiteral("UPDATE NOTES SET Subject = ?, Text = ?, Layer_ID = ?, AllDay = ?, "
                                "StartDateTime = ?, EndDateTime = ? WHERE ID = ?"));
    q.bind(1, StoredRow::StoredSubject(content.subject))
        .bind(2, storedText(content.text))
        .bind(3, layerIdFor(content))
        .bind(4, BoolToStoredText(content.allDay))
        .bind(5, DateTimeToStoredText(content.start))
        .bind(6, DateTimeToStoredText(content.end));
    if (insert)
        q.bind(7, guid);
    else
        q.bind(7, noteId);
    if (insert) {
        newId = static_cast<int>(q.execReturningId());
        return newId > 0;
    }
    if (!q.exec())
        return false;
    newId = noteId;
    return true;
}

// A `ruleId` whose row no longer exists is treated like 0: a new rule is inserted and `ruleId` is
// overwritten with its id. The owner goes into Note_ID or Alarm_ID, and the other column gets 0.
bool NoteStore::WriteRule(int &ruleId, int ownerId, bool ownerIsNote, const TNoteEditorContent &content)
{
    bool exists = false;
    if (ruleId > 0) {
        SqliteStatement find = m_db.prepare(QStringLiteral("SELECT ID FROM REPEAT WHERE ID = ?"));
        find.bind(1, ruleId);
        exists = find.step() == SqliteStatement::Step::Row;
    }
    const TRepeatRule r = content.RuleFromControls();
    SqliteStatement q = m_db.prepare(
        exists ? QStringLiteral("UPDATE REPEAT SET Note_ID = ?, Alarm_ID = ?, RecType = ?, RecSubtype = ?, "
                                "RecParam_1 = ?, RecParam_2 = ?, RecParam_3 = ?, RecParam_4 = ?, "
                                "EndOccurences = ?, StartDateTime = ?, EndDateTime = ? WHERE ID = ?")
               : QStringLiteral("INSERT INTO REPEAT (Note_ID, Alarm_ID, RecType, RecSubtype, RecParam_1, "
                                "RecParam_2, RecParam_3, RecParam_4, EndOccurences, StartDateTime, EndDateTime) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"));
    q.bind(1, ownerIsNote ? ownerId : 0)
        .bind(2, ownerIsNote ? 0 : ownerId)
        .bind(3, r.recType)
        .bind(4, r.recSubtype)
        .bind(5, r.recParam1)
        .bind(6, r.recParam2)
        .bind(7, r.recParam3)
        .bind(8, r.recParam4)
        .bind(9, r.endOccurences)
        .bind(10, DateTimeToStoredText(r.startDateTime))
        .bind(11, DateTimeToStoredText(r.endDateTime));
    if (exists) {
        q.bind(12, ruleId);
        return q.exec();
    }
    ruleId = static_cast<int>(q.execReturningId());
    return ruleId > 0;
}

bool NoteStore::WriteAlarm(const QString &guid, int &alarmId, int noteId, int layerId, int noteRuleId,
                           bool standalone, const TNoteEditorContent &content)
{
    // A layer id below 1 comes from standalone saves, which pass 0; the layer is then taken from
    // the content.
    if (layerId < 1)
        layerId = layerIdFor(content);
    bool exists = false;
    int currentRule = 0;
    // An `alarmId` with no row behind it leads to an insert, and `alarmId` is replaced by the new
    // row's id.
    if (alarmId > 0) {
        SqliteStatement find = m_db.prepare(QStringLiteral("SELECT Repeat_ID FROM ALARMS WHERE ID = ?"));
        find.bind(1, alarmId);
        if (find.step() == SqliteStatement::Step::Row) {
            exists = true;
            currentRule = find.columnInt(0);
        }
    }
    // No choice made: an alarm that fits none is kept (the editor drops the
    // start's seconds, which must not move it); otherwise the start itself.
    TDateTime alarmTime = content.start;
    // A choice inside 0..AlarmChoiceCount-1 sets the alarm relative to the start; otherwise only a
    // kept alarm can change the time.
    if (content.alarmChoice >= 0 && content.alarmChoice < AlarmChoiceCount) {
        alarmTime = AlarmTimeFromChoice(content.alarmChoice, content.start);
    } else if (const auto &kept = content.keptAlarm) {
        // 60000 ms over MsPerDay is one minute in days. E.g. kept start 09:00:40 and new start
        // 09:00 are 40 s apart, so the kept alarm stays. A larger move shifts the alarm so that it
        // keeps its old distance from the start.
        const bool startKept = std::abs(DaysBetween(kept->start, content.start)) < 60'000.0 / MsPerDay;
        alarmTime = startKept ? kept->alarm : ShiftDateTime(content.start, -DaysBetween(kept->alarm, kept->start));
    }
    SqliteStatement q = m_db.prepare(
        exists ? QStringLiteral("UPDATE ALARMS SET GUID = ?, Subject = ?, Text = ?, Layer_ID = ?, Note_ID = ?, "
                                "SnoozeValue = ?, SnoozeType = ?, WAVFile = ?, PlayWAV = ?, StartDateTime = ?, "
                                "LastActivated = ? WHERE ID = ?")
               : QStringLiteral("INSERT INTO ALARMS (GUID, Subject, Text, Layer_ID, Note_ID, SnoozeValue, "
                                "SnoozeType, WAVFile, PlayWAV, StartDateTime, LastActivated, Repeat_ID) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0) RETURNING ID"));
    q.bind(1, guid)
        .bind(2, StoredRow::StoredSubject(content.subject))
        .bind(3, storedText(content.text))
        .bind(4, layerId)
        .bind(5, noteId)
        .bind(6, content.snoozeValue)
        .bind(7, content.snoozeType)
        .bind(8, StoredRow::CutToColumnLength(content.soundFile, ZodiacColumn::FileNameLength))
        .bind(9, BoolToStoredText(content.playSound))
        .bind(10, DateTimeToStoredText(alarmTime))
        // Saving makes an alarm that has rung due again.
        .bind(11, DateTimeToStoredText(0));
    if (exists) {
        q.bind(12, alarmId);
        if (!q.exec())
            return false;
    } else {
        alarmId = static_cast<int>(q.execReturningId());
        if (alarmId <= 0)
            return false;
    }

    // An attached alarm takes its note's rule. A standalone alarm starts from the rule its row
    // already had, which is 0 for a new alarm.
    int ruleId = noteRuleId;
    if (standalone) {
        ruleId = currentRule;
        if (content.recurrenceOn) {
            // The alarm id must exist before this step, because the rule records it as its owner.
            if (!WriteRule(ruleId, alarmId, false, content))
                return false;
        } else {
            if (ruleId > 0 && !deleteById("REPEAT", ruleId))
                return false;
            ruleId = 0;
        }
    }
    // Repeat_ID is set in a separate statement because the insert stored 0, and a new standalone
    // rule gets its id only after the alarm row exists.
    SqliteStatement link = m_db.prepare(QStringLiteral("UPDATE ALARMS SET Repeat_ID = ? WHERE ID = ?"));
    link.bind(1, ruleId).bind(2, alarmId);
    return link.exec();
}

// The rule is written before the alarm, so an attached alarm links to the note's current rule id,
// which may be new or 0. `links` is updated in place and stored in the note row at the end.
bool NoteStore::WriteNote(int noteId, const QString &guid, const TNoteEditorContent &content, NoteLinks &links)
{
    const int layerId = layerIdFor(content);
    if (content.recurrenceOn) {
        if (!WriteRule(links.repeatId, noteId, true, content))
            return false;
    } else {
        // A note that no longer recurs has no occurrences to take out; the
        // notes that stood in for some stay as notes of their own.
        if (links.repeatId > 0
            && (!deleteById("REPEAT", links.repeatId) || !TRepeatExceptions(m_db).RemoveOfRule(links.repeatId)))
            return false;
        links.repeatId = 0;
    }
    if (content.alarmOn) {
        if (!WriteAlarm(guid, links.alarmId, noteId, layerId, links.repeatId, false, content))
            return false;
    } else {
        if (links.alarmId > 0 && !deleteById("ALARMS", links.alarmId))
            return false;
        links.alarmId = 0;
    }
    SqliteStatement q = m_db.prepare(QStringLiteral("UPDATE NOTES SET Repeat_ID = ?, Alarm_ID = ? WHERE ID = ?"));
    q.bind(1, links.repeatId).bind(2, links.alarmId).bind(3, noteId);
    return q.exec();
}

// The order matters: writeNoteFields provides the id that WriteNote and the journal need. There
// are no stale entries, and the new note is to be read in.
TNoteWrite NoteStore::SaveNewNote(const TNoteEditorContent &content)
{
    SqliteTransaction tx(m_db);
    const QString guid = NewGuidText();
    int noteId = 0;
    NoteLinks links;
    if (!writeNoteFields(0, guid, content, true, noteId) || !WriteNote(noteId, guid, content, links)
        || !SyncLinks::Record(m_db, layerIdFor(content), SyncLinks::ChangeKind::Added, SyncLinks::EntryKind::Note,
                              noteId, guid)
        || !tx.commit()) {
        // The message is read before the rollback so that it still describes the step that failed.
        const QString reason = lastSqliteError();
        tx.rollback();
        return failed(QStringLiteral("The note could not be saved."), reason);
    }
    return {true, noteId, {}, {note(noteId, links.repeatId)}, {}};
}

TNoteWrite NoteStore::SaveEditedNote(int noteId, const TNoteEditorContent &content)
{
    // The row is read outside the transaction. A missing note fails with RowGoneReason and nothing
    // is written.
    SqliteStatement find =
        m_db.prepare(QStringLiteral("SELECT Repeat_ID, Alarm_ID, GUID, Layer_ID FROM NOTES WHERE ID = ?"));
    find.bind(1, noteId);
    if (find.step() != SqliteStatement::Step::Row) {
        return failed(QStringLiteral("The note could not be saved."), RowGoneReason);
    }
    NoteLinks links{find.columnInt(0), find.columnInt(1)};
    QString guid = find.columnText(2);
    const int oldLayerId = find.columnInt(3);
    const int newLayerId = layerIdFor(content);
    find.reset();
    // The rule id from before the save names the cached entries to drop, since WriteNote may
    // change or clear it.
    const NoteLinks before = links;

    SqliteTransaction tx(m_db);
    int unused = 0;
    // A note moved between layers leaves the one (journalled as removed
    // there) and arrives in the other.
    const bool journalled =
        oldLayerId == newLayerId
            ? SyncLinks::Record(m_db, newLayerId, SyncLinks::ChangeKind::Changed, SyncLinks::EntryKind::Note, noteId,
                                guid)
            : SyncLinks::Record(m_db, oldLayerId, SyncLinks::ChangeKind::Removed, SyncLinks::EntryKind::Note, noteId,
                                guid)
                  && SyncLinks::Record(m_db, newLayerId, SyncLinks::ChangeKind::Added, SyncLinks::EntryKind::Note,
                                       noteId, guid);
    // The journal records were made when `journalled` was computed, before the field writes, but
    // all of them are inside the transaction and are undone by a rollback.
    if (!writeNoteFields(noteId, guid, content, false, unused) || !WriteNote(noteId, guid, content, links)
        || !journalled || !tx.commit()) {
        const QString reason = lastSqliteError();
        tx.rollback();
        // Nothing changed, but the copy is read again all the same.
        return failed(QStringLiteral("The note could not be saved."), reason,
                      {false, 0, {note(noteId, before.repeatId)}, {note(noteId, before.repeatId)}, {}});
    }
    return {true, noteId, {note(noteId, before.repeatId)}, {note(noteId, links.repeatId)}, {}};
}

TNoteWrite NoteStore::SaveNewAlarm(const TNoteEditorContent &content)
{
    SqliteTransaction tx(m_db);
    int alarmId = 0;
    // Passing note 0 and layer 0 makes the alarm standalone, with its layer taken from the
    // content.
    if (!WriteAlarm(NewGuidText(), alarmId, 0, 0, 0, true, content) || !tx.commit()) {
        const QString reason = lastSqliteError();
        tx.rollback();
        return failed(QStringLiteral("The alarm could not be saved."), reason);
    }
    // WriteAlarm does not hand back the rule id, so it is read after the commit to label the
    // result entry.
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT Repeat_ID FROM ALARMS WHERE ID = ?"));
    q.bind(1, alarmId);
    const int ruleId = q.step() == SqliteStatement::Step::Row ? q.columnInt(0) : 0;
    q.reset();
    return {true, alarmId, {}, {alarm(alarmId, ruleId)}, {}};
}

TNoteWrite NoteStore::SaveEditedAlarm(int alarmId, const TNoteEditorContent &content)
{
    SqliteStatement find = m_db.prepare(QStringLiteral("SELECT GUID, Repeat_ID FROM ALARMS WHERE ID = ?"));
    find.bind(1, alarmId);
    if (find.step() != SqliteStatement::Step::Row) {
        return failed(QStringLiteral("The alarm could not be saved."), RowGoneReason);
    }
    const QString guid = find.columnText(0);
    const int before = find.columnInt(1);
    find.reset();

    SqliteTransaction tx(m_db);
    // WriteAlarm writes into its id argument, so it gets a copy; `alarmId` stays the id the result
    // reports.
    int id = alarmId;
    if (!WriteAlarm(guid, id, 0, 0, 0, true, content) || !tx.commit()) {
        const QString reason = lastSqliteError();
        tx.rollback();
        return failed(QStringLiteral("The alarm could not be saved."), reason,
                      {false, 0, {alarm(alarmId, before)}, {alarm(alarmId, before)}, {}});
    }
    // The statement was reset above, so it is bound again before the second read of Repeat_ID.
    find.bind(1, alarmId);
    const int ruleId = find.step() == SqliteStatement::Step::Row ? find.columnInt(1) : 0;
    find.reset();
    return {true, alarmId, {alarm(alarmId, before)}, {alarm(alarmId, ruleId)}, {}};
}

TNoteWrite NoteStore::DeleteNote(int noteId)
{
    SqliteStatement find =
        m_db.prepare(QStringLiteral("SELECT Alarm_ID, Repeat_ID, Layer_ID, GUID FROM NOTES WHERE ID = ?"));
    find.bind(1, noteId);
    // A missing note and a declined confirmation both return a default TNoteWrite without writing
    // anything.
    if (find.step() != SqliteStatement::Step::Row)
        return {};
    const int alarmId = find.columnInt(0);
    const int ruleId = find.columnInt(1);
    const int layerId = find.columnInt(2);
    const QString guid = find.columnText(3);
    find.reset();
    if (!ConfirmDeletion(m_prompt, DeletionKind::Note, ruleId > 0))
        return {};

    // The whole series goes, with the notes that stood in for some of its
    // occurrences. A note standing in for one occurrence leaves it taken
    // out. Snooze rows of the alarm are left to the alarm scheduler.
    SqliteTransaction tx(m_db);
    TNoteWrite write{true, 0, {note(noteId, ruleId)}, {}, {}};
    TRepeatExceptions exceptions(m_db);
    std::vector<int> replacements;
    // The note's alarm and rule go first, then the note. The note is then unlinked from any
    // exception where it stood in for an occurrence and journalled as removed. Last, the rule's
    // exceptions are removed, which collects the notes that replaced occurrences.
    bool ok = (alarmId <= 0 || deleteById("ALARMS", alarmId)) && (ruleId <= 0 || deleteById("REPEAT", ruleId))
              && deleteById("NOTES", noteId) && exceptions.UnlinkNote(noteId)
              && SyncLinks::Record(m_db, layerId, SyncLinks::ChangeKind::Removed, SyncLinks::EntryKind::Note, noteId,
                                   guid)
              && (ruleId <= 0 || exceptions.RemoveOfRule(ruleId, &replacements));
    // Every replacement note is deleted too and added to the stale list, together with the series
    // note.
    ok = ok && deleteNotes(replacements, write) && tx.commit();
    if (!ok) {
        const QString reason = lastSqliteError();
        tx.rollback();
        return failed(QStringLiteral("The note could not be deleted."), reason);
    }
    return write;
}

TNoteWrite NoteStore::DeleteAlarm(int alarmId)
{
    SqliteStatement find = m_db.prepare(QStringLiteral("SELECT Note_ID, Repeat_ID FROM ALARMS WHERE ID = ?"));
    find.bind(1, alarmId);
    if (find.step() != SqliteStatement::Step::Row)
        return {};
    const int noteId = find.columnInt(0);
    const int ruleId = find.columnInt(1);
    find.reset();
    if (!ConfirmDeletion(m_prompt, DeletionKind::Alarm, ruleId > 0))
        return {};

    SqliteTransaction tx(m_db);
    bool ok = true;
    // An attached alarm only clears its note's Alarm_ID. A standalone alarm takes its own rule
    // with it.
    if (noteId > 0) {
        SqliteStatement unlink = m_db.prepare(QStringLiteral("UPDATE NOTES SET Alarm_ID = 0 WHERE ID = ?"));
        unlink.bind(1, noteId);
        ok = unlink.exec();
    } else if (ruleId > 0) {
        // An attached alarm's rule belongs to its note and stays.
        ok = deleteById("REPEAT", ruleId);
    }
    ok = ok && deleteById("ALARMS", alarmId) && tx.commit();
    if (!ok) {
        const QString reason = lastSqliteError();
        tx.rollback();
        return failed(QStringLiteral("The alarm could not be deleted."), reason);
    }
    // The note's rule id is read after the commit so that the entries to drop and to reread name
    // the note as it is cached.
    if (noteId > 0) {
        // The note stays and only loses its alarm mark.
        SqliteStatement q = m_db.prepare(QStringLiteral("SELECT Repeat_ID FROM NOTES WHERE ID = ?"));
        q.bind(1, noteId);
        const int noteRule = q.step() == SqliteStatement::Step::Row ? q.columnInt(0) : 0;
        q.reset();
        return {true, 0, {note(noteId, noteRule)}, {note(noteId, noteRule)}, {}};
    }
    return {true, 0, {alarm(alarmId, ruleId)}, {}, {}};
}

// Fails when the note is gone, which fails the caller's whole chain and rolls it back.
bool NoteStore::journalNote(int noteId, bool added)
{
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT Layer_ID, GUID FROM NOTES WHERE ID = ?"));
    q.bind(1, noteId);
    if (q.step() != SqliteStatement::Step::Row)
        return false;
    return SyncLinks::Record(m_db, q.columnInt(0), added ? SyncLinks::ChangeKind::Added : SyncLinks::ChangeKind::Changed,
                             SyncLinks::EntryKind::Note, noteId, q.columnText(1));
}

// Ids whose row is already missing are skipped. Each deleted note also loses its alarm and rule,
// is journalled as removed in its own layer, and is added to `stale` with its rule id.
bool NoteStore::deleteNotes(const std::vector<int> &noteIds, TNoteWrite &write)
{
    for (int id : noteIds) {
        SqliteStatement find =
            m_db.prepare(QStringLiteral("SELECT Alarm_ID, Repeat_ID, Layer_ID, GUID FROM NOTES WHERE ID = ?"));
        find.bind(1, id);
        if (find.step() != SqliteStatement::Step::Row)
            continue; // gone already
        const int alarmId = find.columnInt(0);
        const int ruleId = find.columnInt(1);
        const int layerId = find.columnInt(2);
        const QString guid = find.columnText(3);
        find.reset();
        if ((alarmId > 0 && !deleteById("ALARMS", alarmId)) || (ruleId > 0 && !deleteById("REPEAT", ruleId))
            || !deleteById("NOTES", id)
            || !SyncLinks::Record(m_db, layerId, SyncLinks::ChangeKind::Removed, SyncLinks::EntryKind::Note, id, guid))
            return false;
        write.stale.push_back(note(id, ruleId));
    }
    return true;
}

namespace {

// The series' rule and the note's alarm, when the note recurs.
struct SeriesRow
{
    int ruleId = 0;
    int alarmId = 0;
};

// Gives nothing for a missing note and for a note with no rule.
std::optional<SeriesRow> seriesOf(SqliteDatabase &db, int noteId)
{
    SqliteStatement q = db.prepare(QStringLiteral("SELECT Repeat_ID, Alarm_ID FROM NOTES WHERE ID = ?"));
    q.bind(1, noteId);
    if (q.step() != SqliteStatement::Step::Row || q.columnInt(0) <= 0)
        return std::nullopt;
    return SeriesRow{q.columnInt(0), q.columnInt(1)};
}

} // namespace

// The occurrence becomes a new note of its own with recurrence off, recorded as an exception of
// the series rule for `day`. `exceptionId`, when given, receives that exception's id for
// TakeBackOccurrence. Both the series note and the new note are to be read again.
TNoteWrite NoteStore::SaveOccurrence(int seriesNoteId, TDateTime day, const TNoteEditorContent &content,
                                     int *exceptionId)
{
    const QString failure = QStringLiteral("The note could not be saved.");
    const auto series = seriesOf(m_db, seriesNoteId);
    if (!series)
        return failed(failure, RowGoneReason);
    TNoteEditorContent own = content;
    own.recurrenceOn = false;
    SqliteTransaction tx(m_db);
    const QString guid = NewGuidText();
    int noteId = 0;
    NoteLinks links;
    int link = 0;
    if (!writeNoteFields(0, guid, own, true, noteId) || !WriteNote(noteId, guid, own, links)
        || (link = TRepeatExceptions(m_db).Add(series->ruleId, day, noteId)) <= 0
        || !journalNote(seriesNoteId, false) || !journalNote(noteId, true) || !tx.commit()) {
        const QString reason = lastSqliteError();
        tx.rollback();
        return failed(failure, reason);
    }
    if (exceptionId)
        *exceptionId = link;
    return {
        true, noteId, {note(seriesNoteId, series->ruleId)}, {note(seriesNoteId, series->ruleId), note(noteId, 0)}, {}};
}

// An exception with note 0 only takes the day out of the series; the series note is journalled as
// changed.
TNoteWrite NoteStore::DeleteOccurrence(int seriesNoteId, TDateTime day, int *exceptionId)
{
    const QString failure = QStringLiteral("The occurrence could not be deleted.");
    const auto series = seriesOf(m_db, seriesNoteId);
    if (!series)
        return failed(failure, RowGoneReason);
    SqliteTransaction tx(m_db);
    const int link = TRepeatExceptions(m_db).Add(series->ruleId, day, 0);
    if (link <= 0 || !journalNote(seriesNoteId, false) || !tx.commit()) {
        const QString reason = lastSqliteError();
        tx.rollback();
        return failed(failure, reason);
    }
    if (exceptionId)
        *exceptionId = link;
    return {true, 0, {note(seriesNoteId, series->ruleId)}, {note(seriesNoteId, series->ruleId)}, {}};
}

// A count-limited rule keeps its count form. E.g. with 10 occurrences, countBefore 4 gives 4,
// countBefore 0 gives 1 and 15 gives 10. `oldCount` receives the count from before the change.
bool NoteStore::endRuleBefore(int ruleId, TDateTime day, int countBefore, TDateTime &newEnd, int &oldCount)
{
    TRepeatTableList rules;
    if (!rules.LoadOne(m_db, ruleId))
        return false;
    const TRepeatRule r = rules.rules().front();
    oldCount = r.endOccurences;
    int count = r.endOccurences;
    TDateTime end = r.endDateTime;
    if (r.endOccurences > 0) {
        count = std::clamp(countBefore, 1, r.endOccurences);
    } else {
        // An end-by date is never passed; a weekly rule also takes the date
        // itself at midnight, so one that starts at midnight ends a moment
        // before. The editor shows either as the day it ends by.
        const bool midnightWeekly = r.recType == Recurrence::Weekly && TimeOf(r.startDateTime) == 0;
        // For a weekly rule starting at midnight the end becomes one millisecond before `day`;
        // otherwise it is the date of `day`.
        TDateTime by = DateOf(day);
        if (midnightWeekly)
            by = ShiftDateTime(by, -1.0 / MsPerDay);
        // Only ever shortened.
        if (r.endOccurences == Recurrence::EndByDate && LinearDays(r.endDateTime) <= LinearDays(by))
            by = r.endDateTime;
        count = Recurrence::EndByDate;
        end = by;
    }
    newEnd = end;
    SqliteStatement q =
        m_db.prepare(QStringLiteral("UPDATE REPEAT SET EndOccurences = ?, EndDateTime = ? WHERE ID = ?"));
    q.bind(1, count).bind(2, DateTimeToStoredText(end)).bind(3, ruleId);
    return q.exec();
}

// The old series ends before `day`, and the edited content becomes a new note with its own rule
// when recurrence is on. Exceptions of the old rule from `day` on are moved to the new rule.
TNoteWrite NoteStore::SaveFollowing(int seriesNoteId, TDateTime day, int countBefore, const TNoteEditorContent &content)
{
    const QString failure = QStringLiteral("The note could not be saved.");
    const auto series = seriesOf(m_db, seriesNoteId);
    if (!series)
        return failed(failure, RowGoneReason);
    SqliteTransaction tx(m_db);
    TDateTime end = 0;
    int oldCount = 0;
    const QString guid = NewGuidText();
    int noteId = 0;
    NoteLinks links;
    if (!endRuleBefore(series->ruleId, day, countBefore, end, oldCount)
        || !writeNoteFields(0, guid, content, true, noteId) || !WriteNote(noteId, guid, content, links)
        || (links.repeatId > 0 && !TRepeatExceptions(m_db).MoveFrom(series->ruleId, day, links.repeatId))
        || !journalNote(seriesNoteId, false) || !journalNote(noteId, true) || !tx.commit()) {
        const QString reason = lastSqliteError();
        tx.rollback();
        return failed(failure, reason);
    }
    return {true,
            noteId,
            {note(seriesNoteId, series->ruleId)},
            {note(seriesNoteId, series->ruleId), note(noteId, links.repeatId)},
            {}};
}

TNoteWrite NoteStore::DeleteFollowing(int seriesNoteId, TDateTime day, int countBefore)
{
    const QString failure = QStringLiteral("The occurrences could not be deleted.");
    const auto series = seriesOf(m_db, seriesNoteId);
    if (!series)
        return failed(failure, RowGoneReason);
    SqliteTransaction tx(m_db);
    TDateTime end = 0;
    int oldCount = 0;
    TNoteWrite write{true, 0, {note(seriesNoteId, series->ruleId)}, {note(seriesNoteId, series->ruleId)}, {}};
    std::vector<int> replacements;
    // The old rule is cut short first; then its exceptions from `day` on are removed, collecting
    // their replacement notes, which are deleted as well.
    bool ok = endRuleBefore(series->ruleId, day, countBefore, end, oldCount)
              && TRepeatExceptions(m_db).RemoveOfRuleFrom(series->ruleId, day, &replacements);
    ok = ok && deleteNotes(replacements, write) && journalNote(seriesNoteId, false) && tx.commit();
    if (!ok) {
        const QString reason = lastSqliteError();
        tx.rollback();
        return failed(failure, reason);
    }
    return write;
}

// Removes one exception, which puts the occurrence back into its series and deletes the note that
// stood in for it, if any. A rule owned by an alarm, or a missing rule, gives owner 0, so no
// series note is journalled or listed.
TNoteWrite NoteStore::TakeBackOccurrence(int exceptionId)
{
    const QString failure = QStringLiteral("The change could not be undone.");
    TRepeatExceptions exceptions(m_db);
    const auto row = exceptions.ById(exceptionId);
    if (!row)
        return failed(failure, RowGoneReason);
    SqliteStatement owner = m_db.prepare(QStringLiteral("SELECT Note_ID FROM REPEAT WHERE ID = ?"));
    owner.bind(1, row->ruleId);
    const int seriesNoteId = owner.step() == SqliteStatement::Step::Row ? owner.columnInt(0) : 0;
    owner.reset();
    SqliteTransaction tx(m_db);
    TNoteWrite write{true, 0, {}, {}, {}};
    if (seriesNoteId > 0) {
        write.stale.push_back(note(seriesNoteId, row->ruleId));
        write.reread.push_back(note(seriesNoteId, row->ruleId));
    }
    std::vector<int> replacement;
    if (row->noteId > 0)
        replacement.push_back(row->noteId);
    const bool ok = exceptions.Remove(exceptionId) && deleteNotes(replacement, write)
                    && (seriesNoteId <= 0 || journalNote(seriesNoteId, false)) && tx.commit();
    if (!ok) {
        const QString reason = lastSqliteError();
        tx.rollback();
        return failed(failure, reason);
    }
    return write;
}

// Gives 0 for a missing note as well as for one that does not recur.
int NoteStore::RuleIdOf(int noteId) const
{
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT Repeat_ID FROM NOTES WHERE ID = ?"));
    q.bind(1, noteId);
    return q.step() == SqliteStatement::Step::Row ? q.columnInt(0) : 0;
}

// A rule that cannot be loaded leaves the recurrence controls as they were.
void NoteStore::loadRule(int ruleId, TNoteEditorContent &content) const
{
    TRepeatTableList rules;
    if (rules.LoadOne(m_db, ruleId))
        content.ControlsFromRule(rules.rules().front());
}

// Returns false and leaves `content` untouched when the note is missing. Only the fields read here
// are set; the rest keep what `content` held.
bool NoteStore::LoadNote(int noteId, TNoteEditorContent &content) const
{
    SqliteStatement q = m_db.prepare(QStringLiteral(
        "SELECT Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime "
        "FROM NOTES WHERE ID = ?"));
    q.bind(1, noteId);
    if (q.step() != SqliteStatement::Step::Row)
        return false;
    content.editedId = noteId;
    content.layerName = m_layers.LayerNameById(q.columnInt(2));
    content.subject = q.columnText(0);
    content.text = q.columnText(1);
    content.allDay = StoredBooleanToBool(q.columnText(5));
    content.start = StoredTextToDateTime(q.columnText(6));
    content.end = StoredTextToDateTime(q.columnText(7));
    const int alarmId = q.columnInt(3);
    const int ruleId = q.columnInt(4);
    q.reset();

    content.recurrenceOn = ruleId > 0;
    if (ruleId > 0)
        loadRule(ruleId, content);
    content.alarmOn = alarmId > 0;
    // alarmOn follows the note's link even when the ALARMS row is missing; the alarm fields then
    // keep their earlier values.
    if (alarmId > 0) {
        SqliteStatement a = m_db.prepare(QStringLiteral(
            "SELECT SnoozeValue, SnoozeType, WAVFile, PlayWAV, StartDateTime FROM ALARMS WHERE ID = ?"));
        a.bind(1, alarmId);
        if (a.step() == SqliteStatement::Step::Row) {
            content.snoozeValue = a.columnInt(0);
            content.snoozeType = a.columnInt(1);
            content.soundFile = a.columnText(2);
            content.playSound = StoredBooleanToBool(a.columnText(3));
            const TDateTime alarmTime = StoredTextToDateTime(a.columnText(4));
            // A time that no choice fits is kept together with the start it belongs to, so that
            // saving without a choice can keep or shift it.
            const int choice = AlarmChoiceToTheMinute(alarmTime, content.start);
            content.alarmChoice = choice < AlarmChoiceCount ? choice : TNoteEditorContent::NoAlarmChoice;
            if (choice >= AlarmChoiceCount)
                content.keptAlarm = TNoteEditorContent::KeptAlarm{content.start, alarmTime};
        }
    }
    return true;
}

// A standalone alarm has one time, loaded as both start and end. No alarm choice is set, so saving
// without one writes the start itself as the alarm time. Returns false when the alarm is missing.
bool NoteStore::LoadAlarm(int alarmId, TNoteEditorContent &content) const
{
    SqliteStatement q = m_db.prepare(QStringLiteral(
        "SELECT Subject, Text, Layer_ID, Repeat_ID, SnoozeValue, SnoozeType, WAVFile, PlayWAV, StartDateTime "
        "FROM ALARMS WHERE ID = ?"));
    q.bind(1, alarmId);
    if (q.step() != SqliteStatement::Step::Row)
        return false;
    content.editedId = alarmId;
    content.subject = q.columnText(0);
    content.text = q.columnText(1);
    content.layerName = m_layers.LayerNameById(q.columnInt(2));
    const int ruleId = q.columnInt(3);
    content.snoozeValue = q.columnInt(4);
    content.snoozeType = q.columnInt(5);
    content.soundFile = q.columnText(6);
    content.playSound = StoredBooleanToBool(q.columnText(7));
    content.start = content.end = StoredTextToDateTime(q.columnText(8));
    content.alarmChoice = TNoteEditorContent::NoAlarmChoice;
    content.allDay = false;
    q.reset();
    content.recurrenceOn = ruleId > 0;
    if (ruleId > 0)
        loadRule(ruleId, content);
    return true;
}
