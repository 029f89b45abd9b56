#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement;

// A connection to one SQLite file. Opened with SQLITE_OPEN_FULLMUTEX so the
// import and external-calendar workers may share it with the UI thread.
class SqliteDatabase
{
public:
    enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate };

    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Opens `path`; false with lastError() set on failure. A read-write open
    // never creates the file unless the mode says so.
    bool open(const QString &path, Mode mode);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    QString lastError() const { return m_lastError; }
    sqlite3 *handle() const { return m_db; }

    // Runs statements without bound values or results (DDL, BEGIN, COMMIT).
    bool exec(const QString &sql);
    // Prepares one statement; an invalid statement (check isValid()) on error.
    SqliteStatement prepare(const QString &sql);

    bool inTransaction() const;
    std::int64_t lastInsertRowId() const;
    int changes() const;

private:
    void setError(const QString &context);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_lastError;
};

// One prepared statement. Values are always bound, never spliced into SQL.
class SqliteStatement
{
public:
    enum class Step { Row, Done, Error };

    SqliteStatement() = default;
    SqliteStatement(SqliteDatabase *db, sqlite3_stmt *stmt);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }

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
