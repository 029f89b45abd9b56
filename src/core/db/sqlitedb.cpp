/*
 * Wraps one SQLite connection, the statements prepared on it and the transactions over it.
 * SqliteDatabase owns the sqlite3 handle, and each SqliteStatement keeps a pointer to it. A step
 * that fails goes through reportFailure, which stores lastError and hands the message with its SQL
 * to the reporter or the log. A statement whose preparation failed has no handle, so its binds do
 * nothing, its columns read empty and its steps return Error. SqliteTransaction sends BEGIN only
 * while the connection is in autocommit, so a nested scope joins the outer transaction.
 */
#include "core/db/sqlitedb.h"

#include <QDebug>
#include <sqlite3.h>
#include <utility>

SqliteDatabase::~SqliteDatabase()
{
    close();
}

TResult SqliteDatabase::open(const QString &path, Mode mode)
{
    // Reopening first releases any earlier handle, so one object never holds two connections.
    close();
    // FULLMUTEX makes SQLite serialize every call on the connection, so threads can share one
    // handle.
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    m_path = path;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle that carries a specific message; without one,
        // only the generic text for the result code is left.
        m_lastError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // Even a handle from a failed open has to be closed, or it leaks.
        if (db)
            sqlite3_close_v2(db);
        return TResult::Failure(m_lastError);
    }
    m_db = db;
    // A statement waits up to 5000 ms for another connection's lock before it gives up with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
    // Extended codes tell apart, for instance, a unique-constraint failure from other constraint
    // failures.
    sqlite3_extended_result_codes(m_db, 1);
    m_lastError.clear();
    return {};
}

void SqliteDatabase::close()
{
    if (m_db) {
        // With close_v2, statements still alive keep the connection until they are finalized; the
        // close does not fail because of them.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

TResult SqliteDatabase::exec(const QString &sql)
{
    if (!m_db) {
        m_lastError = QStringLiteral("database is not open");
        return TResult::Failure(m_lastError);
    }
    char *err = nullptr;
    // sqlite3_exec runs each statement of the text in turn and stops at the first error. Unlike
    // prepare and step, a failure here goes only to lastError and is not passed to the reporter.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        m_lastError = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        return TResult::Failure(m_lastError);
    }
    return {};
}

SqliteStatement SqliteDatabase::prepare(const QString &sql)
{
    if (!m_db) {
        reportFailure(QStringLiteral("database is not open"), sql);
        return SqliteStatement::Failed(this);
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // The byte length spares SQLite a search for the terminator; only the first statement of the
    // text is prepared.
    if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr)
        != SQLITE_OK) {
        if (stmt)
            sqlite3_finalize(stmt);
        // The message is read at once, before any other call on the connection can replace it.
        reportFailure(QString::fromUtf8(sqlite3_errmsg(m_db)), sql);
        return SqliteStatement::Failed(this);
    }
    return SqliteStatement(this, stmt);
}

bool SqliteDatabase::readsOnly() const
{
    if (!m_db)
        return true;
    // sqlite3_db_readonly gives 1 for read-only, 0 for writable and -1 when there is no such
    // database; only 1 ends here.
    if (sqlite3_db_readonly(m_db, "main") == 1)
        return true;
    // Asked directly each time: the pragma can change between statements,
    // and a failure here is no failure of the caller's work.
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA query_only", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    const bool queryOnly = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) != 0;
    sqlite3_finalize(stmt);
    return queryOnly;
}

void SqliteDatabase::setFailureReporter(FailureReporter reporter)
{
    m_reporter = std::move(reporter);
}

void SqliteDatabase::reportFailure(const QString &error, const QString &sql)
{
    m_lastError = error;
    // simplified puts a query written over several lines on one line, with single spaces between
    // words.
    const QString message = QStringLiteral("%1 (in \"%2\")").arg(error, sql.simplified());
    if (m_reporter)
        m_reporter(message);
    else
        qWarning().noquote() << "SQL failed:" << message;
}

