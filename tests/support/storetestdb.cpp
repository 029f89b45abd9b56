/*
 * Opens a fresh user database file in a temporary environment, checks its schema, and offers
 * helpers that insert layers, notes, alarms, repeat rules and tasks as rows, each returning the
 * new row's ID. Failures are non-fatal gtest expectations, so a test keeps going and the message
 * shows the SQL and the database error. Booleans, dates and new GUIDs are written through the same
 * text conversions the store reads back.
 */
#include "support/storetestdb.h"

#include "core/datetime/guid.h"

#include <gtest/gtest.h>

StoreTestDb::StoreTestDb()
{
    const TResult opened = m_db.Open(m_env.filePath("data.zdb"), m_env.filePath("no-template.zdb"));
    EXPECT_TRUE(opened) << qPrintable(opened.error());
    const TResult checked = m_db.CheckSchema();
    EXPECT_TRUE(checked) << qPrintable(checked.error());
    // Tests need no durability; without syncing each statement they run fast.
    EXPECT_TRUE(m_db.connection().exec(QStringLiteral("PRAGMA synchronous = OFF")));
}

int StoreTestDb::primaryId()
{
    return scalar("SELECT ID FROM LAYERS WHERE Name = 'Primary'").toInt();
}

QVariant StoreTestDb::scalar(const QString &sql, const QVariantList &values)
{
    SqliteStatement st = db().prepare(sql);
    EXPECT_TRUE(st.isValid()) << qPrintable(sql) << ": " << qPrintable(db().lastError());
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    // Any step result other than a row, whether no row or an error, gives an invalid QVariant, so
    // toInt on it yields 0.
    if (st.step() != SqliteStatement::Step::Row)
        return {};
    return st.columnValue(0);
}

int StoreTestDb::count(const QString &table)
{
    // The table name is appended to the SQL text because a table name cannot be a bound parameter.
    return scalar("SELECT COUNT(*) FROM " + table).toInt();
}

namespace {

int insert(SqliteDatabase &db, const QString &sql, const QVariantList &values)
{
    // Appending RETURNING ID makes one statement both insert and report the new row's ID; the ?
    // markers in sql are bound in order from values, starting at index 1.
    SqliteStatement st = db.prepare(sql + " RETURNING ID");
    EXPECT_TRUE(st.isValid()) << qPrintable(sql) << ": " << qPrintable(db.lastError());
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    const int id = static_cast<int>(st.execReturningId());
    // An ID of 0 is treated as a failed insert.
    EXPECT_NE(id, 0) << qPrintable(st.lastError());
    return id;
}

} // namespace

int StoreTestDb::addLayer(const QString &name, bool visible, int special)
{
    return insert(db(), "INSERT INTO LAYERS (Name, Visible, SpecialLayer, GUID) VALUES (?, ?, ?, ?)",
                  {name, BoolToStoredText(visible), special, NewGuidText()});
}

int StoreTestDb::addNote(const QString &subject, TDateTime start, TDateTime end, int layerId, bool allDay,
                         const QString &text)
{
    // Alarm_ID and Repeat_ID start at 0, meaning none; linkAlarm and addRule fill them in
    // afterwards.
    return insert(db(),
                  "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, "
                  "EndDateTime, GUID) VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?)",
                  {subject, text, layerId, BoolToStoredText(allDay), DateTimeToStoredText(start),
                   DateTimeToStoredText(end), NewGuidText()});
}

int StoreTestDb::addAlarm(const QString &subject, TDateTime start, int layerId, int noteId,
                          TDateTime lastActivated)
{
    return insert(db(),
                  "INSERT INTO ALARMS (Subject, Text, Layer_ID, Note_ID, Repeat_ID, SnoozeValue, SnoozeType, "
                  "WAVFile, PlayWAV, StartDateTime, LastActivated, GUID) "
                  "VALUES (?, '', ?, ?, 0, 5, 0, '', 'False', ?, ?, ?)",
                  {subject, layerId, noteId, DateTimeToStoredText(start), DateTimeToStoredText(lastActivated),
                   NewGuidText()});
}

int StoreTestDb::addRule(int ownerId, bool ownerIsNote, int type, int subtype, int p1, int p2, int p3,
                         int endOcc, TDateTime start, TDateTime end)
{
    // The owner's ID goes into Note_ID or Alarm_ID and the other column gets 0. For example,
    // addRule(7, true, ...) stores Note_ID 7 and Alarm_ID 0, then sets NOTES.Repeat_ID of row 7 to
    // the new rule's ID.
    const int id = insert(db(),
                          "INSERT INTO REPEAT (Note_ID, Alarm_ID, RecType, RecSubtype, RecParam_1, RecParam_2, "
                          "RecParam_3, RecParam_4, EndOccurences, StartDateTime, EndDateTime) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)",
                          {ownerIsNote ? ownerId : 0, ownerIsNote ? 0 : ownerId, type, subtype, p1, p2, p3,
                           endOcc, DateTimeToStoredText(start), DateTimeToStoredText(end)});
    SqliteStatement st = db().prepare(ownerIsNote ? "UPDATE NOTES SET Repeat_ID = ? WHERE ID = ?"
                                                  : "UPDATE ALARMS SET Repeat_ID = ? WHERE ID = ?");
    st.bind(1, id).bind(2, ownerId);
    EXPECT_TRUE(st.exec());
    return id;
}

void StoreTestDb::linkAlarm(int noteId, int alarmId)
{
    SqliteStatement st = db().prepare("UPDATE NOTES SET Alarm_ID = ? WHERE ID = ?");
    st.bind(1, alarmId).bind(2, noteId);
    EXPECT_TRUE(st.exec());
}

int StoreTestDb::addTask(const QString &subject, int layerId, int no, bool done)
{
    // Every task gets the same start date, 1 January 2010.
    return insert(db(),
                  "INSERT INTO TASKS (Subject, Layer_ID, No, Done, StartDateTime, GUID) VALUES (?, ?, ?, ?, ?, ?)",
                  {subject, layerId, no, BoolToStoredText(done), DateTimeToStoredText(EncodeDate(2010, 1, 1)),
                   NewGuidText()});
}
