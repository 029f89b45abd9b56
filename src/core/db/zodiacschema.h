#pragma once

#include <QAnyStringView>
#include <QString>
#include <span>

// The tables of the user database, as the schema check creates them.
// The file's layout carries a version (SQLite's user_version): 0 for files
// written before the version was kept, ZodiacSchema::CurrentVersion for
// what this program writes. Every table and column records the layout that
// brought it in (`since`); the migration steps (core/store/schemamigration)
// add them to an older file. A later layout adds tables and columns and
// never changes what an existing column means.
//
// Table and column names can never be bound in SQL, so every name that is
// placed into an SQL text is first looked up here and the canonical spelling
// from this table is used.

namespace ZodiacTable {
inline constexpr char Layers[] = "LAYERS";
inline constexpr char Notes[] = "NOTES";
inline constexpr char Alarms[] = "ALARMS";
inline constexpr char Tasks[] = "TASKS";
inline constexpr char Repeat[] = "REPEAT";
inline constexpr char Snooze[] = "SNOOZE";
// Layout 2: the occurrences taken out of a series, each removed or replaced
// by a note of its own.
inline constexpr char RepeatExceptions[] = "REPEAT_EXCEPTIONS";
inline constexpr char SyncLinks[] = "SYNC_LINKS";
inline constexpr char SyncItems[] = "SYNC_ITEMS";
inline constexpr char SyncJournal[] = "SYNC_JOURNAL";
}

// VARCHAR limits of the columns, shared by the tables below and by whatever
// cuts or limits a text before it is stored.
namespace ZodiacColumn {
inline constexpr int SubjectLength = 256;   // NOTES, ALARMS, TASKS Subject
inline constexpr int TextLength = 512;      // NOTES, ALARMS Text
inline constexpr int FileNameLength = 256;  // ALARMS WAVFile
inline constexpr int LayerNameLength = 50;  // LAYERS Name
inline constexpr int GuidLength = 38;       // every GUID column
inline constexpr int SyncUrlLength = 2048;  // SYNC_LINKS URL, SyncToken; SYNC_ITEMS UID, Href
inline constexpr int SyncUserLength = 256;  // SYNC_LINKS UserName; SYNC_ITEMS ETag
}

// How a column's value is kept in the file.
enum class ColumnKind {
    Id,       // INTEGER PRIMARY KEY AUTOINCREMENT
    Integer,  // INTEGER; NULL reads as 0
    Text,     // VARCHAR(n), UTF-8, at most n characters and n bytes
    DateTime, // DATETIME: "yyyy-mm-dd hh:nn:ss.zzz"
    Boolean,  // BOOLEAN: "True"/"False"; true for "True" in any case or a non-zero number
    Bool,     // BOOL: "True"/"False"; true when the first character is T, t, Y or y
};

struct ColumnDef
{
    const char *name;
    ColumnKind kind;
    int length = 0; // VARCHAR(n) limit
    int since = 1;  // the layout version that added the column
};

struct TableDef
{
    const char *name;
    std::span<const ColumnDef> columns; // ID first
    // The statement of the layout that brought the table in, never edited
    // afterwards: a later column comes with a migration step
    // (ALTER TABLE ... ADD COLUMN), on a new file as on an old one.
    const char *createSql;
    const char *indexSql; // nullptr: no index
    int since = 1;        // the layout version that added the table

    // Position of a column (any letter case), -1 when the table has none.
    int columnIndex(QAnyStringView column) const;
    const ColumnDef *column(QAnyStringView column) const;
};

namespace ZodiacSchema {
// The layout this program writes. A file of a higher version was written
// by a newer program: it is read but never written.
inline constexpr int CurrentVersion = 3;

// The column's declared type as a CREATE or ALTER TABLE statement gives it:
// INTEGER, VARCHAR(n), DATETIME, BOOLEAN or BOOL.
QString DeclaredType(const ColumnDef &column);
// The tables in the order the schema check takes them: LAYERS, NOTES,
// ALARMS, TASKS, REPEAT, SNOOZE (layout 1), REPEAT_EXCEPTIONS (layout 2), SYNC_LINKS,
// SYNC_ITEMS, SYNC_JOURNAL (layout 3).
std::span<const TableDef> Tables();
// The table of that name in any letter case, nullptr when it is not ours.
const TableDef *FindTable(QAnyStringView name);
}
