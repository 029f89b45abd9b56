#pragma once

#include "core/db/result.h"
#include "core/db/sqlitedb.h"
#include "core/db/storedrow.h"
#include "core/store/schemamigration.h"

#include <QMutex>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The user database "data.zdb": one SQLite file with the six tables of
// zodiacschema.h. The connection is opened by start-up, checked, and kept
// open until shutdown; the import and external-calendar workers share it
// (it is opened fully serialised).
//
// Transactions follow one rule: a writer that groups statements begins one
// only when none is open and commits only what it began. SqliteTransaction
// does exactly that:
//     SqliteTransaction tx(db.connection());                      // UI thread
//     SqliteTransaction tx(db.connection(), SqliteTransaction::Kind::Immediate); // workers
//     ... statements ...
//     tx.commit();   // a transaction it began and did not commit rolls back
class ZodiacDB
{
public:
    static constexpr char DataFileName[] = "data.zdb";
    static constexpr char TemplateFileName[] = "Res/default.zdb";

    // When Open checks every page of the file (see StructureCheck).
    enum class StructureCheck { Now, Deferred };

    ZodiacDB();
    ~ZodiacDB();
    ZodiacDB(const ZodiacDB &) = delete;
    ZodiacDB &operator=(const ZodiacDB &) = delete;

    // Makes sure the data file exists and opens it. A missing file is made
    // from a copy of the template, or as an empty database when the template
    // is missing too; an existing file is never replaced. The file is checked
    // by reading its schema before anything is written, so a file that is not
    // a database, or a damaged one, is left exactly as it was. A failure
    // says "The data file <path> cannot be opened: <reason>".
    //
    // The check of every page takes a while on a large file. Deferred, Open
    // reads only the header and the schema, and the check runs later on a
    // second connection (StartStructureCheck). Until its verdict every
    // commit on this connection waits for it, and after a damaged verdict
    // every commit is refused (rolled back) for as long as the file is open,
    // so nothing is written to a damaged file either way. Writes Open itself
    // must make (a journal that is not yet write-ahead) take the check first.
    //
    // A file of a newer layout than this program knows (see
    // ZodiacSchema::CurrentVersion) is refused before anything is written,
    // with NewerLayoutText: this program would not keep what the newer one
    // stores beside its rows. OpenForReading still reads such a file.
    TResult Open(const QString &dataFile, const QString &templateFile,
                 StructureCheck check = StructureCheck::Now);
    // Starts the deferred check on a worker thread, once; `settled` is then
    // called on that thread with the verdict (also when a commit ran the
    // check first). Nothing without a deferred check.
    void StartStructureCheck(std::function<void(const TResult &)> settled = {});
    // The verdict of the deferred check, waiting for it, or running it here
    // when it has not started; success when nothing is deferred. A damaged
    // file gives Open's message: "... cannot be opened: the file is damaged (...)".
    TResult StructureVerdict();
    // Opens an existing data file for reading only: nothing is created or
    // copied, and the connection refuses every change (query_only; it is
    // still opened for writing so that closing it tidies the log files as
    // any close does). The header and every table definition are read and
    // each table of the first layout must be there. `checkStructure` adds Open's
    // structural check of every page; without it a damaged page is reported
    // only when a statement reads it (SQLite's SQLITE_CORRUPT, through the
    // connection's failure reporter), which suits a reader that cannot make
    // damage worse. Nothing is migrated or stamped: a file of an older
    // layout is read as it is, and one of a newer layout too (later layouts
    // only add tables and columns). Fails with Open's message; a caller that wants Open's
    // own handling of a missing or incomplete file calls Open after it.
    TResult OpenForReading(const QString &dataFile, bool checkStructure);
    void Close();
    bool IsOpen() const { return m_db.isOpen(); }
    QString path() const { return m_path; }

    // Brings the file to the current layout and, when LAYERS has no row,
    // adds the default layer "Primary" (visible, a new GUID text).
    // `createDefaultLayer` false leaves LAYERS empty (the template file, so
    // every user gets a layer GUID of their own).
    //
    // The migration steps the file has not had (its user_version is below
    // the last step's) run in order in one transaction that also stamps the
    // new version; so do all steps again when a table of the layout is
    // missing. A table counts as present when sqlite_master names it in any
    // letter case; an existing one keeps its rows and gets the columns it
    // lacks. A file of the current layout with every table is not written
    // (the deferred page check stays deferred). A failed step rolls all of
    // it back and leaves the file as it was: "The data file <path> cannot
    // be opened: updating it from layout <n> to <m> failed: ...". A file of
    // a newer layout fails with NewerLayoutText and is closed.
    TResult CheckSchema(bool createDefaultLayer = true);
    // The same with other steps (a test's); the last step's version is the
    // newest layout known.
    TResult CheckSchema(std::span<const MigrationStep> steps, bool createDefaultLayer);
    // "The data file <path> was written by a newer version of Selvane ...".
    static QString NewerLayoutText(const QString &path, int fileVersion, int knownVersion);

    SqliteDatabase &connection() { return m_db; }
    bool InTransaction() const { return m_db.inTransaction(); }

    // Runs one statement without values or results. Only for SQL made of
    // constants; every value goes through a bound parameter instead.
    bool ExecuteStatement(const QString &sql);

    // The ID of the first row (lowest ID) whose column equals the value, 0
    // when none matches, when the table or column is not one of the schema,
    // or on any failure. The value is bound; a text value compared with an
    // INTEGER column is taken as a number, as a quoted literal would be.
    int LookupIdByValue(QAnyStringView table, QAnyStringView column, const QVariant &value);
    // The same returning the Text column of the first row, empty when none.
    QString LookupTextByValue(QAnyStringView table, QAnyStringView column, const QVariant &value);

    // Row layer. InsertRow writes every non-NULL column of the row (the ID
    // is left to the database), puts the new ID into the row and returns it;
    // 0 on failure. IDs ascend and are never handed out again.
    int InsertRow(StoredRow &row);
    // Writes the columns changed since the row was read (all set columns
    // when `allColumns`) to the row with row.id(); true when it ran, also
    // when no row has that ID.
    bool UpdateRow(StoredRow &row, bool allColumns = false);
    bool DeleteRow(QAnyStringView table, int id);
    std::optional<StoredRow> ReadRow(QAnyStringView table, int id);
    // Every row of the table in ascending ID order; with a column, only the
    // rows whose column equals the value.
    std::vector<StoredRow> ReadRows(QAnyStringView table);
    std::vector<StoredRow> ReadRows(QAnyStringView table, QAnyStringView column, const QVariant &value);

    // The last SQLite error of the row layer and lookups, for messages.
    QString lastError() const;

private:
    TResult fail(const QString &reason);
    struct DeferredCheck;

    TResult verifyReadable(StructureCheck check);
    TResult readSchema();
    TResult checkStructure();
    TResult migrate(std::span<const MigrationStep> steps);
    TResult refuseNewer(int known);
    QString failureText(const QString &reason) const;
    bool tablePresent(const char *table, bool &ok);
    bool ensureDefaultLayer();
    bool rowFailed(const QString &error);

    SqliteDatabase m_db;
    QString m_path;
    // Set while a structure check is deferred; its commit gate points here.
    std::unique_ptr<DeferredCheck> m_deferred;
    // Workers share this object; their failures may land here at any time.
    mutable QMutex m_errorMutex;
    QString m_lastError;
};
