#include "planetsdb.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

// Table layout. The date-ordered tables are keyed by their Date column
// (WITHOUT ROWID), so the rows are stored in date order and the key is the
// index on Date; no separate index copies the dates a second time.
const char *const Schema = R"sql(
CREATE TABLE DATES ( StartDate TEXT NOT NULL, EndDate TEXT NOT NULL );
CREATE TABLE SIGNS ( Sign_ID INTEGER PRIMARY KEY, Name TEXT NOT NULL );
CREATE TABLE SUN_BASIC ( Sign_ID INTEGER PRIMARY KEY, Day INTEGER NOT NULL, Month INTEGER NOT NULL );
CREATE TABLE SUN ( Date TEXT NOT NULL PRIMARY KEY, Sign_ID INTEGER NOT NULL ) WITHOUT ROWID;
CREATE TABLE PLANETS ( Date TEXT NOT NULL PRIMARY KEY,
  Moon_Sign_ID INTEGER NOT NULL, Mercury_Sign_ID INTEGER NOT NULL, Venus_Sign_ID INTEGER NOT NULL,
  Mars_Sign_ID INTEGER NOT NULL, Jupiter_Sign_ID INTEGER NOT NULL, Saturn_Sign_ID INTEGER NOT NULL,
  Uranus_Sign_ID INTEGER NOT NULL, Neptune_Sign_ID INTEGER NOT NULL, Pluto_Sign_ID INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE MOON_PHASES ( Date TEXT NOT NULL PRIMARY KEY, Phase INTEGER NOT NULL,
  Eclipse INTEGER NOT NULL ) WITHOUT ROWID;
)sql";

struct DbCloser
{
    // Closes the connection when its DbPtr goes out of scope or is reset.
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer
{
    // Finalizes the statement when its StmtPtr is reset or reassigned, so reusing `s` for the next
    // table frees the previous statement.
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Borrows a connection it does not close. Each failure overwrites the caller's error string, which
// therefore holds the most recent message.
class Writer
{
public:
    Writer(sqlite3 *db, std::string &error) : m_db(db), m_error(error) {}

    // The text may hold several statements separated by semicolons. The message from sqlite3_exec
    // is preferred, with the connection's last error as the fallback.
    bool exec(const char *sql)
    {
        char *msg = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
            m_error = msg ? msg : sqlite3_errmsg(m_db);
            sqlite3_free(msg);
            return false;
        }
        return true;
    }

    // Returns an empty StmtPtr on failure, which callers test with `!s`.
    StmtPtr prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK) {
            m_error = sqlite3_errmsg(m_db);
            sqlite3_finalize(s);
            return {};
        }
        return StmtPtr(s);
    }

    // Binds texts and integers in order, runs the statement, resets it.
    template <typename... Values>
    bool insert(sqlite3_stmt *s, const Values &...values)
    {
        // The fold binds the values left to right to parameters 1, 2, ... For example, insert(s,
        // date, 3) binds date to ?1 and 3 to ?2.
        int index = 0;
        (bindOne(s, ++index, values), ...);
        const int rc = sqlite3_step(s);
        // Resetting after each step lets the same prepared statement be reused for the next row.
        // Old bindings stay until they are overwritten.
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) {
            m_error = sqlite3_errmsg(m_db);
            return false;
        }
        return true;
    }

private:
    static void bindOne(sqlite3_stmt *s, int index, const std::string &text)
    {
        // With SQLITE_STATIC the text is not copied, so the string must live until the step. It
        // does, because binding and stepping happen within one insert call.
        sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    static void bindOne(sqlite3_stmt *s, int index, int value) { sqlite3_bind_int(s, index, value); }

    sqlite3 *m_db;
    std::string &m_error;
};

bool WriteContents(sqlite3 *db, const PlanetsData &data, std::string &error)
{
    Writer w(db, error);
    // The page size is set before any table exists. With no journal and no synchronous writes, a
    // failed run leaves a damaged temporary file, which WritePlanetsDb deletes.
    if (!w.exec("PRAGMA page_size = 4096; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;")
        || !w.exec("BEGIN") || !w.exec(Schema))
        return false;

    StmtPtr s = w.prepare("INSERT INTO DATES ( StartDate, EndDate ) VALUES ( ?, ? )");
    if (!s || !w.insert(s.get(), data.startDate, data.endDate))
        return false;

    s = w.prepare("INSERT INTO SIGNS ( Sign_ID, Name ) VALUES ( ?, ? )");
    StmtPtr basic = w.prepare("INSERT INTO SUN_BASIC ( Sign_ID, Day, Month ) VALUES ( ?, ?, ? )");
    if (!s || !basic)
        return false;
    // Sign ids run from 1 to 12. SUN_BASIC takes the day before the month, matching its column
    // order.
    for (int i = 0; i < 12; ++i) {
        if (!w.insert(s.get(), i + 1, data.signNames[i])
            || !w.insert(basic.get(), i + 1, data.entryDay[i], data.entryMonth[i]))
            return false;
    }

    s = w.prepare("INSERT INTO SUN ( Date, Sign_ID ) VALUES ( ?, ? )");
    if (!s)
        return false;
    for (const auto &row : data.sun)
        if (!w.insert(s.get(), row.date, row.signId))
            return false;

    s = w.prepare("INSERT INTO PLANETS ( Date, Moon_Sign_ID, Mercury_Sign_ID, Venus_Sign_ID, "
                  "Mars_Sign_ID, Jupiter_Sign_ID, Saturn_Sign_ID, Uranus_Sign_ID, Neptune_Sign_ID, "
                  "Pluto_Sign_ID ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )");
    if (!s)
        return false;
    for (const auto &row : data.planets) {
        const auto &id = row.signIds;
        // The nine ids run from Moon to Pluto, in the column order of the INSERT; each one is
        // widened from uint8 to int.
        if (!w.insert(s.get(), row.date, int(id[0]), int(id[1]), int(id[2]), int(id[3]), int(id[4]),
                      int(id[5]), int(id[6]), int(id[7]), int(id[8])))
            return false;
    }

    s = w.prepare("INSERT INTO MOON_PHASES ( Date, Phase, Eclipse ) VALUES ( ?, ?, ? )");
    if (!s)
        return false;
    for (const auto &row : data.phases)
        if (!w.insert(s.get(), row.date, row.phase, row.eclipse))
            return false;
    // The prepared statements are released before finishing. VACUUM cannot run inside a
    // transaction, so it comes after COMMIT.
    s.reset();
    basic.reset();

    // VACUUM packs the pages, which date-ordered inserts into keyed tables
    // leave partly empty.
    return w.exec("COMMIT") && w.exec("VACUUM");
}

} // namespace

bool WritePlanetsDb(const std::string &path, const PlanetsData &data, std::string &error)
{
    // A ".part" file left by an earlier run is removed first.
    const std::string temp = path + ".part";
    std::remove(temp.c_str());
    {
        sqlite3 *raw = nullptr;
        const int rc = sqlite3_open_v2(temp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                       nullptr);
        // The handle is owned at once, because sqlite3_open_v2 can return a handle even when it
        // fails, and that handle must still be closed.
        DbPtr db(raw);
        if (rc != SQLITE_OK) {
            // If no handle came back, the error text is derived from the result code alone.
            error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
            return false;
        }
        if (!WriteContents(db.get(), data, error)) {
            // The connection is closed first, so the file is no longer held open when it is
            // removed.
            db.reset();
            std::remove(temp.c_str());
            return false;
        }
    }
    // The connection went out of scope at the end of the block above, so the finished file is
    // closed before the rename.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temp + " to " + path;
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
