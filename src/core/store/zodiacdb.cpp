#include "core/store/zodiacdb.h"

#include "core/datetime/guid.h"
#include "core/store/userprompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <limits>
#include <sqlite3.h>
#include <string_view>

namespace {
QString nameOf(const TableDef &t)
{
    return QString::fromLatin1(t.name);
}

QString nameOf(const ColumnDef &c)
{
    return QString::fromLatin1(c.name);
}
}

// ---------------------------------------------------------------- open

namespace {
// A cheap structural check of every page's b-tree (no index contents): the
// reason the file is damaged, empty when it is sound.
TResult quickCheck(SqliteDatabase &db, bool &damaged)
{
    damaged = false;
    SqliteStatement check = db.prepare(QStringLiteral("PRAGMA quick_check(1)"));
    if (!check.isValid())
        return TResult::Failure(db.lastError());
    if (check.step() != SqliteStatement::Step::Row)
        return TResult::Failure(check.lastError());
    const QString verdict = check.columnText(0);
    if (verdict != QLatin1String("ok")) {
        damaged = true;
        return TResult::Failure(QStringLiteral("the file is damaged (%1)").arg(verdict));
    }
    return {};
}
}

// The check of every page, run later on its own read-only connection. The
// connection in use asks for the verdict at every commit (the commit hook):
// it waits while the check runs, runs it itself when nobody has started
// it, and refuses the commit when the file is damaged. Before the verdict
// nothing reaches the file: in write-ahead mode pages reach the log only
// with a commit, and the file itself only from the log.
struct ZodiacDB::DeferredCheck
{
    enum class State { Waiting, Running, Settled };

    QString path;
    std::function<QString(const QString &)> failureText;
    QMutex mutex;
    QWaitCondition settledCondition;
    State state = State::Waiting;
    TResult verdict;
    sqlite3 *running = nullptr; // the worker's connection, to interrupt it
    bool interrupted = false; // closed before the verdict
    std::unique_ptr<QThread> worker;

    // Runs the check unless another thread does; true when this call ran it.
    bool runIfWaiting()
    {
        {
            QMutexLocker lock(&mutex);
            if (state != State::Waiting)
                return false;
            state = State::Running;
        }
        TResult result;
        SqliteDatabase db;
        db.setFailureReporter([](const QString &) {}); // the verdict says it
        if (TResult opened = db.open(path, SqliteDatabase::Mode::ReadOnly); !opened) {
            result = TResult::Failure(failureText(opened.error()));
        } else {
            {
                QMutexLocker lock(&mutex);
                running = interrupted ? nullptr : db.handle();
                if (interrupted)
                    sqlite3_interrupt(db.handle());
            }
            bool damaged = false;
            result = quickCheck(db, damaged);
            if (!result)
                result = TResult::Failure(failureText(result.error()));
            QMutexLocker lock(&mutex);
            running = nullptr;
        }
        db.close();
        QMutexLocker lock(&mutex);
        verdict = result;
        state = State::Settled;
        settledCondition.wakeAll();
        return true;
    }

    TResult await()
    {
        runIfWaiting();
        QMutexLocker lock(&mutex);
        while (state != State::Settled)
            settledCondition.wait(&mutex);
        return verdict;
    }

    // Stops a running check and waits for the worker.
    void stop()
    {
        {
            QMutexLocker lock(&mutex);
            interrupted = state != State::Settled;
            if (running)
                sqlite3_interrupt(running);
        }
        if (worker)
            worker->wait();
    }

    static int commitGate(void *self)
    {
        return static_cast<DeferredCheck *>(self)->await() ? 0 : 1;
    }
};

ZodiacDB::ZodiacDB() = default;

ZodiacDB::~ZodiacDB()
{
    Close();
}

QString ZodiacDB::failureText(const QString &reason) const
{
    return QStringLiteral("The data file %1 cannot be opened: %2").arg(QDir::toNativeSeparators(m_path), reason);
}

