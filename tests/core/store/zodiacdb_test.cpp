/*
 * Exercises ZodiacDB on real files in a temporary environment. It covers opening a data file or
 * seeding it from a template, and CheckSchema bringing the schema to the current layout and adding
 * a Primary layer when LAYERS is empty. It also covers refusing damaged, read-only or misplaced
 * files without touching them, gating commits on a deferred structure check, and the text forms
 * that StoredRow writes and reads. Every test calls Open first and then CheckSchema before using
 * rows. Raw SQL through scalar and ExecuteStatement shows or changes what SQLite holds beneath the
 * row layer.
 */
#include "core/store/zodiacdb.h"
#include "support/tempenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

// A missing or unreadable file reads as empty bytes, so a comparison with expected bytes fails
// instead of crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from the helper; the calling test carries on.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// One SQL value from a raw query, for looking at what is really stored.
QVariant scalar(ZodiacDB &db, const QString &sql)
{
    // A statement that fails to prepare or yields no row gives a null QVariant, which the checks
    // then see as 0 or an empty string.
    SqliteStatement st = db.connection().prepare(sql);
    if (!st.isValid() || st.step() != SqliteStatement::Step::Row)
        return {};
    return st.columnValue(0);
}

class ZodiacDBTest : public ::testing::Test
{
protected:
    // A fixed path under the temporary data home, so each test starts with no data file.
    QString dataFile() const { return env.dataHome() + "/Quillmark/Selvane/data.zdb"; }
    // A template path that is never created, so Open has to build the file itself.
    QString missingTemplate() const { return env.filePath("no-template.zdb"); }
    QString buildTemplate() const { return buildResourcePath("Res/default.zdb"); }

    // A data file made by the program itself, with a few rows.
    void makeDataFile()
    {
        // Opening with the missing template and then running CheckSchema builds the full schema.
        // Fifty notes of 400 characters make the file span more than eight 4096-byte pages, which
        // the damage tests rely on.
        ZodiacDB db;
        {
            const TResult opened = db.Open(dataFile(), missingTemplate());
            ASSERT_TRUE(opened) << qPrintable(opened.error());
        }
        ASSERT_TRUE(db.CheckSchema());
        // All 50 inserts go into one transaction that is committed at the end.
        SqliteTransaction tx(db.connection());
        for (int i = 0; i < 50; ++i) {
            StoredRow note = StoredRow::ForTable("NOTES");
            note.setText("Subject", QString("note %1").arg(i));
            note.setText("Text", QString(400, QChar('x')));
            // InsertRow returns the new id, and 0 on failure.
            ASSERT_NE(db.InsertRow(note), 0);
        }
        ASSERT_TRUE(tx.commit());
    }

    TempEnv env;
};

} // namespace

// ---------------------------------------------------------------- creation

TEST_F(ZodiacDBTest, NoFileAndNoTemplateGivesFullSchemaAndOnePrimaryLayer)
{
    ZodiacDB db;
    {
            const TResult opened = db.Open(dataFile(), missingTemplate());
            ASSERT_TRUE(opened) << qPrintable(opened.error());
        }
    ASSERT_TRUE(db.CheckSchema());
    // A second check (every later start) changes nothing.
    ASSERT_TRUE(db.CheckSchema());

    // group_concat over a name-sorted subquery gives one comparable string; sqlite_sequence is
    // excluded because SQLite creates it by itself for AUTOINCREMENT tables.
    EXPECT_EQ(scalar(db, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                         "WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY name)")
                  .toString(),
              "ALARMS,LAYERS,NOTES,REPEAT,REPEAT_EXCEPTIONS,SNOOZE,TASKS");
    EXPECT_EQ(scalar(db, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                         "WHERE type = 'index' ORDER BY name)")
                  .toString(),
              "Aid_index,Lid_index,Nid_index,REid_index,Rid_index,Tid_index");

    const std::vector<StoredRow> layers = db.ReadRows("LAYERS");
    ASSERT_EQ(layers.size(), 1u);
    const StoredRow &primary = layers.front();
    EXPECT_EQ(primary.text("Name"), "Primary");
    // Visible is stored as the text True, and boolean() reads it back as true.
    EXPECT_EQ(primary.storedValue("Visible").toString(), "True");
    EXPECT_TRUE(primary.boolean("Visible"));
    EXPECT_TRUE(primary.isNull("SpecialLayer"));
    // The GUID must be uppercase hex in braces, grouped 8-4-4-4-12.
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$")
                    .match(primary.text("GUID"))
                    .hasMatch())
        << qPrintable(primary.text("GUID"));
}

