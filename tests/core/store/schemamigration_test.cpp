#include "core/store/repeatexceptions.h"
#include "core/store/schemamigration.h"
#include "core/store/zodiacdb.h"
#include "support/tempenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <gtest/gtest.h>
#include <optional>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QVariant scalar(SqliteDatabase &db, const QString &sql)
{
    SqliteStatement st = db.prepare(sql);
    if (!st.isValid() || st.step() != SqliteStatement::Step::Row)
        return {};
    return st.columnValue(0);
}

// Every stored value of the six tables, column by column in the order the
// file has them: what a migration must keep.
QString dump(SqliteDatabase &db, const QStringList &onlyColumns = {})
{
    QString out;
    for (const TableDef &t : ZodiacSchema::Tables()) {
        SqliteStatement st =
            db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QString::fromLatin1(t.name)));
        out += QString::fromLatin1(t.name) + QLatin1Char('\n');
        while (st.step() == SqliteStatement::Step::Row) {
            for (int c = 0; c < st.columnCount(); ++c) {
                if (!onlyColumns.isEmpty() && !onlyColumns.contains(st.columnName(c)))
                    continue;
                const QVariant v = st.columnValue(c);
                out += st.columnName(c) + QLatin1Char('=') + (v.isNull() ? QStringLiteral("NULL") : v.toString())
                       + QLatin1Char(' ');
            }
            out += QLatin1Char('\n');
        }
    }
    return out;
}

QString dumpFile(const QString &path)
{
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::Mode::ReadOnly))
        return QStringLiteral("cannot open");
    return dump(db);
}

int fileVersion(const QString &path)
{
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::Mode::ReadOnly))
        return -1;
    return scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
}

class SchemaMigrationTest : public ::testing::Test
{
protected:
    QString dataFile() const { return env.dataHome() + "/Quillmark/Selvane/data.zdb"; }
    QString missingTemplate() const { return env.filePath("no-template.zdb"); }

    void copyFixture(const QString &name)
    {
        QDir().mkpath(QFileInfo(dataFile()).absolutePath());
        QFile::remove(dataFile());
        ASSERT_TRUE(QFile::copy(testDataPath("store/" + name), dataFile()));
        QFile::setPermissions(dataFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    TempEnv env;
};

} // namespace

// Every earlier layout opens as the window opens it (page check deferred):
// every stored value stays, the version is stamped, the missing parts are
// added, and a second start writes nothing.
TEST_F(SchemaMigrationTest, EveryEarlierLayoutOpensWithItsContentAndIsStamped)
{
    struct Fixture
    {
        const char *file;
        int version;
        int notes;
        const char *lastNote;
    };
    const Fixture fixtures[] = {
        {"version0.zdb", 0, 18, "Mum's birthday"},
        {"version1.zdb", 1, 18, "Mum's birthday"},
    };
    // One fixture per layout before the current one.
    ASSERT_EQ(std::size(fixtures), size_t(ZodiacSchema::CurrentVersion));
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.file);
        copyFixture(f.file);
        ASSERT_EQ(fileVersion(dataFile()), f.version);
        const QString before = dumpFile(dataFile());
        {
            ZodiacDB db;
            const TResult opened = db.Open(dataFile(), missingTemplate(), ZodiacDB::StructureCheck::Deferred);
            ASSERT_TRUE(opened) << qPrintable(opened.error());
            const TResult checked = db.CheckSchema();
            ASSERT_TRUE(checked) << qPrintable(checked.error());
            EXPECT_EQ(scalar(db.connection(), "PRAGMA user_version").toInt(), ZodiacSchema::CurrentVersion);
            EXPECT_EQ(dump(db.connection()), before);
            const std::vector<StoredRow> notes = db.ReadRows("NOTES");
            ASSERT_EQ(notes.size(), size_t(f.notes));
            EXPECT_EQ(notes.back().text("Subject"), f.lastNote);
            EXPECT_EQ(scalar(db.connection(), "SELECT count(*) FROM REPEAT_EXCEPTIONS").toInt(), 0);
            EXPECT_EQ(scalar(db.connection(), "SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                              "AND tbl_name = 'REPEAT_EXCEPTIONS'")
                          .toInt(),
                      1);
            // The deferred page check still gives its verdict.
            QMutex mutex;
            std::optional<TResult> reported;
            db.StartStructureCheck([&](const TResult &verdict) {
                QMutexLocker lock(&mutex);
                reported = verdict;
            });
            EXPECT_TRUE(db.StructureVerdict());
            StoredRow task = StoredRow::ForTable("TASKS");
            task.setText("Subject", "after the update");
            EXPECT_NE(db.InsertRow(task), 0) << qPrintable(db.lastError());
            db.Close();
            QMutexLocker lock(&mutex);
            ASSERT_TRUE(reported.has_value());
            EXPECT_TRUE(bool(*reported));
        }
        // Up to date now: the next start only reads it.
        const QByteArray updated = readAll(dataFile());
        ZodiacDB again;
        ASSERT_TRUE(again.Open(dataFile(), missingTemplate(), ZodiacDB::StructureCheck::Deferred));
        ASSERT_TRUE(again.CheckSchema());
        again.Close();
        EXPECT_EQ(readAll(dataFile()), updated);
        EXPECT_EQ(fileVersion(dataFile()), ZodiacSchema::CurrentVersion);
    }
}

