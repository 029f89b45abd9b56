#include "core/store/schemamigration.h"

namespace {
// Layout 1: the six tables as every earlier file was meant to have them.
// Earlier files carry no version (0); some lack tables, or columns of a
// table, and get them here.
TResult firstLayout(SqliteDatabase &db)
{
    return SchemaMigration::AddLayout(db, 1);
}

// Layout 2: the occurrences taken out of a series (REPEAT_EXCEPTIONS). The
// tables before it keep their meaning, so a series reads as a plain one to
// whoever does not know the table.
TResult seriesExceptions(SqliteDatabase &db)
{
    return SchemaMigration::AddLayout(db, 2);
}

// Layout 3: the tables of two-way sync.
TResult syncTables(SqliteDatabase &db)
{
    return SchemaMigration::AddLayout(db, 3);
}

// Appending a step: see "Changing the file's layout" in docs/architecture.md.
constexpr MigrationStep AllSteps[] = {
    {1, "the first layout", &firstLayout},
    {2, "the exceptions of series", &seriesExceptions},
    {3, "the tables of two-way sync", &syncTables},
};

static_assert(std::size(AllSteps) > 0 && AllSteps[std::size(AllSteps) - 1].version == ZodiacSchema::CurrentVersion,
              "the last step leads to the current layout");

constexpr bool stepsAscendByOne()
{
    for (size_t i = 0; i < std::size(AllSteps); ++i)
        if (AllSteps[i].version != static_cast<int>(i) + 1)
            return false;
    return true;
}
static_assert(stepsAscendByOne(), "one step per layout, in order");

QString nameOf(const char *name)
{
    return QString::fromLatin1(name);
}
}

std::span<const MigrationStep> SchemaMigration::Steps()
{
    return AllSteps;
}

TResult SchemaMigration::ReadVersion(SqliteDatabase &db, int &version)
{
    version = 0;
    SqliteStatement st = db.prepare(QStringLiteral("PRAGMA user_version"));
    if (!st.isValid())
        return TResult::Failure(db.lastError());
    if (st.step() != SqliteStatement::Step::Row)
        return TResult::Failure(st.lastError());
    version = st.columnInt(0);
    return {};
}

TResult SchemaMigration::Run(SqliteDatabase &db, int from, std::span<const MigrationStep> steps)
{
    if (steps.empty())
        return {};
    for (const MigrationStep &step : steps) {
        if (step.version <= from)
            continue;
        if (const TResult done = step.run(db); !done)
            return TResult::Failure(
                QStringLiteral("step %1 (%2) failed: %3").arg(step.version).arg(nameOf(step.what), done.error()));
    }
    // A number of our own, never input; a pragma takes no bound values.
    if (const TResult stamped = db.exec(QStringLiteral("PRAGMA user_version = %1").arg(steps.back().version)); !stamped)
        return TResult::Failure(QStringLiteral("the version cannot be stamped: %1").arg(stamped.error()));
    return {};
}

TResult SchemaMigration::HasTable(SqliteDatabase &db, const char *table, bool &present)
{
    present = false;
    SqliteStatement st = db.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                                   "AND name = ? COLLATE NOCASE LIMIT 1"));
    if (!st.isValid())
        return TResult::Failure(db.lastError());
    st.bind(1, nameOf(table));
    switch (st.step()) {
    case SqliteStatement::Step::Row: present = true; return {};
    case SqliteStatement::Step::Done: return {};
    case SqliteStatement::Step::Error: break;
    }
    return TResult::Failure(st.lastError());
}

TResult SchemaMigration::CreateTableIfMissing(SqliteDatabase &db, const TableDef &table)
{
    bool present = false;
    if (const TResult asked = HasTable(db, table.name, present); !asked)
        return asked;
    if (present)
        return {};
    if (const TResult created = db.exec(nameOf(table.createSql)); !created)
        return TResult::Failure(
            QStringLiteral("the table %1 cannot be created: %2").arg(nameOf(table.name), created.error()));
    if (table.indexSql)
        (void)db.exec(nameOf(table.indexSql));
    return {};
}

TResult SchemaMigration::AddColumnIfMissing(SqliteDatabase &db, const TableDef &table, const ColumnDef &column)
{
    SqliteStatement st =
        db.prepare(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE LIMIT 1"));
    if (!st.isValid())
        return TResult::Failure(db.lastError());
    st.bind(1, nameOf(table.name));
    st.bind(2, nameOf(column.name));
    switch (st.step()) {
    case SqliteStatement::Step::Row: return {};
    case SqliteStatement::Step::Done: break;
    case SqliteStatement::Step::Error: return TResult::Failure(st.lastError());
    }
    st = {};
    // Table, column and type all come from the schema table.
    const QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                            .arg(nameOf(table.name), nameOf(column.name), ZodiacSchema::DeclaredType(column));
    if (const TResult added = db.exec(sql); !added)
        return TResult::Failure(QStringLiteral("the column %1 cannot be added to the table %2: %3")
                                    .arg(nameOf(column.name), nameOf(table.name), added.error()));
    return {};
}

TResult SchemaMigration::AddLayout(SqliteDatabase &db, int version)
{
    for (const TableDef &table : ZodiacSchema::Tables()) {
        if (table.since > version)
            continue;
        if (table.since == version)
            if (const TResult created = CreateTableIfMissing(db, table); !created)
                return created;
        for (const ColumnDef &column : table.columns) {
            // A key column cannot be added to a table; one without it is
            // taken as it is.
            if (column.since != version || column.kind == ColumnKind::Id)
                continue;
            if (const TResult added = AddColumnIfMissing(db, table, column); !added)
                return added;
        }
    }
    return {};
}
