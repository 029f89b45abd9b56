/*
 * Declares each table of the user database, gathered in AllTables: its columns with their kinds
 * and text lengths, its CREATE TABLE text and an optional CREATE INDEX text, together with the
 * lookups over them. Every column list starts with ID and follows the column order of its CREATE
 * statement. Table and column lookups ignore letter case. A fourth value, 2 for REPEAT_EXCEPTIONS
 * and 3 for the sync tables and their columns, sets those tables apart; the first six tables leave
 * it at its default.
 */
#include "core/db/zodiacschema.h"

namespace {
using K = ColumnKind;
using namespace ZodiacColumn;

// ID comes first in every list, because StoredRow treats position 0 as the row id: its setters
// ignore that position and it is read from m_id.
constexpr ColumnDef LayersColumns[] = {
    {"ID", K::Id}, {"Name", K::Text, LayerNameLength}, {"Visible", K::Bool}, {"SpecialLayer", K::Integer},
    {"GUID", K::Text, GuidLength},
};
// Text columns carry their VARCHAR length, which is the length StoredRow::setText cuts to.
constexpr ColumnDef NotesColumns[] = {
    {"ID", K::Id},
    {"Subject", K::Text, SubjectLength},
    {"Text", K::Text, TextLength},
    {"Layer_ID", K::Integer},
    {"Alarm_ID", K::Integer},
    {"Repeat_ID", K::Integer},
    {"AllDay", K::Boolean},
    {"StartDateTime", K::DateTime},
    {"EndDateTime", K::DateTime},
    {"GUID", K::Text, GuidLength},
};
// With thirteen columns, this is the longest list here, which bounds the linear search in
// columnIndex.
constexpr ColumnDef AlarmsColumns[] = {
    {"ID", K::Id},
    {"Subject", K::Text, SubjectLength},
    {"Text", K::Text, TextLength},
    {"Layer_ID", K::Integer},
    {"Note_ID", K::Integer},
    {"Repeat_ID", K::Integer},
    {"SnoozeValue", K::Integer},
    {"SnoozeType", K::Integer},
    {"WAVFile", K::Text, FileNameLength},
    {"PlayWAV", K::Boolean},
    {"StartDateTime", K::DateTime},
    {"LastActivated", K::DateTime},
    {"GUID", K::Text, GuidLength},
};
// Done is a Boolean column and is read by the BOOLEAN rule, while LAYERS.Visible is a BOOL column.
constexpr ColumnDef TasksColumns[] = {
    {"ID", K::Id},         {"Subject", K::Text, SubjectLength}, {"Layer_ID", K::Integer},
    {"No", K::Integer},    {"Done", K::Boolean},      {"StartDateTime", K::DateTime},
    {"GUID", K::Text, GuidLength},
};
// REPEAT has no Text column and no GUID, so setText never cuts anything in it.
constexpr ColumnDef RepeatColumns[] = {
    {"ID", K::Id},
    {"Note_ID", K::Integer},
    {"Alarm_ID", K::Integer},
    {"RecType", K::Integer},
    {"RecSubtype", K::Integer},
    {"RecParam_1", K::Integer},
    {"RecParam_2", K::Integer},
    {"RecParam_3", K::Integer},
    {"RecParam_4", K::Integer},
    {"EndOccurences", K::Integer},
    {"StartDateTime", K::DateTime},
    {"EndDateTime", K::DateTime},
};
// SNOOZE is the one table whose TableDef carries no index statement; that entry is null.
constexpr ColumnDef SnoozeColumns[] = {
    {"ID", K::Id},
    {"Alarm_ID", K::Integer},
    {"OriginalDateTime", K::DateTime},
    {"AlarmDateTime", K::DateTime},
};
// One row per occurrence taken out of a series: the rule, the day the
// occurrence started on (a whole date value), and the note that stands in
// its place, 0 when it is removed.
constexpr ColumnDef RepeatExceptionsColumns[] = {
    {"ID", K::Id, 0, 2},
    {"Repeat_ID", K::Integer, 0, 2},
    {"OriginalDay", K::DateTime, 0, 2},
    {"Note_ID", K::Integer, 0, 2},
};
// Two-way sync (layout 3): links of layers to collections, the server's
// side of each synced entry as last seen, the local changes still to go up.
constexpr ColumnDef SyncLinksColumns[] = {
    {"ID", K::Id, 0, 3},
    {"Layer_ID", K::Integer, 0, 3},
    {"URL", K::Text, SyncUrlLength, 3},
    {"UserName", K::Text, SyncUserLength, 3},
    {"SyncToken", K::Text, SyncUrlLength, 3},
    {"State", K::Integer, 0, 3},
    {"LastRun", K::DateTime, 0, 3},
    {"LastResult", K::Text, TextLength, 3},
    {"RetryAt", K::DateTime, 0, 3},
    {"Failures", K::Integer, 0, 3},
};
constexpr ColumnDef SyncItemsColumns[] = {
    {"ID", K::Id, 0, 3},
    {"Link_ID", K::Integer, 0, 3},
    {"Kind", K::Integer, 0, 3},
    {"Entry_ID", K::Integer, 0, 3},
    {"GUID", K::Text, GuidLength, 3},
    {"UID", K::Text, SyncUrlLength, 3},
    {"Href", K::Text, SyncUrlLength, 3},
    {"ETag", K::Text, SyncUserLength, 3},
};
constexpr ColumnDef SyncJournalColumns[] = {
    {"ID", K::Id, 0, 3},
    {"Layer_ID", K::Integer, 0, 3},
    {"Change", K::Integer, 0, 3},
    {"Kind", K::Integer, 0, 3},
    {"Entry_ID", K::Integer, 0, 3},
    {"GUID", K::Text, GuidLength, 3},
};

// The statements as the file has always held them: a tab after each comma.
const TableDef AllTables[] = {
    {ZodiacTable::Layers, LayersColumns,
     "CREATE TABLE LAYERS ( ID INTEGER PRIMARY KEY AUTOINCREMENT,\tName VARCHAR(50),\t"
     "Visible BOOL,\tSpecialLayer INTEGER,\tGUID VARCHAR(38) )",
     "CREATE INDEX Lid_index ON LAYERS ( ID )"},
    {ZodiacTable::Notes, NotesColumns,
     "CREATE TABLE NOTES ( ID INTEGER PRIMARY KEY AUTOINCREMENT,\tSubject VARCHAR(256),\t"
     "Text VARCHAR(512),\tLayer_ID INTEGER,\tAlarm_ID INTEGER,\tRepeat_ID INTEGER,\t"
     "AllDay BOOLEAN,\tStartDateTime DATETIME,\tEndDateTime DATETIME,\tGUID VARCHAR(38) )",
     "CREATE INDEX Nid_index ON NOTES ( ID )"},
    {ZodiacTable::Alarms, AlarmsColumns,
     "CREATE TABLE ALARMS ( ID INTEGER PRIMARY KEY AUTOINCREMENT,\tSubject VARCHAR(256),\t"
     "Text VARCHAR(512),\tLayer_ID INTEGER,\tNote_ID INTEGER,\tRepeat_ID INTEGER,\t"
     "SnoozeValue INTEGER,\tSnoozeType INTEGER,\tWAVFile VARCHAR(256),\tPlayWAV BOOLEAN,\t"
     "StartDateTime DATETIME,\tLastActivated DATETIME,\tGUID VARCHAR(38) )",
     "CREATE INDEX Aid_index ON ALARMS ( ID )"},
    {ZodiacTable::Tasks, TasksColumns,
     "CREATE TABLE TASKS ( ID INTEGER PRIMARY KEY AUTOINCREMENT,\tSubject VARCHAR(256),\t"
     "Layer_ID INTEGER,\tNo INTEGER,\tDone BOOLEAN,\tStartDateTime DATETIME,\tGUID VARCHAR(38) )",
     "CREATE INDEX Tid_index ON TASKS ( ID )"},
    {ZodiacTable::Repeat, RepeatColumns,
     "CREATE TABLE REPEAT ( ID INTEGER PRIMARY KEY AUTOINCREMENT,\tNote_ID INTEGER,\t"
     "Alarm_ID INTEGER,\tRecType INTEGER,\tRecSubtype INTEGER,\tRecParam_1 INTEGER,\t"
     "RecParam_2 INTEGER,\tRecParam_3 INTEGER,\tRecParam_4 INTEGER,\tEndOccurences INTEGER,\t"
     "StartDateTime DATETIME,\tEndDateTime DATETIME )",
     "CREATE INDEX Rid_index ON REPEAT ( ID )"},
    {ZodiacTable::Snooze, SnoozeColumns,
     "CREATE TABLE SNOOZE ( ID INTEGER PRIMARY KEY AUTOINCREMENT,\tAlarm_ID INTEGER,\t"
     "OriginalDateTime DATETIME,\tAlarmDateTime DATETIME )",
     nullptr},
    {ZodiacTable::RepeatExceptions, RepeatExceptionsColumns,
     "CREATE TABLE REPEAT_EXCEPTIONS ( ID INTEGER PRIMARY KEY AUTOINCREMENT,\tRepeat_ID INTEGER,\t"
     "OriginalDay DATETIME,\tNote_ID INTEGER )",
     "CREATE INDEX REid_index ON REPEAT_EXCEPTIONS ( Repeat_ID )", 2},
    {ZodiacTable::SyncLinks, SyncLinksColumns,
     "CREATE TABLE SYNC_LINKS ( ID INTEGER PRIMARY KEY AUTOINCREMENT,\tLayer_ID INTEGER,\tURL VARCHAR(2048),\t"
     "UserName VARCHAR(256),\tSyncToken VARCHAR(2048),\tState INTEGER,\tLastRun DATETIME,\t"
     "LastResult VARCHAR(512),\tRetryAt DATETIME,\tFailures INTEGER )",
     "CREATE UNIQUE INDEX SyncLinks_layer ON SYNC_LINKS ( Layer_ID )", 3},
    {ZodiacTable::SyncItems, SyncItemsColumns,
     "CREATE TABLE SYNC_ITEMS ( ID INTEGER PRIMARY KEY AUTOINCREMENT,\tLink_ID INTEGER,\tKind INTEGER,\t"
     "Entry_ID INTEGER,\tGUID VARCHAR(38),\tUID VARCHAR(2048),\tHref VARCHAR(2048),\tETag VARCHAR(256) )",
     "CREATE INDEX SyncItems_link ON SYNC_ITEMS ( Link_ID, Kind, Entry_ID )", 3},
    {ZodiacTable::SyncJournal, SyncJournalColumns,
     "CREATE TABLE SYNC_JOURNAL ( ID INTEGER PRIMARY KEY AUTOINCREMENT,\tLayer_ID INTEGER,\tChange INTEGER,\t"
     "Kind INTEGER,\tEntry_ID INTEGER,\tGUID VARCHAR(38) )",
     "CREATE INDEX SyncJournal_layer ON SYNC_JOURNAL ( Layer_ID )", 3},
};

// QLatin1String is enough because the column names here are plain ASCII; for example "layer_id"
// matches "Layer_ID".
bool sameName(QAnyStringView a, const char *b)
{
    return QAnyStringView::compare(a, QLatin1String(b), Qt::CaseInsensitive) == 0;
}
}