bool SqliteDatabase::inTransaction() const
{
    // Autocommit off means a BEGIN is in effect on the connection, whoever issued it.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

int SqliteDatabase::changes() const
{
    // Counts rows changed by the most recent INSERT, UPDATE or DELETE on the whole connection, not
    // by one statement.
    return m_db ? sqlite3_changes(m_db) : 0;
}

// ---------------------------------------------------------------- statement

SqliteStatement::SqliteStatement(SqliteDatabase *db, sqlite3_stmt *stmt)
    : m_db(db), m_stmt(stmt)
{
}

SqliteStatement SqliteStatement::Failed(SqliteDatabase *db)
{
    // No handle but the failed flag set, so isValid() is false and failed() is true from the
    // start.
    SqliteStatement s(db, nullptr);
    s.m_failed = true;
    return s;
}

SqliteStatement::~SqliteStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

// The source is left empty, so its destructor finalizes nothing.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_failed(std::exchange(other.m_failed, false))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        // The statement held until now is finalized before the other's is taken over.
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_failed = std::exchange(other.m_failed, false);
    }
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, int value)
{
    if (m_stmt)
        sqlite3_bind_int(m_stmt, index, value);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, std::int64_t value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, double value)
{
    if (m_stmt)
        sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QString &value)
{
    if (m_stmt) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 goes away at
        // the end of this block.
        sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
    }
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    if (m_stmt)
        sqlite3_bind_null(m_stmt, index);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QVariant &value)
{
    // Both an invalid and a null QVariant store SQL NULL.
    if (!value.isValid() || value.isNull())
        return bindNull(index);
    switch (value.typeId()) {
    case QMetaType::Int:
    // A bool is stored as the integer 0 or 1.
    case QMetaType::Bool:
        return bind(index, value.toInt());
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return bind(index, static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return bind(index, value.toDouble());
    default:
        // Any other type goes by its toString() form.
        return bind(index, value.toString());
    }
}

SqliteStatement::Step SqliteStatement::step()
{
    if (!m_stmt)
        return Step::Error;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE)
        return Step::Done;
    // Any code other than ROW or DONE is a failure. failed() stays true until reset, and the
    // report carries the statement's own SQL text.
    m_failed = true;
    if (m_db)
        m_db->reportFailure(QString::fromUtf8(sqlite3_errmsg(m_db->handle())),
                            QString::fromUtf8(sqlite3_sql(m_stmt)));
    return Step::Error;
}

bool SqliteStatement::exec()
{
    Step s;
    // Rows are stepped over and discarded until the statement reaches Done or Error.
    while ((s = step()) == Step::Row) {
    }
    return s == Step::Done;
}

std::int64_t SqliteStatement::execReturningId()
{
    // The id is column 0 of the first row; no row at all, or an error, gives 0.
    if (step() != Step::Row)
        return 0;
    const std::int64_t id = columnInt64(0);
    // The remaining steps let the insert finish, and a failure there also gives 0.
    return exec() ? id : 0;
}

void SqliteStatement::reset()
{
    // Cleared bindings read as NULL. A statement without a handle keeps failed() set.
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_failed = false;
    }
}

int SqliteStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString SqliteStatement::columnName(int col) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, col)) : QString();
}

bool SqliteStatement::isNull(int col) const
{
    return !m_stmt || sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

int SqliteStatement::columnInt(int col) const
{
    return m_stmt ? sqlite3_column_int(m_stmt, col) : 0;
}

std::int64_t SqliteStatement::columnInt64(int col) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, col) : 0;
}

double SqliteStatement::columnDouble(int col) const
{
    return m_stmt ? sqlite3_column_double(m_stmt, col) : 0.0;
}

QString SqliteStatement::columnText(int col) const
{
    if (!m_stmt)
        return {};
    // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is that of the
    // UTF-8 form.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    if (!p)
        return {};
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col));
}

QByteArrayView SqliteStatement::columnUtf8(int col) const
{
    if (!m_stmt)
        return {};
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, col)) : QByteArrayView();
}

QVariant SqliteStatement::columnValue(int col) const
{
    if (!m_stmt)
        return {};
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qlonglong>(sqlite3_column_int64(m_stmt, col));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, col);
    case SQLITE_NULL: return {};
    // Text and blob values both go through columnText.
    default: return columnText(col);
    }
}

QString SqliteStatement::lastError() const
{
    if (!m_db)
        return QString();
    // Not prepared: the connection's error may have moved on since.
    if (!m_stmt)
        return m_db->lastError();
    return QString::fromUtf8(sqlite3_errmsg(m_db->handle()));
}

// ---------------------------------------------------------------- transaction

SqliteTransaction::SqliteTransaction(SqliteDatabase &db, Kind kind)
    : m_db(db)
{
    // BEGIN IMMEDIATE takes the write lock at once. Inside a running transaction nothing is begun,
    // and m_began stays false.
    if (!m_db.inTransaction())
        m_began = m_db.exec(kind == Kind::Immediate ? QStringLiteral("BEGIN IMMEDIATE TRANSACTION")
                                                    : QStringLiteral("BEGIN TRANSACTION"))
                      .ok();
}

SqliteTransaction::~SqliteTransaction()
{
    // A transaction begun here and never committed is undone when the scope ends.
    if (m_began)
        rollback();
}

bool SqliteTransaction::commit()
{
    if (!m_began)
        return true;
    const bool ok = m_db.exec(QStringLiteral("COMMIT TRANSACTION")).ok();
    // After a failed COMMIT, m_began stays true, so the destructor still rolls back.
    if (ok)
        m_began = false;
    return ok;
}

void SqliteTransaction::rollback()
{
    if (m_began) {
        // Nothing more can be done when even the rollback fails; SQLite
        // rolls back by itself when the connection closes.
        (void)m_db.exec(QStringLiteral("ROLLBACK TRANSACTION"));
        m_began = false;
    }
}
