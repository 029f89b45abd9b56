/*
 * Exercises the SQLite wrapper on a database file created in a temporary directory: bound values,
 * error reports from prepare, step, exec and open, the open modes, and nested transactions. Both
 * fixtures create t.db with a table T. The second also installs a failure reporter that appends
 * each message to a list, so tests can count the reports. Statements come from prepare on an open
 * database, are bound, then stepped or executed. A failed statement stays failed until it is
 * reset.
 */
#include "core/db/sqlitedb.h"
#include "support/tempenv.h"

#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

class SqliteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // V has no declared type, so SQLite stores each value in the storage class it was bound
        // with.
        ASSERT_TRUE(db.open(env.filePath("t.db"), SqliteDatabase::Mode::ReadWriteCreate)) << qPrintable(db.lastError());
        ASSERT_TRUE(db.exec("CREATE TABLE T ( ID INTEGER PRIMARY KEY, V )"));
    }

    int count()
    {
        SqliteStatement q = db.prepare("SELECT COUNT(*) FROM T");
        // -1 stands for the count query giving no row at all.
        return q.step() == SqliteStatement::Step::Row ? q.columnInt(0) : -1;
    }

    TempEnv env;
    SqliteDatabase db;
};

TEST_F(SqliteTest, BoundValuesAreStoredAsTheyAre)
{
    struct Case
    {
        const char *what;
        QVariant value;
        const char *storedType;
        QVariant readBack;
    };
    const Case cases[] = {
        {"quotes and SQL", QString("x'); DROP TABLE T; --"), "text", QString("x'); DROP TABLE T; --")},
        {"beyond Latin-1", QString::fromUtf8("Zürich ♈ 星"), "text", QString::fromUtf8("Zürich ♈ 星")},
        {"empty text", QString(""), "text", QString("")},
        {"integer", 42, "integer", qlonglong(42)},
        {"beyond 32 bits", qlonglong(1) << 40, "integer", qlonglong(1) << 40},
        {"boolean", true, "integer", qlonglong(1)},
        {"date value", 39508.60417, "real", 39508.60417},
        {"no value", QVariant(), "null", QVariant()},
    };
    // Each value goes in through a bound parameter and is read back by its id; typeof shows the
    // storage class. A bool becomes integer 1, a 2^40 integer stays whole, an invalid QVariant
    // becomes NULL, and integers read back as qlonglong.
    for (const Case &c : cases) {
        SqliteStatement insert = db.prepare("INSERT INTO T ( V ) VALUES ( ? ) RETURNING ID");
        const std::int64_t id = insert.bind(1, c.value).execReturningId();
        ASSERT_NE(id, 0) << c.what << ": " << qPrintable(insert.lastError());
        SqliteStatement q = db.prepare("SELECT typeof(V), V FROM T WHERE ID = ?");
        q.bind(1, id);
        ASSERT_EQ(q.step(), SqliteStatement::Step::Row) << c.what;
        EXPECT_EQ(q.columnText(0), c.storedType) << c.what;
        EXPECT_EQ(q.columnValue(1), c.readBack) << c.what;
    }
    // Had the quoted text run as SQL, T would be gone and the count would not match.
    EXPECT_EQ(count(), int(std::size(cases))) << "the table outlived the text that looked like SQL";
}

// A mistyped query or a refused write is a failure with the reason, never an
// empty result.
TEST_F(SqliteTest, FailuresAreReportedWithTheReason)
{
    // An unknown table is caught at prepare. The statement is invalid, the reason lands in the
    // database's lastError, and stepping or executing the statement fails instead of giving no
    // rows.
    SqliteStatement typo = db.prepare("SELECT V FROM NO_SUCH_TABLE");
    EXPECT_FALSE(typo.isValid());
    EXPECT_TRUE(db.lastError().contains("no such table")) << qPrintable(db.lastError());
    EXPECT_EQ(typo.step(), SqliteStatement::Step::Error);
    EXPECT_FALSE(typo.exec());

    EXPECT_FALSE(db.exec("CREAT TABLE U ( X )"));
    EXPECT_TRUE(db.lastError().contains("syntax error")) << qPrintable(db.lastError());

    // The duplicate key fails only when stepped, so here the reason sits on the statement.
    ASSERT_TRUE(db.exec("INSERT INTO T ( ID, V ) VALUES ( 1, 'a' )"));
    SqliteStatement twice = db.prepare("INSERT INTO T ( ID, V ) VALUES ( 1, 'b' )");
    ASSERT_TRUE(twice.isValid());
    EXPECT_EQ(twice.step(), SqliteStatement::Step::Error);
    EXPECT_TRUE(twice.lastError().contains("UNIQUE")) << qPrintable(twice.lastError());

    // A database that was never opened refuses both exec and prepare and still gives a reason.
    SqliteDatabase closed;
    EXPECT_FALSE(closed.exec("SELECT 1"));
    EXPECT_FALSE(closed.prepare("SELECT 1").isValid());
    EXPECT_FALSE(closed.lastError().isEmpty());
}