TEST_F(ZodiacDBTest, BuiltTemplateHasTablesButNoLayerSoEachUserGetsOwnGuid)
{
    ASSERT_TRUE(QFileInfo::exists(buildTemplate()));
    const QByteArray templateBytes = readAll(buildTemplate());
    QString guids[2];
    for (int user = 0; user < 2; ++user) {
        const QString file = env.filePath(QString("user%1/data.zdb").arg(user));
        ZodiacDB db;
        {
            const TResult opened = db.Open(file, buildTemplate());
            ASSERT_TRUE(opened) << qPrintable(opened.error());
        }
        // A freshly copied template has the tables, the six indexes and the current user_version,
        // but no layer, so the Primary layer and its GUID come from CheckSchema on each copy.
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM LAYERS").toInt(), 0);
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index'").toInt(), 6);
        EXPECT_EQ(scalar(db, "PRAGMA user_version").toInt(), ZodiacSchema::CurrentVersion);
        ASSERT_TRUE(db.CheckSchema());
        const std::vector<StoredRow> layers = db.ReadRows("LAYERS");
        ASSERT_EQ(layers.size(), 1u);
        // The first layer in a fresh copy gets id 1.
        EXPECT_EQ(layers[0].id(), 1);
        guids[user] = layers[0].text("GUID");
        // The copy must be writable so that later writes can land in it.
        EXPECT_TRUE(QFileInfo(file).isWritable());
    }
    EXPECT_NE(guids[0], guids[1]);
    EXPECT_EQ(readAll(buildTemplate()), templateBytes) << "the template itself is never written";
}

TEST_F(ZodiacDBTest, ExistingFileIsNeverReplacedByTemplate)
{
    makeDataFile();
    ZodiacDB db;
    // The existing file keeps its 50 notes even though a real template is offered.
    ASSERT_TRUE(db.Open(dataFile(), buildTemplate()));
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM NOTES").toInt(), 50);
}

TEST_F(ZodiacDBTest, EmptyLayersTableGetsPrimaryAgainButFilledOneDoesNot)
{
    {
        ZodiacDB db;
        ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
        ASSERT_TRUE(db.CheckSchema());
        // Emptying LAYERS sets up the next open.
        ASSERT_TRUE(db.ExecuteStatement("DELETE FROM LAYERS"));
    }
    {
        ZodiacDB db;
        ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
        // This CheckSchema finds LAYERS empty and adds Primary again.
        ASSERT_TRUE(db.CheckSchema());
        const std::vector<StoredRow> layers = db.ReadRows("LAYERS");
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0].text("Name"), "Primary");
        EXPECT_EQ(layers[0].id(), 2) << "the deleted layer's id is not handed out again";

        // A renamed single layer is kept as it is.
        StoredRow renamed = layers[0];
        renamed.setText("Name", "Work");
        // Only an empty LAYERS triggers a new Primary, so after this rename the next check must
        // leave the one layer as Work.
        ASSERT_TRUE(db.UpdateRow(renamed));
    }
    ZodiacDB db;
    ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
    ASSERT_TRUE(db.CheckSchema());
    const std::vector<StoredRow> layers = db.ReadRows("LAYERS");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].text("Name"), "Work");
}