// agenda and export read an older file as it is: no stamp, no table, no
// byte; a later table it lacks reads as empty.
TEST_F(SchemaMigrationTest, ReadingAnOlderFileNeverWritesIt)
{
    for (const char *fixture : {"version0.zdb", "version1.zdb"}) {
        SCOPED_TRACE(fixture);
        copyFixture(fixture);
        const QByteArray before = readAll(dataFile());
        {
            ZodiacDB db;
            const TResult opened = db.OpenForReading(dataFile(), true);
            ASSERT_TRUE(opened) << qPrintable(opened.error());
            EXPECT_EQ(db.ReadRows("NOTES").size(), 18u);
            EXPECT_EQ(db.ReadRows("LAYERS").size(), 4u);
            TRepeatExceptions exceptions(db.connection());
            EXPECT_FALSE(exceptions.present());
            EXPECT_TRUE(exceptions.ExcludedDaysOfAll().empty());
            EXPECT_TRUE(exceptions.ExcludedDays(1).empty());
        }
        EXPECT_EQ(readAll(dataFile()), before);
        EXPECT_FALSE(QFileInfo::exists(dataFile() + "-wal"));
        EXPECT_FALSE(QFileInfo::exists(dataFile() + "-shm"));
    }
}

// A file of the program's early days: a table in lower case with only some
// of its columns, the other tables missing. It gets the tables and the
// columns (empty in its rows), keeps its rows, and can take a full note.
TEST_F(SchemaMigrationTest, IncompleteOldFileGetsMissingTablesAndColumns)
{
    {
        ZodiacDB db;
        ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
        ASSERT_TRUE(db.ExecuteStatement("CREATE TABLE notes (ID INTEGER PRIMARY KEY AUTOINCREMENT, Subject TEXT)"));
        ASSERT_TRUE(db.ExecuteStatement("INSERT INTO notes (Subject) VALUES ('kept since long ago')"));
    }
    ZodiacDB db;
    ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
    const TResult checked = db.CheckSchema();
    ASSERT_TRUE(checked) << qPrintable(checked.error());
    EXPECT_EQ(scalar(db.connection(), "PRAGMA user_version").toInt(), ZodiacSchema::CurrentVersion);
    EXPECT_EQ(scalar(db.connection(), "SELECT group_concat(name, ',') FROM pragma_table_info('notes')").toString(),
              "ID,Subject,Text,Layer_ID,Alarm_ID,Repeat_ID,AllDay,StartDateTime,EndDateTime,GUID");
    EXPECT_EQ(scalar(db.connection(), "SELECT type FROM pragma_table_info('notes') WHERE name = 'GUID'").toString(),
              "VARCHAR(38)");
    EXPECT_EQ(db.ReadRows("LAYERS").size(), 1u) << "the default layer";
    EXPECT_EQ(scalar(db.connection(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name "
                                      "IN ('LAYERS','ALARMS','TASKS','REPEAT','SNOOZE')")
                  .toInt(),
              5);

    const auto old = db.ReadRow("NOTES", 1);
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->text("Subject"), "kept since long ago");
    EXPECT_TRUE(old->isNull("GUID"));
    StoredRow note = StoredRow::ForTable("NOTES");
    note.setText("Subject", "new");
    note.setInteger("Layer_ID", 1);
    note.setDateTime("StartDateTime", EncodeDateTime(2027, 1, 2, 9, 0));
    note.setText("GUID", "{11111111-2222-3333-4444-555555555555}");
    EXPECT_NE(db.InsertRow(note), 0) << qPrintable(db.lastError());
}