TEST_F(SqliteTest, OpenModesNeverCreateOrWriteUnasked)
{
    SqliteDatabase other;
    const QString missing = env.filePath("missing.db");
    // Neither non-creating mode may make the missing file appear on disk.
    EXPECT_FALSE(other.open(missing, SqliteDatabase::Mode::ReadWrite));
    EXPECT_FALSE(other.open(missing, SqliteDatabase::Mode::ReadOnly));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(other.lastError().isEmpty());

    // A second, read-only connection to the fixture's file. Its insert fails on step, and the
    // fixture's own count shows nothing was written.
    ASSERT_TRUE(other.open(env.filePath("t.db"), SqliteDatabase::Mode::ReadOnly));
    SqliteStatement write = other.prepare("INSERT INTO T ( V ) VALUES ( 1 )");
    EXPECT_EQ(write.step(), SqliteStatement::Step::Error);
    EXPECT_TRUE(write.lastError().contains("readonly")) << qPrintable(write.lastError());
    EXPECT_EQ(count(), 0);
}

// A writer joins a transaction that is already open: only the one that
// began it commits, and one that goes away uncommitted takes everything back.
TEST_F(SqliteTest, TransactionsJoinAndRollBackWhenNotCommitted)
{
    {
        // The inner transaction finds the outer one open and joins it, so its commit returns true
        // without ending the outer one. Leaving the outer scope uncommitted rolls back the joined
        // insert too.
        SqliteTransaction outer(db);
        ASSERT_TRUE(outer.began());
        {
            SqliteTransaction inner(db);
            EXPECT_FALSE(inner.began());
            ASSERT_TRUE(db.exec("INSERT INTO T ( V ) VALUES ( 'joined' )"));
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_TRUE(db.inTransaction()) << "the joined writer's commit left the outer one open";
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(), 0) << "the uncommitted outer transaction was rolled back";

    {
        // A transaction that begins itself and commits keeps its row.
        SqliteTransaction t(db, SqliteTransaction::Kind::Immediate);
        ASSERT_TRUE(t.began());
        ASSERT_TRUE(db.exec("INSERT INTO T ( V ) VALUES ( 'kept' )"));
        EXPECT_TRUE(t.commit());
    }
    EXPECT_EQ(count(), 1);
}

class SqliteDatabaseTest : public ::testing::Test
{
protected:
    SqliteDatabaseTest()
    {
        // This runs in the constructor rather than SetUp, so only EXPECT checks are used. The
        // reporter lambda captures this and appends to reported.
        const TResult opened = db.open(env.filePath("t.db"), SqliteDatabase::Mode::ReadWriteCreate);
        EXPECT_TRUE(opened) << qPrintable(opened.error());
        db.setFailureReporter([this](const QString &message) { reported << message; });
        EXPECT_TRUE(db.exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL)"));
    }

    TempEnv env;
    SqliteDatabase db;
    QStringList reported;
};



// A query that cannot run never passes for one without rows.
TEST_F(SqliteDatabaseTest, StatementsThatCannotBePreparedAreReported)
{
    struct Case { const char *sql; const char *error; };
    const Case cases[] = {
        {"SELEC ID FROM T", "syntax error"},
        {"SELECT ID FROM NOTES", "no such table: NOTES"},
        {"SELECT Subject FROM T", "no such column: Subject"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // Reports are cleared for each case. Exactly one must arrive, naming both the reason and
        // the SQL text, and the statement's lastError carries the reason too.
        reported.clear();
        SqliteStatement q = db.prepare(c.sql);
        EXPECT_FALSE(q.isValid());
        EXPECT_TRUE(q.failed());
        EXPECT_EQ(q.step(), SqliteStatement::Step::Error);
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported[0].contains(c.error)) << qPrintable(reported[0]);
        EXPECT_TRUE(reported[0].contains(c.sql)) << qPrintable(reported[0]);
        EXPECT_TRUE(q.lastError().contains(c.error)) << qPrintable(q.lastError());
    }
}

TEST_F(SqliteDatabaseTest, AFailingStepIsReportedUntilTheStatementIsReset)
{
    SqliteStatement insert = db.prepare("INSERT INTO T (Name) VALUES (?)");
    ASSERT_TRUE(insert.isValid());
    // A NULL in the NOT NULL Name column fails at exec and is reported once.
    insert.bindNull(1);
    EXPECT_FALSE(insert.exec());
    EXPECT_TRUE(insert.failed());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("NOT NULL")) << qPrintable(reported[0]);

    // reset clears the failed state; a valid bind then executes and adds no report.
    insert.reset();
    EXPECT_FALSE(insert.failed());
    insert.bind(1, QStringLiteral("Anna"));
    EXPECT_TRUE(insert.exec());
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(SqliteDatabaseTest, ExecAndOpenSayWhyTheyFailed)
{
    // exec returns a TResult that converts to false and carries the reason.
    const TResult bad = db.exec("CREATE TABLE T (ID INTEGER)");
    EXPECT_FALSE(bad);
    EXPECT_TRUE(bad.error().contains("already exists")) << qPrintable(bad.error());

    SqliteDatabase missing;
    const TResult opened = missing.open(env.filePath("none.db"), SqliteDatabase::Mode::ReadWrite);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(opened.error().isEmpty());
    EXPECT_FALSE(missing.isOpen());
}

} // namespace