TEST_F(ZodiacDBTest, TableNameInAnyCaseCountsAsPresentAndKeepsItsRows)
{
    {
        ZodiacDB db;
        ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
        // A lowercase notes table with only ID and Subject, created before any schema check.
        ASSERT_TRUE(db.ExecuteStatement("CREATE TABLE notes (ID INTEGER PRIMARY KEY, Subject TEXT)"));
    }
    ZodiacDB db;
    ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
    ASSERT_TRUE(db.CheckSchema());
    // SQLite table names ignore case, so CheckSchema must not add a second NOTES beside notes;
    // LIKE matches either case here.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'notes'").toInt(), 1);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM sqlite_master WHERE name = 'Nid_index'").toInt(), 0);
    // The old table keeps its name and gets the columns it lacked, empty.
    StoredRow note = StoredRow::ForTable("NOTES");
    note.setText("Subject", "old");
    ASSERT_NE(db.InsertRow(note), 0) << qPrintable(db.lastError());
    // ReadRow finds the table under the mixed-case name Notes as well.
    const auto back = db.ReadRow("Notes", note.id());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->text("Subject"), "old");
    // Layer_ID was added by CheckSchema without a value, and a NULL integer reads as 0.
    EXPECT_EQ(back->integer("Layer_ID"), 0);
}

