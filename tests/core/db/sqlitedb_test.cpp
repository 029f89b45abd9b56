#include "core/db/sqlitedb.h"
#include "support/tempenv.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

class SqliteDatabaseTest : public ::testing::Test
{
protected:
    SqliteDatabaseTest()
    {
        const TResult opened = db.open(env.filePath("t.db"), SqliteDatabase::Mode::ReadWriteCreate);
        EXPECT_TRUE(opened) << qPrintable(opened.error());
        db.setFailureReporter([this](const QString &message) { reported << message; });
        EXPECT_TRUE(db.exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL)"));
    }

    TempEnv env;
    SqliteDatabase db;
    QStringList reported;
};

} // namespace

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
    insert.bindNull(1);
    EXPECT_FALSE(insert.exec());
    EXPECT_TRUE(insert.failed());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("NOT NULL")) << qPrintable(reported[0]);

    insert.reset();
    EXPECT_FALSE(insert.failed());
    insert.bind(1, QStringLiteral("Anna"));
    EXPECT_TRUE(insert.exec());
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(SqliteDatabaseTest, ExecAndOpenSayWhyTheyFailed)
{
    const TResult bad = db.exec("CREATE TABLE T (ID INTEGER)");
    EXPECT_FALSE(bad);
    EXPECT_TRUE(bad.error().contains("already exists")) << qPrintable(bad.error());

    SqliteDatabase missing;
    const TResult opened = missing.open(env.filePath("none.db"), SqliteDatabase::Mode::ReadWrite);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(opened.error().isEmpty());
    EXPECT_FALSE(missing.isOpen());
}