TResult ZodiacDB::fail(const QString &reason)
{
    Close();
    return TResult::Failure(failureText(reason));
}

TResult ZodiacDB::Open(const QString &dataFile, const QString &templateFile, StructureCheck check)
{
    Close();
    m_path = dataFile;

    const QFileInfo info(dataFile);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(folder)));
    // SQLite keeps its journal beside the file, so a folder without write
    // access means no change could ever be saved.
    if (!QFileInfo(folder).isWritable())
        return fail(QStringLiteral("the folder %1 is read-only").arg(QDir::toNativeSeparators(folder)));

    bool created = false;
    auto mode = SqliteDatabase::Mode::ReadWrite;
    if (info.isSymLink() && !info.exists()) {
        // A link to a file that is not there (an unmounted drive, say):
        // making a fresh database here would hide the user's data.
        return fail(QStringLiteral("it links to %1, which does not exist")
                        .arg(QDir::toNativeSeparators(info.symLinkTarget())));
    } else if (!info.exists()) {
        if (QFileInfo(templateFile).isFile()) {
            // QFile::copy never replaces an existing file and writes through
            // a temporary file, so a failed copy leaves nothing behind.
            QFile source(templateFile);
            if (!source.copy(dataFile))
                return fail(QStringLiteral("the template %1 cannot be copied: %2")
                                .arg(QDir::toNativeSeparators(templateFile), source.errorString()));
            // An installed template is read-only; the user's copy must not be.
            QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ReadUser | QFileDevice::WriteUser);
        } else {
            mode = SqliteDatabase::Mode::ReadWriteCreate;
        }
        created = true;
    } else if (!info.isFile()) {
        return fail(QStringLiteral("it is not a file"));
    } else if (!info.isWritable()) {
        return fail(QStringLiteral("the file is read-only"));
    }

    if (const TResult opened = m_db.open(dataFile, mode); !opened) {
        if (created)
            QFile::remove(dataFile);
        return fail(opened.error());
    }
    if (const TResult readable = verifyReadable(created ? StructureCheck::Now : check); !readable) {
        // Only a file made just now is removed; the user's own file stays
        // exactly as it was.
        if (created) {
            m_db.close();
            QFile::remove(dataFile);
        }
        return readable;
    }
    // Before the first write below: a newer program's file stays as it is.
    if (const TResult known = refuseNewer(ZodiacSchema::CurrentVersion); !known)
        return known;
    // Write-ahead logging: a save waits for one flush of the log instead of
    // the journal's and the file's, and the command line may read the file
    // while the window writes. synchronous=FULL flushes the log on every
    // commit, so a saved note survives a power cut. A file system without
    // shared memory keeps its journal; that is not an error. Switching
    // writes the file's header, so a deferred check is taken first; a
    // journal that stays (no shared memory) writes the file before any
    // commit, so its check is never deferred.
    if (m_deferred) {
        SqliteStatement mode = m_db.prepare(QStringLiteral("PRAGMA journal_mode"));
        const bool wal = mode.step() == SqliteStatement::Step::Row
                         && mode.columnText(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        mode = {};
        if (!wal) {
            const TResult verdict = StructureVerdict();
            m_deferred.reset();
            if (!verdict) {
                Close();
                return verdict;
            }
        }
    }
    (void)m_db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    (void)m_db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    if (m_deferred)
        sqlite3_commit_hook(m_db.handle(), &DeferredCheck::commitGate, m_deferred.get());
    return {};
}

TResult ZodiacDB::verifyReadable(StructureCheck check)
{
    if (sqlite3_db_readonly(m_db.handle(), "main") == 1)
        return fail(QStringLiteral("the file is read-only"));
    if (const TResult schema = readSchema(); !schema)
        return schema;
    if (check == StructureCheck::Now)
        return checkStructure();
    m_deferred = std::make_unique<DeferredCheck>();
    m_deferred->path = m_path;
    m_deferred->failureText = [this](const QString &reason) { return failureText(reason); };
    return {};
}