// A file of the current layout that lost a table gets it back, the rest kept.
TEST_F(SchemaMigrationTest, LostTableOfCurrentLayoutIsMadeAgain)
{
    copyFixture("version0.zdb");
    {
        ZodiacDB db;
        ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
        ASSERT_TRUE(db.CheckSchema());
        ASSERT_TRUE(db.ExecuteStatement("DROP TABLE SNOOZE"));
    }
    const QString before = dumpFile(dataFile());
    ZodiacDB db;
    ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
    ASSERT_TRUE(db.CheckSchema());
    EXPECT_EQ(scalar(db.connection(), "SELECT count(*) FROM SNOOZE").toInt(), 0);
    EXPECT_EQ(dump(db.connection()).remove("SNOOZE\n"), QString(before).remove("SNOOZE\n"));
}

namespace {
TResult firstLayout(SqliteDatabase &db)
{
    return SchemaMigration::AddLayout(db, 1);
}

TResult exceptionsLayout(SqliteDatabase &db)
{
    return SchemaMigration::AddLayout(db, 2);
}

// What a later layout would do: a new table and a new column.
TResult secondLayout(SqliteDatabase &db)
{
    if (const TResult made = db.exec("CREATE TABLE IF NOT EXISTS EXTRA ( ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "Note_ID INTEGER )");
        !made)
        return made;
    SqliteStatement st = db.prepare("SELECT 1 FROM pragma_table_info('NOTES') WHERE name = 'Place'");
    if (st.step() == SqliteStatement::Step::Row)
        return {};
    st = {};
    return db.exec("ALTER TABLE NOTES ADD COLUMN Place VARCHAR(100)");
}

TResult failingLayout(SqliteDatabase &db)
{
    (void)db.exec("UPDATE NOTES SET Subject = 'overwritten'");
    return TResult::Failure("the disk is full");
}
}

