#pragma once

#include "core/db/result.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement;

// A connection to one SQLite file. Opened with SQLITE_OPEN_FULLMUTEX so the
// import and external-calendar workers may share it with the UI thread.
//
// A statement that cannot be prepared (a mistyped query, a missing table)
// or that fails while it runs is reported to the failure reporter, with the
// SQL, besides being remembered in lastError(): a reader that only looks
// for rows would otherwise take a failure for "no rows".
class SqliteDatabase
{
public:
    enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate };

    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Opens `path`. A read-write open never creates the file unless the
    // mode says so.
    TResult open(const QString &path, Mode mode);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    QString lastError() const { return m_lastError; }
    sqlite3 *handle() const { return m_db; }

    // Runs statements without bound values or results (DDL, BEGIN, COMMIT).
    TResult exec(const QString &sql);
    // Prepares one statement; an invalid statement (check isValid()) on
    // error, which is reported.
    SqliteStatement prepare(const QString &sql);

    // Where failed statements are reported; by default the message log.
    using FailureReporter = std::function<void(const QString &message)>;
    void setFailureReporter(FailureReporter reporter);
    // A statement failed: remembers the error and reports it with the SQL.
    void reportFailure(const QString &error, const QString &sql);

    bool inTransaction() const;
    int changes() const;
    // The connection refuses every change: opened read-only, or made so
    // with "PRAGMA query_only". Readers that keep derived values in the file
    // then keep them in memory only.
    bool readsOnly() const;

private:

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_lastError;
    FailureReporter m_reporter;
};

// One prepared statement. Values are always bound, never spliced into SQL.
class SqliteStatement
{
public:
    enum class Step { Row, Done, Error };

    SqliteStatement() = default;
    SqliteStatement(SqliteDatabase *db, sqlite3_stmt *stmt);
    // A statement that could not be prepared: every step fails.
    static SqliteStatement Failed(SqliteDatabase *db);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    // The statement could not be prepared, or a step failed since the last
    // reset.
    bool failed() const { return m_failed; }

    // Binding, 1-based index. Returns *this for chaining.
    SqliteStatement &bind(int index, int value);
    SqliteStatement &bind(int index, std::int64_t value);
    SqliteStatement &bind(int index, double value);
    SqliteStatement &bind(int index, const QString &value);
    SqliteStatement &bind(int index, const char *value) { return bind(index, QString::fromUtf8(value)); }
    SqliteStatement &bindNull(int index);
    SqliteStatement &bind(int index, const QVariant &value);

    Step step();
    // Runs to completion; true when it ended without error.
    bool exec();
    // Runs an INSERT ... RETURNING ID to completion: the new row's id, or 0
    // when it failed. The statement's own id, whoever else inserts on the
    // connection meanwhile.
    std::int64_t execReturningId();
    // Makes the statement ready to run again; bindings are cleared.
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    bool isNull(int col) const;
    int columnInt(int col) const;
    std::int64_t columnInt64(int col) const;
    double columnDouble(int col) const;
    QString columnText(int col) const;
    // The column's UTF-8 bytes without a copy; valid until the next step or
    // reset. Empty for NULL.
    QByteArrayView columnUtf8(int col) const;
    QVariant columnValue(int col) const;

    QString lastError() const;

private:
    SqliteDatabase *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_failed = false;
};

// Begins a transaction only when none is open and commits only what it began;
// a transaction it began and did not commit is rolled back when it goes away.
class SqliteTransaction
{
public:
    enum class Kind { Deferred, Immediate };

    explicit SqliteTransaction(SqliteDatabase &db, Kind kind = Kind::Deferred);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    bool began() const { return m_began; }
    // True when nothing was begun here, or the commit succeeded.
    bool commit();
    void rollback();

private:
    SqliteDatabase &m_db;
    bool m_began = false;
};