void ZodiacDB::StartStructureCheck(std::function<void(const TResult &)> settled)
{
    if (!m_deferred || m_deferred->worker)
        return;
    DeferredCheck *check = m_deferred.get();
    check->worker.reset(QThread::create([check, settled = std::move(settled)] {
        // The verdict may come from a commit that ran the check first.
        const TResult verdict = check->await();
        QMutexLocker lock(&check->mutex);
        const bool interrupted = check->interrupted; // closing: no verdict to tell
        lock.unlock();
        if (settled && !interrupted)
            settled(verdict);
    }));
    check->worker->start(QThread::LowPriority);
}

TResult ZodiacDB::StructureVerdict()
{
    return m_deferred ? m_deferred->await() : TResult();
}

TResult ZodiacDB::readSchema()
{
    // Reading the schema makes SQLite check the header and parse every
    // table definition; a file that is not a database fails here, before
    // anything is written.
    SqliteStatement st = m_db.prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
    if (!st.isValid())
        return fail(m_db.lastError());
    SqliteStatement::Step s;
    while ((s = st.step()) == SqliteStatement::Step::Row) {
    }
    if (s != SqliteStatement::Step::Done)
        return fail(st.lastError());
    return {};
}

TResult ZodiacDB::checkStructure()
{
    // A damaged file is reported now rather than made worse by writing to it.
    bool damaged = false;
    if (const TResult checked = quickCheck(m_db, damaged); !checked)
        return fail(checked.error());
    return {};
}

TResult ZodiacDB::OpenForReading(const QString &dataFile, bool checkStructure)
{
    Close();
    m_path = dataFile;
    const QFileInfo info(dataFile);
    if (!info.exists())
        return fail(QStringLiteral("it does not exist"));
    if (!info.isFile())
        return fail(QStringLiteral("it is not a file"));
    if (const TResult opened = m_db.open(dataFile, SqliteDatabase::Mode::ReadWrite); !opened)
        return fail(opened.error());
    if (const TResult readOnly = m_db.exec(QStringLiteral("PRAGMA query_only=ON")); !readOnly)
        return fail(readOnly.error());
    if (const TResult schema = readSchema(); !schema)
        return schema;
    for (const TableDef &t : ZodiacSchema::Tables()) {
        // A file of an earlier layout is read as it is: a later table that
        // it lacks reads as empty.
        if (t.since > 1)
            continue;
        bool ok = true;
        if (!tablePresent(t.name, ok))
            return fail(ok ? QStringLiteral("the table %1 is missing").arg(nameOf(t)) : m_db.lastError());
    }
    if (checkStructure)
        return this->checkStructure();
    return {};
}