TEST_F(ZodiacDBTest, FailedCreateTableLeavesTheFileAsItWas)
{
    {
        ZodiacDB db;
        ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
        // Only the first table in ZodiacSchema's list is created by hand, and one layer is added,
        // so the file holds a partial schema at user_version 0.
        ASSERT_TRUE(db.ExecuteStatement(ZodiacSchema::Tables()[0].createSql));
        StoredRow layer = StoredRow::ForTable("LAYERS");
        layer.setText("Name", "Primary");
        ASSERT_NE(db.InsertRow(layer), 0);
    }
    ZodiacDB db;
    ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
    // A full disk: no new page may be added to the file.
    const int pages = scalar(db, "PRAGMA page_count").toInt();
    // Capping max_page_count at the current page count makes any write that needs a new page fail
    // on this connection.
    ASSERT_TRUE(db.ExecuteStatement(QString("PRAGMA max_page_count = %1").arg(pages)));
    const TResult failure = db.CheckSchema();
    EXPECT_FALSE(failure);
    // The message names the file, the layout update from 0 to 2, the failing step and the first
    // table that could not be created.
    EXPECT_TRUE(failure.error().startsWith("The data file " + QDir::toNativeSeparators(dataFile())
                                           + " cannot be opened: updating it from layout 0 to 2 failed: "
                                             "step 1 (the first layout) failed: the table NOTES cannot be created"))
        << qPrintable(failure.error());
    EXPECT_TRUE(failure.error().endsWith("The file is left as it was.")) << qPrintable(failure.error());

    // A fresh connection without the page cap confirms that the update was undone as a whole: one
    // table, one layer, user_version still 0.
    ZodiacDB again;
    ASSERT_TRUE(again.Open(dataFile(), missingTemplate()));
    EXPECT_EQ(scalar(again, "SELECT count(*) FROM LAYERS").toInt(), 1);
    EXPECT_EQ(scalar(again, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'")
                  .toInt(),
              1);
    EXPECT_EQ(scalar(again, "PRAGMA user_version").toInt(), 0);
}

// ---------------------------------------------------------------- bad files

TEST_F(ZodiacDBTest, BadDataFileIsReportedAndLeftUntouched)
{
    // A real database of several pages to damage in different ways.
    makeDataFile();
    const QByteArray good = readAll(dataFile());
    // More than eight 4096-byte pages, so the overwritten fourth page and the half-length cut both
    // land inside real data.
    ASSERT_GT(good.size(), 8 * 4096);

    QByteArray damagedPage = good;
    for (int i = 3 * 4096; i < 4 * 4096; ++i)
        damagedPage[i] = char(0xA5);
    QByteArray badHeader = good;
    // Overwrites the 16-byte SQLite header string at the start of the file.
    badHeader.replace(0, 16, "NotSQLiteFormat!");

    struct Case { const char *what; QByteArray bytes; };
    const Case cases[] = {
        {"text", QByteArray("Dear diary,\nthis is not a database.\n").repeated(200)},
        {"short garbage", QByteArray("\x01\x02\x03", 3)},
        {"bad header", badHeader},
        {"damaged page", damagedPage},
        {"cut short", good.left(good.size() / 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(dataFile(), c.bytes);
        // Taken before Open, so any write by the program shows up as a changed modification time
        // even if the bytes came back the same.
        const QDateTime modified = QFileInfo(dataFile()).lastModified();
        ZodiacDB db;
        TResult failure = db.Open(dataFile(), buildTemplate());
        // Either Open or the CheckSchema after it may be the step that refuses the file; the test
        // needs only that one of them does.
        if (failure)
            failure = db.CheckSchema();
        // Rules out a false pass: the intact file would yield all 50 notes with no error, and that
        // outcome must not occur for any damaged case.
        EXPECT_FALSE(failure && db.ReadRows("NOTES").size() == 50 && db.lastError().isEmpty());
        // A refused file must not stay open.
        EXPECT_FALSE(db.IsOpen());
        EXPECT_TRUE(failure.error().startsWith("The data file " + QDir::toNativeSeparators(dataFile())
                                              + " cannot be opened: "))
            << qPrintable(failure.error());
        db.Close();
        EXPECT_EQ(readAll(dataFile()), c.bytes);
        EXPECT_EQ(QFileInfo(dataFile()).lastModified(), modified);
        // No other file, such as a journal or a copy, may be left beside the data file.
        EXPECT_EQ(QDir(QFileInfo(dataFile()).absolutePath()).entryList(QDir::Files), QStringList{"data.zdb"});
    }
}

// With the page check deferred, a commit before the verdict waits for it:
// a sound file takes the write, a damaged one refuses it and every later
// one, and is left byte for byte; the verdict reaches the started check's
// callback.
TEST_F(ZodiacDBTest, DeferredCheckGatesEveryCommitOnItsVerdict)
{
    makeDataFile();
    const QByteArray good = readAll(dataFile());
    QByteArray damaged = good;
    // The last page holds notes; the schema and the layers stay readable.
    for (qsizetype i = damaged.size() - 4096; i < damaged.size(); ++i)
        damaged[i] = char(0xA5);

    struct Case { const char *what; QByteArray bytes; bool started; };
    const Case cases[] = {
        {"sound, written before the check started", good, false},
        {"sound, check running", good, true},
        {"damaged, written before the check started", damaged, false},
        {"damaged, check running", damaged, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // sound decides both the expected insert results and the expected final bytes.
        const bool sound = c.bytes == good;
        writeAll(dataFile(), c.bytes);
        ZodiacDB db;
        // Drops every failure message during the damaged cases.
        db.connection().setFailureReporter([](const QString &) {});
        // With StructureCheck::Deferred, Open and CheckSchema succeed even on the damaged file,
        // because only the last page, which holds notes, is damaged.
        ASSERT_TRUE(db.Open(dataFile(), buildTemplate(), ZodiacDB::StructureCheck::Deferred));
        ASSERT_TRUE(db.CheckSchema());
        // The callback is guarded by this mutex both when it sets reported and when the test reads
        // it after Close, since it may run off the test's thread.
        QMutex mutex;
        std::optional<TResult> reported;
        // Only half the cases start the check, so a commit must also wait for the verdict when no
        // check was started beforehand.
        if (c.started)
            db.StartStructureCheck([&](const TResult &verdict) {
                QMutexLocker lock(&mutex);
                reported = verdict;
            });
        // Two inserts: the first waits for the verdict, and the second shows that a refusal holds
        // for every later commit.
        for (int attempt = 0; attempt < 2; ++attempt) {
            StoredRow note = StoredRow::ForTable("NOTES");
            note.setText("Subject", "late");
            EXPECT_EQ(db.InsertRow(note) != 0, sound);
        }
        // Asked for directly, the verdict is available in both the started and the not-started
        // cases.
        const TResult verdict = db.StructureVerdict();
        EXPECT_EQ(bool(verdict), sound);
        if (!sound) {
            EXPECT_TRUE(verdict.error().startsWith("The data file " + QDir::toNativeSeparators(dataFile())
                                                  + " cannot be opened: the file is damaged"))
                << qPrintable(verdict.error());
        }
        db.Close();
        // By the time Close returns, the started check has delivered its verdict to the callback.
        if (c.started) {
            QMutexLocker lock(&mutex);
            ASSERT_TRUE(reported.has_value());
            EXPECT_EQ(bool(*reported), sound);
        }
        // A sound file has taken the two notes, so its bytes differ; a damaged one stays byte for
        // byte as written.
        if (sound)
            EXPECT_NE(readAll(dataFile()), good);
        else
            EXPECT_EQ(readAll(dataFile()), damaged);
        // Any write-ahead log left behind must be empty, so nothing is waiting to reach the data
        // file.
        EXPECT_FALSE(QFileInfo::exists(dataFile() + "-wal") && QFileInfo(dataFile() + "-wal").size() > 0);
    }
}

TEST_F(ZodiacDBTest, UnusableLocationsAreReported)
{
    // The data folder's place is taken by a file.
    writeAll(env.filePath("blocked"), "x");
    ZodiacDB db;
    // blocked is a plain file, so no folder can be made beneath it.
    TResult failure = db.Open(env.filePath("blocked/Selvane/data.zdb"), buildTemplate());
    EXPECT_FALSE(failure);
    EXPECT_TRUE(failure.error().contains("cannot be opened: the folder")) << qPrintable(failure.error());

    // data.zdb is a folder.
    ASSERT_TRUE(QDir().mkpath(env.filePath("d/data.zdb")));
    failure = db.Open(env.filePath("d/data.zdb"), buildTemplate());
    EXPECT_FALSE(failure);
    EXPECT_TRUE(failure.error().endsWith("cannot be opened: it is not a file")) << qPrintable(failure.error());

    // A link to a file on a drive that is not there: no fresh file replaces it.
    ASSERT_TRUE(QDir().mkpath(env.filePath("l")));
    // A symbolic link whose target lies in a folder, gone, that does not exist.
    ASSERT_TRUE(QFile::link(env.filePath("gone/data.zdb"), env.filePath("l/data.zdb")));
    failure = db.Open(env.filePath("l/data.zdb"), buildTemplate());
    EXPECT_FALSE(failure);
    EXPECT_TRUE(failure.error().contains("which does not exist")) << qPrintable(failure.error());
    EXPECT_TRUE(QFileInfo(env.filePath("l/data.zdb")).isSymLink());
    // Open must not create the missing target or its folder.
    EXPECT_FALSE(QFileInfo::exists(env.filePath("gone")));
}

TEST_F(ZodiacDBTest, ReadOnlyFolderOrFileIsReportedAndLeftUntouched)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the root user";
    makeDataFile();
    const QString folder = QFileInfo(dataFile()).absolutePath();
    const QByteArray before = readAll(dataFile());

    // Owner read only: the file itself cannot be written.
    QFile::setPermissions(dataFile(), QFileDevice::ReadOwner);
    ZodiacDB db;
    TResult failure = db.Open(dataFile(), buildTemplate());
    EXPECT_FALSE(failure);
    EXPECT_TRUE(failure.error().endsWith("cannot be opened: the file is read-only")) << qPrintable(failure.error());
    // Write permission is restored before the next case, so that only one thing is read-only at a
    // time.
    QFile::setPermissions(dataFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Now the folder lacks write permission while the file is writable, and the message still
    // reports read-only.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    failure = db.Open(dataFile(), buildTemplate());
    EXPECT_FALSE(failure);
    EXPECT_TRUE(failure.error().contains("is read-only")) << qPrintable(failure.error());
    // And with no data file yet, nothing can be copied there.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString other = env.filePath("ro/data.zdb");
    QDir().mkpath(env.filePath("ro"));
    QFile::setPermissions(env.filePath("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // With the folder read-only, Open fails and no copy of the template appears.
    EXPECT_FALSE(db.Open(other, buildTemplate()));
    EXPECT_FALSE(QFileInfo::exists(other));
    QFile::setPermissions(env.filePath("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // None of the failed opens changed the data file.
    EXPECT_EQ(readAll(dataFile()), before);
}

// ---------------------------------------------------------------- stored forms

class StoredFormsTest : public ZodiacDBTest
{
protected:
    // Each row-level test starts on a fresh file that has the full schema and the Primary layer.
    void SetUp() override
    {
        ASSERT_TRUE(db.Open(dataFile(), missingTemplate()));
        ASSERT_TRUE(db.CheckSchema());
    }
    ZodiacDB db;
};

TEST_F(StoredFormsTest, NoteRoundTripsThroughStoredForms)
{
    // The round trip compares TDateTime values exactly, so the milliseconds set below must survive
    // storage.
    const TDateTime start = EncodeDateTime(2008, 3, 1, 14, 30);
    StoredRow note = StoredRow::ForTable("NOTES");
    note.setText("Subject", "Dentist's");
    note.setInteger("Layer_ID", 1);
    note.setBoolean("AllDay", false);
    note.setDateTime("StartDateTime", start);
    note.setDateTime("EndDateTime", EncodeDateTime(2008, 3, 1, 15, 45, 12, 345));
    const int id = db.InsertRow(note);
    ASSERT_GT(id, 0);
    // InsertRow also writes the new id into the row it was given.
    EXPECT_EQ(note.id(), id) << "the id is known right after the insert";

    // Date-times are stored as text in the form year-month-day hours:minutes:seconds.milliseconds.
    EXPECT_EQ(scalar(db, QString("SELECT StartDateTime FROM NOTES WHERE ID = %1").arg(id)).toString(),
              "2008-03-01 14:30:00.000");
    // A boolean is stored as the text False, not as 0; typeof confirms the storage class.
    EXPECT_EQ(scalar(db, QString("SELECT AllDay || typeof(AllDay) FROM NOTES WHERE ID = %1").arg(id)).toString(),
              "Falsetext");
    // setInteger stores a real integer, and a column never set stays NULL.
    EXPECT_EQ(scalar(db, QString("SELECT typeof(Layer_ID) || typeof(Alarm_ID) FROM NOTES WHERE ID = %1").arg(id))
                  .toString(),
              "integernull");

    const auto back = db.ReadRow("NOTES", id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dateTime("StartDateTime"), start);
    EXPECT_EQ(back->dateTime("EndDateTime"), EncodeDateTime(2008, 3, 1, 15, 45, 12, 345));
    EXPECT_EQ(back->text("Subject"), "Dentist's");
    EXPECT_EQ(back->integer("Layer_ID"), 1);
    EXPECT_EQ(back->integer("Alarm_ID"), 0) << "NULL integers read as 0";
    EXPECT_FALSE(back->boolean("AllDay"));
    // An unset text column reads as empty.
    EXPECT_EQ(back->text("Text"), "");

    // A date written without its time reads as midnight.
    ASSERT_TRUE(db.ExecuteStatement(QString("UPDATE NOTES SET EndDateTime = '2008-03-01' WHERE ID = %1").arg(id)));
    EXPECT_EQ(db.ReadRow("NOTES", id)->dateTime("EndDateTime"), EncodeDate(2008, 3, 1));
}

TEST_F(StoredFormsTest, BooleanColumnsReadByTheirRules)
{
    struct Case { const char *stored; bool visible; bool done; };
    // Visible is the one BOOL column (first letter T or Y); Done is BOOLEAN.
    const Case cases[] = {
        {"True", true, true},   {"False", false, false}, {"yes", true, false},
        {"Y", true, false},     {"0", false, false},     {"1", false, true},
        {"TRUE", true, true},   {"tru", true, false},    {"", false, false},
        {nullptr, false, false}, {"-2", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "NULL");
        // nullptr in a case stands for SQL NULL.
        const QVariant stored = c.stored ? QVariant(QString(c.stored)) : QVariant();
        StoredRow layer = StoredRow::ForTable("LAYERS");
        layer.setText("Name", "x");
        layer.setStoredValue("Visible", stored);
        ASSERT_NE(db.InsertRow(layer), 0);
        StoredRow task = StoredRow::ForTable("TASKS");
        task.setStoredValue("Done", stored);
        ASSERT_NE(db.InsertRow(task), 0);
        // Worked rows: "tru" is true for Visible because it starts with T, but false for Done; "1"
        // and "-2" are true for Done but not for Visible, so Done treats nonzero numbers as true.
        EXPECT_EQ(db.ReadRow("LAYERS", layer.id())->boolean("Visible"), c.visible);
        EXPECT_EQ(db.ReadRow("TASKS", task.id())->boolean("Done"), c.done);
    }
    // What the program writes.
    StoredRow task = StoredRow::ForTable("TASKS");
    task.setBoolean("Done", true);
    ASSERT_NE(db.InsertRow(task), 0);
    // setBoolean writes the text True.
    EXPECT_EQ(scalar(db, QString("SELECT Done FROM TASKS WHERE ID = %1").arg(task.id())).toString(), "True");
}

TEST_F(StoredFormsTest, VarcharTextsAreCutWithinCharactersAndBytes)
{
    struct Case { QString text; int length; QString expected; };
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes, 2 UTF-16 units
    // Each cut keeps whole UTF-8 sequences within the byte length. 30 é are 60 bytes, cut to 25
    // (50 bytes). 20 € are 60 bytes and, at 38, cut to 12 (36 bytes), since a 13th would need 39.
    const Case cases[] = {
        {"Primary", 50, "Primary"},
        {QString(60, 'a'), 50, QString(50, 'a')},
        {QString(30, QChar(0xE9)), 50, QString(25, QChar(0xE9))},            // é: 2 bytes
        {QString(49, 'a') + QChar(0xE9), 50, QString(49, 'a')},              // no half é
        {QString(48, 'a') + QChar(0xE9) + "b", 50, QString(48, 'a') + QChar(0xE9)},
        {QString(47, 'a') + grin, 50, QString(47, 'a')},                    // no half emoji
        {QString(46, 'a') + grin + "b", 50, QString(46, 'a') + grin},
        {QString(20, QChar(0x20AC)), 38, QString(12, QChar(0x20AC))},        // €: 3 bytes
    };
    for (const Case &c : cases) {
        const QString cut = StoredRow::CutToColumnLength(c.text, c.length);
        EXPECT_EQ(cut, c.expected) << c.text.size() << " " << c.length;
        // The result never exceeds the byte length.
        EXPECT_LE(cut.toUtf8().size(), c.length);
    }

    // Through the row layer: a long accented note text stays valid and within 512 bytes.
    StoredRow note = StoredRow::ForTable("NOTES");
    // 512 ü would need 1024 bytes, so the Text column keeps 256 of them, which is 512 bytes.
    note.setText("Text", QString(512, QChar(0xFC)));
    note.setText("Subject", QString(300, 's'));
    ASSERT_NE(db.InsertRow(note), 0);
    // CAST AS BLOB makes length count bytes instead of characters.
    EXPECT_EQ(scalar(db, QString("SELECT length(CAST(Text AS BLOB)) || ',' || length(Subject) FROM NOTES WHERE ID = %1")
                             .arg(note.id()))
                  .toString(),
              "512,256");
    EXPECT_EQ(db.ReadRow("NOTES", note.id())->text("Text"), QString(256, QChar(0xFC)));
}

TEST_F(StoredFormsTest, IdsAscendAndAreNotReusedAfterDelete)
{
    int ids[3] = {};
    for (int &id : ids) {
        StoredRow task = StoredRow::ForTable("TASKS");
        task.setText("Subject", "t");
        id = db.InsertRow(task);
    }
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
    // Deleting the newest row and inserting again checks that ids are not reused: the new row must
    // get ids[2] + 1.
    ASSERT_TRUE(db.DeleteRow("TASKS", ids[2]));
    EXPECT_FALSE(db.ReadRow("TASKS", ids[2]).has_value());
    StoredRow task = StoredRow::ForTable("TASKS");
    EXPECT_EQ(db.InsertRow(task), ids[2] + 1);
}

TEST_F(StoredFormsTest, UpdateWritesOnlyChangedColumns)
{
    StoredRow alarm = StoredRow::ForTable("ALARMS");
    alarm.setText("Subject", "Call");
    alarm.setInteger("SnoozeValue", 5);
    ASSERT_NE(db.InsertRow(alarm), 0);

    // mine holds the row as it was read, before the outside change below.
    StoredRow mine = *db.ReadRow("ALARMS", alarm.id());
    // Someone else changes another column meanwhile.
    ASSERT_TRUE(db.ExecuteStatement(QString("UPDATE ALARMS SET SnoozeValue = 9 WHERE ID = %1").arg(alarm.id())));
    mine.setDateTime("LastActivated", EncodeDateTime(2024, 5, 6, 7, 8));
    // UpdateRow writes only LastActivated, the one column changed on mine, so the outside change
    // to SnoozeValue survives.
    ASSERT_TRUE(db.UpdateRow(mine));

    const StoredRow back = *db.ReadRow("ALARMS", alarm.id());
    EXPECT_EQ(back.integer("SnoozeValue"), 9);
    EXPECT_EQ(back.text("LastActivated"), "2024-05-06 07:08:00.000");
    EXPECT_EQ(back.text("Subject"), "Call");
}

// ---------------------------------------------------------------- lookups

TEST_F(StoredFormsTest, LookupsBindValuesAndAcceptOnlySchemaNames)
{
    StoredRow note = StoredRow::ForTable("NOTES");
    note.setText("Text", "first");
    note.setText("GUID", "{11111111-2222-3333-4444-555555555555}");
    ASSERT_NE(db.InsertRow(note), 0);
    StoredRow rule = StoredRow::ForTable("REPEAT");
    rule.setInteger("Note_ID", note.id());
    ASSERT_NE(db.InsertRow(rule), 0);

    // Table and column names match the schema's regardless of case: Notes and guid find
    // NOTES.GUID.
    EXPECT_EQ(db.LookupIdByValue("Notes", "guid", "{11111111-2222-3333-4444-555555555555}"), note.id());
    // A text value against an INTEGER column compares as the number, as a
    // quoted literal would.
    EXPECT_EQ(db.LookupIdByValue("REPEAT", "Note_ID", QString::number(note.id())), rule.id());
    // An int value finds the same row.
    EXPECT_EQ(db.LookupIdByValue("REPEAT", "Note_ID", note.id()), rule.id());
    EXPECT_EQ(db.LookupTextByValue("NOTES", "GUID", "{11111111-2222-3333-4444-555555555555}"), "first");

    // Nothing found, or names that are not the schema's: 0 and empty.
    EXPECT_EQ(db.LookupIdByValue("NOTES", "GUID", "{none}"), 0);
    // Values are bound rather than spliced into the SQL, so a quote in the value finds nothing.
    // Names that are not schema tables or columns, sqlite_master included, are refused with 0.
    EXPECT_EQ(db.LookupIdByValue("NOTES", "GUID", "x' OR '1'='1"), 0);
    EXPECT_EQ(db.LookupIdByValue("NOTES; DROP TABLE NOTES", "GUID", "x"), 0);
    EXPECT_EQ(db.LookupIdByValue("NOTES", "GUID = GUID --", "x"), 0);
    EXPECT_EQ(db.LookupIdByValue("sqlite_master", "name", "NOTES"), 0);
    EXPECT_EQ(db.LookupTextByValue("TASKS", "GUID", "x"), "");
    EXPECT_EQ(db.LookupTextByValue("NOTES", "GUID", "x' OR '1'='1"), "");
    // None of the odd lookups changed anything; the one note is still the only one.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM NOTES").toInt(), 1);
}

TEST_F(StoredFormsTest, WriterJoinsAnOpenWorkerTransaction)
{
    // An IMMEDIATE transaction already holds the connection when the writer starts.
    SqliteTransaction worker(db.connection(), SqliteTransaction::Kind::Immediate);
    ASSERT_TRUE(worker.began());
    {
        SqliteTransaction writer(db.connection());
        // began() is false because a transaction is already open; the writer joins it, and its
        // commit leaves the outer transaction open.
        EXPECT_FALSE(writer.began());
        StoredRow task = StoredRow::ForTable("TASKS");
        ASSERT_NE(db.InsertRow(task), 0);
        EXPECT_TRUE(writer.commit());
    }
    EXPECT_TRUE(db.InTransaction()) << "the writer committed only what it began";
    // Rolling back the worker discards the insert that the writer committed inside it.
    worker.rollback();
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM TASKS").toInt(), 0);
}
