#pragma once

#include "core/db/result.h"
#include "core/db/sqlitedb.h"
#include "core/db/zodiacschema.h"

#include <span>

// The steps that bring a user database of an older layout to the current
// one. ZodiacDB::CheckSchema runs the steps the file has not had, in
// order, all in one transaction together with the new version stamp
// (PRAGMA user_version): a step that fails rolls everything back and the
// file stays as it was.
//
// A step must be safe to run on a file that already has what it adds: a
// file of the current layout that has lost a table is completed by running
// every step again from the start. The building blocks below are.
struct MigrationStep
{
    int version;      // the layout the step leads to (the one before + 1)
    const char *what; // named in the message when it fails
    TResult (*run)(SqliteDatabase &db);
};

namespace SchemaMigration {
// Every step, ascending; the last one leads to ZodiacSchema::CurrentVersion.
std::span<const MigrationStep> Steps();

// The file's layout version, read from its header.
TResult ReadVersion(SqliteDatabase &db, int &version);
// Runs every step whose version is above `from`, then stamps the last
// step's version. The caller holds the transaction. A failure names the
// step and the reason.
TResult Run(SqliteDatabase &db, int from, std::span<const MigrationStep> steps);

// The tables and columns that the schema table marks as added by `version`
// (`since`): a missing table is created by its statement with its index, a
// missing column is added with its declared type (NULL in every existing
// row, which reads as unset).
TResult AddLayout(SqliteDatabase &db, int version);
// The table when the file has none of that name in any letter case, with
// its index (a failing index costs only speed and is ignored).
TResult CreateTableIfMissing(SqliteDatabase &db, const TableDef &table);
// The column when the table has none of that name in any letter case.
TResult AddColumnIfMissing(SqliteDatabase &db, const TableDef &table, const ColumnDef &column);
// Whether the file has a table of that name in any letter case.
TResult HasTable(SqliteDatabase &db, const char *table, bool &present);
}