void ZodiacDB::Close()
{
    if (m_deferred) {
        m_deferred->stop();
        // The last connection to close folds the log into the file: not
        // into a damaged one, nor one whose check never finished.
        bool sound = false;
        {
            QMutexLocker lock(&m_deferred->mutex);
            sound = m_deferred->state == DeferredCheck::State::Settled && m_deferred->verdict;
        }
        if (!sound && m_db.isOpen())
            sqlite3_db_config(m_db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    m_db.close();
    m_deferred.reset();
}

bool ZodiacDB::ExecuteStatement(const QString &sql)
{
    if (const TResult done = m_db.exec(sql); !done)
        return rowFailed(done.error());
    return true;
}

// ---------------------------------------------------------------- schema

bool ZodiacDB::tablePresent(const char *table, bool &ok)
{
    ok = true;
    SqliteStatement st = m_db.prepare(QStringLiteral("SELECT name FROM sqlite_master"));
    if (!st.isValid()) {
        ok = false;
        return false;
    }
    SqliteStatement::Step s;
    while ((s = st.step()) == SqliteStatement::Step::Row)
        if (st.columnText(0).compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            return true;
    ok = s == SqliteStatement::Step::Done;
    return false;
}

QString ZodiacDB::NewerLayoutText(const QString &path, int fileVersion, int knownVersion)
{
    const QString product = UserPrompt::ApplicationTitle();
    return QStringLiteral("The data file %1 was written by a newer version of %2 (data layout %3; this version "
                          "knows layouts up to %4). This version does not change it: use the newer %2 to work "
                          "with it.")
        .arg(QDir::toNativeSeparators(path), product)
        .arg(fileVersion)
        .arg(knownVersion);
}

TResult ZodiacDB::refuseNewer(int known)
{
    int version = 0;
    if (const TResult read = SchemaMigration::ReadVersion(m_db, version); !read)
        return fail(read.error());
    if (version <= known)
        return {};
    const QString text = NewerLayoutText(m_path, version, known);
    Close();
    return TResult::Failure(text);
}

TResult ZodiacDB::CheckSchema(bool createDefaultLayer)
{
    return CheckSchema(SchemaMigration::Steps(), createDefaultLayer);
}

TResult ZodiacDB::CheckSchema(std::span<const MigrationStep> steps, bool createDefaultLayer)
{
    if (!m_db.isOpen())
        return fail(QStringLiteral("the database is not open"));
    if (const TResult migrated = migrate(steps); !migrated)
        return migrated;
    if (createDefaultLayer && !ensureDefaultLayer()) {
        if (const TResult sound = StructureVerdict(); !sound) {
            Close();
            return sound;
        }
        return fail(QStringLiteral("the layer \"Primary\" cannot be created: %1").arg(lastError()));
    }
    return {};
}

namespace {
// Where a file stands against the steps: its version, and the step after
// which the run starts (the latest when there is nothing to do).
struct LayoutState
{
    int version = 0;
    int from = 0;
};

TResult layoutState(SqliteDatabase &db, int latest, LayoutState &state)
{
    if (const TResult read = SchemaMigration::ReadVersion(db, state.version); !read)
        return read;
    bool complete = true;
    for (const TableDef &t : ZodiacSchema::Tables()) {
        if (t.since > latest)
            continue;
        bool present = false;
        if (const TResult asked = SchemaMigration::HasTable(db, t.name, present); !asked)
            return asked;
        complete = complete && present;
    }
    // A lost table: every step again, each adds only what is missing.
    state.from = complete ? state.version : 0;
    return {};
}
}

TResult ZodiacDB::migrate(std::span<const MigrationStep> steps)
{
    const int latest = steps.empty() ? 0 : steps.back().version;
    // Asked first without a transaction: a file that is up to date is only read.
    LayoutState state;
    if (const TResult asked = layoutState(m_db, latest, state); !asked)
        return fail(asked.error());
    if (const TResult known = refuseNewer(latest); !known)
        return known;
    if (state.from == latest)
        return {};

    // Writing: a damaged file is reported rather than changed.
    if (const TResult sound = StructureVerdict(); !sound) {
        Close();
        return sound;
    }
    SqliteTransaction tx(m_db, SqliteTransaction::Kind::Immediate);
    if (!tx.began())
        return fail(QStringLiteral("it cannot be updated: %1").arg(m_db.lastError()));
    // Another program may have updated the file since the question above.
    if (const TResult asked = layoutState(m_db, latest, state); !asked) {
        tx.rollback();
        return fail(asked.error());
    }
    if (state.version > latest) {
        tx.rollback();
        return refuseNewer(latest);
    }
    if (state.from == latest)
        return {};
    const auto failed = [&](const QString &reason) {
        tx.rollback();
        return fail(QStringLiteral("updating it from layout %1 to %2 failed: %3. The file is left as it was.")
                        .arg(state.version)
                        .arg(latest)
                        .arg(reason));
    };
    if (const TResult ran = SchemaMigration::Run(m_db, state.from, steps); !ran)
        return failed(ran.error());
    if (!tx.commit())
        return failed(m_db.lastError());
    return {};
}

bool ZodiacDB::ensureDefaultLayer()
{
    SqliteStatement st = m_db.prepare(QStringLiteral("SELECT 1 FROM LAYERS LIMIT 1"));
    if (!st.isValid())
        return rowFailed(m_db.lastError());
    switch (st.step()) {
    case SqliteStatement::Step::Row: return true;
    case SqliteStatement::Step::Error: return rowFailed(st.lastError());
    case SqliteStatement::Step::Done: break;
    }
    if (const TResult sound = StructureVerdict(); !sound)
        return rowFailed(sound.error());
    StoredRow layer = StoredRow::ForTable(ZodiacTable::Layers);
    layer.setText("Name", QStringLiteral("Primary"));
    layer.setBoolean("Visible", true);
    layer.setText("GUID", NewGuidText());
    return InsertRow(layer) != 0;
}

// ---------------------------------------------------------------- lookups

namespace {
// The table and column of the schema that the names mean, or nulls.
struct Target
{
    const TableDef *table = nullptr;
    const ColumnDef *column = nullptr;
};

Target resolve(QAnyStringView table, QAnyStringView column)
{
    Target t;
    t.table = ZodiacSchema::FindTable(table);
    if (t.table)
        t.column = t.table->column(column);
    if (!t.column)
        t.table = nullptr;
    return t;
}
}

int ZodiacDB::LookupIdByValue(QAnyStringView table, QAnyStringView column, const QVariant &value)
{
    const Target t = resolve(table, column);
    if (!t.table)
        return 0;
    SqliteStatement st = m_db.prepare(QStringLiteral("SELECT ID FROM %1 WHERE %2 = ? ORDER BY ID LIMIT 1")
                                          .arg(nameOf(*t.table), nameOf(*t.column)));
    if (!st.isValid())
        return 0;
    st.bind(1, value);
    return st.step() == SqliteStatement::Step::Row ? st.columnInt(0) : 0;
}

QString ZodiacDB::LookupTextByValue(QAnyStringView table, QAnyStringView column, const QVariant &value)
{
    const Target t = resolve(table, column);
    if (!t.table || !t.table->column("Text"))
        return {};
    SqliteStatement st = m_db.prepare(
        QStringLiteral("SELECT Text FROM %1 WHERE %2 = ? ORDER BY ID LIMIT 1")
            .arg(nameOf(*t.table), nameOf(*t.column)));
    if (!st.isValid())
        return {};
    st.bind(1, value);
    return st.step() == SqliteStatement::Step::Row ? st.columnText(0) : QString();
}

// ---------------------------------------------------------------- rows

bool ZodiacDB::rowFailed(const QString &error)
{
    QMutexLocker lock(&m_errorMutex);
    m_lastError = error;
    return false;
}

QString ZodiacDB::lastError() const
{
    QMutexLocker lock(&m_errorMutex);
    return m_lastError;
}

int ZodiacDB::InsertRow(StoredRow &row)
{
    const TableDef &t = row.table();
    QStringList names;
    QStringList marks;
    std::vector<int> indexes;
    for (size_t i = 1; i < t.columns.size(); ++i) {
        const QVariant &v = row.valueAt(static_cast<int>(i));
        if (!v.isValid() || v.isNull())
            continue;
        names << nameOf(t.columns[i]);
        marks << QStringLiteral("?");
        indexes.push_back(static_cast<int>(i));
    }
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING ID").arg(nameOf(t))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ID")
              .arg(nameOf(t), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    SqliteStatement st = m_db.prepare(sql);
    if (!st.isValid()) {
        rowFailed(m_db.lastError());
        return 0;
    }
    for (size_t k = 0; k < indexes.size(); ++k)
        st.bind(static_cast<int>(k) + 1, row.valueAt(indexes[k]));
    // RETURNING hands back this statement's own id even when a worker
    // inserts on the shared connection at the same moment.
    if (st.step() != SqliteStatement::Step::Row) {
        rowFailed(st.lastError());
        return 0;
    }
    const std::int64_t id = st.columnInt64(0);
    if (!st.exec()) {
        rowFailed(st.lastError());
        return 0;
    }
    if (id <= 0 || id > std::numeric_limits<int>::max()) {
        rowFailed(QStringLiteral("record id %1 is out of range").arg(id));
        return 0;
    }
    row.setId(static_cast<int>(id));
    row.clearModified();
    return row.id();
}

bool ZodiacDB::UpdateRow(StoredRow &row, bool allColumns)
{
    const TableDef &t = row.table();
    QStringList sets;
    std::vector<int> indexes;
    for (size_t i = 1; i < t.columns.size(); ++i) {
        const int ci = static_cast<int>(i);
        if (!allColumns && !row.isModified(ci))
            continue;
        sets << nameOf(t.columns[i]) + QStringLiteral(" = ?");
        indexes.push_back(ci);
    }
    if (sets.isEmpty())
        return true;
    SqliteStatement st = m_db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?")
                                          .arg(nameOf(t), sets.join(QStringLiteral(", "))));
    if (!st.isValid())
        return rowFailed(m_db.lastError());
    int k = 1;
    for (int i : indexes)
        st.bind(k++, row.valueAt(i));
    st.bind(k, row.id());
    if (!st.exec())
        return rowFailed(st.lastError());
    row.clearModified();
    return true;
}

bool ZodiacDB::DeleteRow(QAnyStringView table, int id)
{
    const TableDef *t = ZodiacSchema::FindTable(table);
    if (!t)
        return rowFailed(QStringLiteral("no such table"));
    SqliteStatement st = m_db.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(nameOf(*t)));
    if (!st.isValid())
        return rowFailed(m_db.lastError());
    st.bind(1, id);
    if (!st.exec())
        return rowFailed(st.lastError());
    return true;
}

std::optional<StoredRow> ZodiacDB::ReadRow(QAnyStringView table, int id)
{
    std::vector<StoredRow> rows = ReadRows(table, "ID", id);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::vector<StoredRow> ZodiacDB::ReadRows(QAnyStringView table)
{
    std::vector<StoredRow> rows;
    const TableDef *t = ZodiacSchema::FindTable(table);
    if (!t) {
        rowFailed(QStringLiteral("no such table"));
        return rows;
    }
    SqliteStatement st = m_db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(nameOf(*t)));
    if (!st.isValid()) {
        rowFailed(m_db.lastError());
        return rows;
    }
    std::vector<int> mapping;
    SqliteStatement::Step s;
    while ((s = st.step()) == SqliteStatement::Step::Row) {
        if (mapping.empty())
            mapping = StoredRow::ColumnMapping(*t, st);
        rows.push_back(StoredRow::FromStatement(*t, st, mapping));
    }
    if (s == SqliteStatement::Step::Error)
        rowFailed(st.lastError());
    return rows;
}

std::vector<StoredRow> ZodiacDB::ReadRows(QAnyStringView table, QAnyStringView column,
                                          const QVariant &value)
{
    std::vector<StoredRow> rows;
    const Target t = resolve(table, column);
    if (!t.table) {
        rowFailed(QStringLiteral("no such table or column"));
        return rows;
    }
    SqliteStatement st = m_db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY ID")
                                          .arg(nameOf(*t.table), nameOf(*t.column)));
    if (!st.isValid()) {
        rowFailed(m_db.lastError());
        return rows;
    }
    st.bind(1, value);
    std::vector<int> mapping;
    SqliteStatement::Step s;
    while ((s = st.step()) == SqliteStatement::Step::Row) {
        if (mapping.empty())
            mapping = StoredRow::ColumnMapping(*t.table, st);
        rows.push_back(StoredRow::FromStatement(*t.table, st, mapping));
    }
    if (s == SqliteStatement::Step::Error)
        rowFailed(st.lastError());
    return rows;
}