// A linear scan that returns the first position whose name matches in any case, or -1 when none
// does.
int TableDef::columnIndex(QAnyStringView name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (sameName(name, columns[i].name))
            return static_cast<int>(i);
    return -1;
}

const ColumnDef *TableDef::column(QAnyStringView name) const
{
    const int i = columnIndex(name);
    // The pointer points into a constant static array, so it stays valid for the whole program.
    return i < 0 ? nullptr : &columns[static_cast<size_t>(i)];
}

std::span<const TableDef> ZodiacSchema::Tables()
{
    // All ten tables come in declaration order; front() is LAYERS, the fallback
    // StoredRow::ForTable uses.
    return AllTables;
}

const TableDef *ZodiacSchema::FindTable(QAnyStringView name)
{
    // Returns the first table whose name matches in any case, or null.
    for (const TableDef &t : AllTables)
        if (sameName(name, t.name))
            return &t;
    return nullptr;
}

QString ZodiacSchema::DeclaredType(const ColumnDef &column)
{
    // Gives the same type words the CREATE statements use; for a Text column of length 38 the
    // result is VARCHAR(38).
    switch (column.kind) {
    case ColumnKind::Id: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnKind::Integer: return QStringLiteral("INTEGER");
    case ColumnKind::Text: return QStringLiteral("VARCHAR(%1)").arg(column.length);
    case ColumnKind::DateTime: return QStringLiteral("DATETIME");
    case ColumnKind::Boolean: return QStringLiteral("BOOLEAN");
    case ColumnKind::Bool: return QStringLiteral("BOOL");
    }
    // Reached only by a value outside the enumerators of ColumnKind.
    return QStringLiteral("INTEGER");
}
