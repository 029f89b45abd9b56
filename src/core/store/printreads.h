#pragma once

#include "core/db/sqlitedb.h"

#include <QString>
#include <vector>

// One task of a printed task list.
struct TPrintTaskRow
{
    QString subject;
    bool done = false;
};

// The TASKS rows of those layers, grouped by layer id and in their stored
// order (No) within a layer. Empty when no layer is given or the read
// fails: a list cut short is never printed as if it were whole.
std::vector<TPrintTaskRow> ReadPrintTasks(SqliteDatabase &db, const std::vector<int> &layerIds);

// The stored texts of notes, read one after another (the bodies of a printed
// notes list) with one statement.
class TNoteBodies
{
public:
    explicit TNoteBodies(SqliteDatabase &db) : m_db(db) {}
    // The note's Text, "" when it is gone or the read fails.
    QString Text(int noteId);

private:
    SqliteDatabase &m_db;
    SqliteStatement m_q;
};