// The steps run in order in one transaction with the stamp: steps added
// later apply on top, and a step that fails leaves every byte of meaning
// as it was, with a message that names the file and the step.
TEST_F(SchemaMigrationTest, StepsRunInOrderAndAFailedStepRollsEverythingBack)
{
    // The program's own layouts, then what a later one would add.
    const MigrationStep two[] = {{1, "the first layout", &firstLayout},
                                 {2, "the exceptions of series", &exceptionsLayout},
                                 {3, "places", &secondLayout}};
    const MigrationStep three[] = {{1, "the first layout", &firstLayout},
                                   {2, "the exceptions of series", &exceptionsLayout},
                                   {3, "places", &secondLayout},
                                   {4, "broken", &failingLayout}};

    copyFixture("version0.zdb");
    const QString before = dumpFile(dataFile());
    {
        ZodiacDB db;
        ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
        const TResult failure = db.CheckSchema(three, true);
        EXPECT_FALSE(failure);
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(failure.error(), "The data file " + QDir::toNativeSeparators(dataFile())
                                       + " cannot be opened: updating it from layout 0 to 4 failed: step 4 (broken) "
                                         "failed: the disk is full. The file is left as it was.");
    }
    EXPECT_EQ(fileVersion(dataFile()), 0);
    EXPECT_EQ(dumpFile(dataFile()), before);
    {
        SqliteDatabase raw;
        ASSERT_TRUE(raw.open(dataFile(), SqliteDatabase::Mode::ReadOnly));
        EXPECT_EQ(scalar(raw, "SELECT count(*) FROM sqlite_master WHERE name = 'EXTRA'").toInt(), 0);
    }

    // Three steps from layout 0, then nothing more on the next open.
    {
        ZodiacDB db;
        ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
        const TResult checked = db.CheckSchema(two, true);
        ASSERT_TRUE(checked) << qPrintable(checked.error());
        EXPECT_EQ(scalar(db.connection(), "PRAGMA user_version").toInt(), 3);
        EXPECT_EQ(scalar(db.connection(), "SELECT count(*) FROM EXTRA").toInt(), 0);
        EXPECT_EQ(scalar(db.connection(), "SELECT count(*) FROM NOTES WHERE Place IS NULL").toInt(), 18);
        ASSERT_TRUE(db.CheckSchema(two, true));
        // And this program, which knows layouts up to 2, refuses it now.
        EXPECT_FALSE(db.CheckSchema());
        EXPECT_FALSE(db.IsOpen());
    }
    SqliteDatabase raw;
    ASSERT_TRUE(raw.open(dataFile(), SqliteDatabase::Mode::ReadOnly));
    QStringList knownColumns;
    for (const TableDef &t : ZodiacSchema::Tables())
        for (const ColumnDef &c : t.columns)
            knownColumns << QString::fromLatin1(c.name);
    EXPECT_EQ(dump(raw, knownColumns), before);
}

// A file written by a newer program: the window and every writing command
// refuse it before anything is written, naming the file; reading commands
// still read it.
TEST_F(SchemaMigrationTest, NewerLayoutIsReadButNeverWritten)
{
    copyFixture("version0.zdb");
    const int newer = ZodiacSchema::CurrentVersion + 1;
    {
        ZodiacDB db;
        ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
        ASSERT_TRUE(db.CheckSchema());
        ASSERT_TRUE(db.ExecuteStatement("CREATE TABLE LATER ( ID INTEGER PRIMARY KEY, Note_ID INTEGER )"));
        ASSERT_TRUE(db.ExecuteStatement(QString("PRAGMA user_version = %1").arg(newer)));
        // Fold the log into the file, so the bytes below are the whole file.
        ASSERT_TRUE(db.ExecuteStatement("PRAGMA journal_mode=DELETE"));
    }
    const QByteArray before = readAll(dataFile());
    const QString expected = ZodiacDB::NewerLayoutText(dataFile(), newer, ZodiacSchema::CurrentVersion);
    EXPECT_TRUE(expected.startsWith("The data file " + QDir::toNativeSeparators(dataFile())
                                    + " was written by a newer version of Selvane"))
        << qPrintable(expected);

    for (const auto check : {ZodiacDB::StructureCheck::Now, ZodiacDB::StructureCheck::Deferred}) {
        ZodiacDB db;
        const TResult refused = db.Open(dataFile(), missingTemplate(), check);
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.error(), expected);
        EXPECT_FALSE(db.IsOpen());
    }
    EXPECT_EQ(readAll(dataFile()), before);

    {
        ZodiacDB db;
        const TResult opened = db.OpenForReading(dataFile(), false);
        ASSERT_TRUE(opened) << qPrintable(opened.error());
        EXPECT_EQ(db.ReadRows("NOTES").size(), 18u);
    }
    EXPECT_EQ(readAll(dataFile()), before);

    // Made newer by another program after this one opened it.
    ASSERT_TRUE(QFile::remove(dataFile()));
    copyFixture("version0.zdb");
    ZodiacDB db;
    ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
    {
        SqliteDatabase other;
        ASSERT_TRUE(other.open(dataFile(), SqliteDatabase::Mode::ReadWrite));
        ASSERT_TRUE(other.exec(QString("PRAGMA user_version = %1").arg(newer)));
    }
    const TResult refused = db.CheckSchema();
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.error().contains("was written by a newer version of Selvane")) << qPrintable(refused.error());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(fileVersion(dataFile()), newer);
}
