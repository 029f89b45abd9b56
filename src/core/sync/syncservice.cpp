/*
 * Syncs layers with their CalDAV calendars and sums up the result. For each link, runLayer builds
 * a client and a LayerRun, which loads the link's items, the layer's change journal and the entry
 * GUIDs. It downloads (sync-collection from the stored token, a full ETag listing where that is
 * refused, then multiget in batches) and uploads the journal entries the download left unsettled.
 * Each run gathers its local changes in one RunWrite, applied once at the end together with the
 * link's token and back-off, even after an early stop. Conflict copies are journalled by that
 * write and pushed by a second run at once.
 */
#include "core/sync/syncservice.h"

#include "core/datetime/guid.h"
#include "core/db/sqlitedb.h"
#include "core/exchange/icalformat.h"
#include "core/store/layerlist.h"
#include "core/store/schemamigration.h"
#include "core/store/synclinks.h"
#include "core/store/zodiacdb.h"
#include "core/sync/caldavclient.h"
#include "core/sync/syncical.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <map>

using namespace SyncLinks;

// True also with no layers at all, and for skipped layers, which carry no error.
bool TSyncOutcome::ok() const
{
    return std::all_of(layers.begin(), layers.end(), [](const Layer &l) { return l.error.isEmpty(); });
}

QStringList TSyncOutcome::conflicts() const
{
    QStringList all;
    for (const Layer &l : layers)
        all += l.conflicts;
    return all;
}

QString TSyncOutcome::Summary() const
{
    if (layers.empty())
        return QStringLiteral("No layer is linked to a calendar on a server.");
    int up = 0, down = 0, failed = 0, skipped = 0, pending = 0;
    QString firstError;
    for (const Layer &l : layers) {
        up += l.uploaded;
        down += l.downloaded;
        pending += l.pending;
        if (l.skipped)
            ++skipped;
        if (!l.error.isEmpty()) {
            ++failed;
            if (firstError.isEmpty())
                firstError = (l.layerName.isEmpty() ? QString() : l.layerName + QStringLiteral(": ")) + l.error;
        }
    }
    // Skipped and failed layers are not counted as synced.
    const int synced = int(layers.size()) - failed - skipped;
    const int copies = int(conflicts().size());
    QString line = synced == 1 ? QStringLiteral("Synced 1 layer: %1 up, %2 down")
                               : QStringLiteral("Synced %3 layers: %1 up, %2 down").arg(synced);
    // One synced layer with 2 up, 0 down and one journal entry left gives "Synced 1 layer: 2 up, 0
    // down, 1 change(s) waiting."
    line = line.arg(up).arg(down);
    if (copies > 0)
        line += copies == 1 ? QStringLiteral(", 1 conflict copy") : QStringLiteral(", %1 conflict copies").arg(copies);
    if (pending > 0)
        line += QStringLiteral(", %1 change(s) waiting").arg(pending);
    line += QLatin1Char('.');
    if (skipped > 0)
        line += QStringLiteral(" %1 layer(s) wait to retry.").arg(skipped);
    if (failed > 0)
        line = failed == int(layers.size()) ? firstError : line + QLatin1Char(' ') + firstError;
    return line;
}

namespace SyncService {

namespace {

// Hrefs per calendar-multiget request: 250 changed resources take three requests, of 100, 100 and
// 50.
constexpr int MultigetBatch = 100;

const Clock &clockOf(const TSyncOptions &o)
{
    // An injected clock for tests when one is given, else the system clock.
    return o.clock ? *o.clock : SystemClock::instance();
}

// Minutes to wait after `failures` failed runs in a row: 1, 2, 4, ... 60.
double backOffMinutes(int failures)
{
    // Called here with at least one failure: 1 gives 1<<0 = 1 minute and 3 give 4. From 7 on the
    // shift stops at 64, which is capped to 60.
    return std::min(60.0, double(1 << std::min(failures - 1, 6)));
}

// Opens the data file on a connection of our own, brought to the current
// layout first when it is older.
TResult openData(const QString &dataFile, SqliteDatabase &db)
{
    if (!QFileInfo(dataFile).isFile())
        return TResult::Failure(QStringLiteral("The data file %1 does not exist.").arg(dataFile));
    if (const TResult opened = db.open(dataFile, SqliteDatabase::Mode::ReadWrite); !opened)
        return TResult::Failure(QStringLiteral("The data file %1 cannot be opened: %2").arg(dataFile, opened.error()));
    int version = 0;
    if (const TResult read = SchemaMigration::ReadVersion(db, version); !read)
        return read;
    // A newer layout is refused rather than opened, since this code does not know its tables.
    if (version > ZodiacSchema::CurrentVersion)
        return TResult::Failure(ZodiacDB::NewerLayoutText(dataFile, version, ZodiacSchema::CurrentVersion));
    if (version < ZodiacSchema::CurrentVersion) {
        // This connection is closed so another can bring the layout up to date. The inner block
        // ends that updating connection before this one opens again.
        db.close();
        {
            ZodiacDB update;
            if (const TResult opened = update.Open(dataFile, QString()); !opened)
                return opened;
            if (const TResult checked = update.CheckSchema(); !checked)
                return checked;
        }
        if (const TResult opened = db.open(dataFile, SqliteDatabase::Mode::ReadWrite); !opened)
            return TResult::Failure(
                QStringLiteral("The data file %1 cannot be opened: %2").arg(dataFile, opened.error()));
    }
    return {};
}

// Put before the local text of a note's conflict copy, so the user can tell which version it
// holds.
QString conflictText(const QString &text)
{
    return QStringLiteral("Conflict copy: this note was changed here and on the server at the same time. "
                          "The server's version is kept under the original subject; this is the version "
                          "changed here.\n")
        + text;
}

using Key = std::pair<int, int>; // kind, entry id
Key keyOf(EntryKind kind, int id)
{
    return {int(kind), id};
}

// One layer's run.
class LayerRun
{
public:
    LayerRun(SqliteDatabase &db, const SyncLinks::Link &link, TCalDavClient &client, const TSyncOptions &options,
             TSyncOutcome::Layer &outcome)
        : m_db(db), m_link(link), m_client(client), m_options(options), m_out(outcome)
    {
    }

    // False when the run stopped early (the reason in the outcome).
    bool run(TSyncOutcome &whole);

private:
    // One local entry with unsynced changes. It holds all of the entry's journal rows, so settling
    // it settles every one of them, and it is handled once the download or the upload has dealt
    // with it.
    struct Pending
    {
        EntryKind kind;
        int id;
        QString guid;
        std::vector<qint64> journalIds;
        bool handled = false;
    };

    // Always returns false, so callers can write return fail(reply). A timeout counts as
    // unreachable, and 401 or 403 mark a login problem.
    bool fail(const TCalDavClient::Reply &reply)
    {
        m_out.error = reply.error.isEmpty() ? QStringLiteral("The server did not answer as expected.") : reply.error;
        m_out.unreachable = reply.unreachable() || reply.timedOut;
        m_out.authFailed = reply.status == 401 || reply.status == 403;
        return false;
    }
    bool download();
    bool takeRemote(const TCalDavClient::Resource &r);
    bool takeRemoval(const QString &href);
    bool upload();
    bool uploadOne(Pending &p);
    // The local version `mine` kept beside the server's as a new entry.
    bool keepConflictCopy(const NoteRow &mine);
    void keepConflictCopy(const TaskRow &mine);
    // The journal ids go to the write as settled, together with the rest of the run's changes.
    void done(Pending &p)
    {
        p.handled = true;
        m_write.journalDone.insert(m_write.journalDone.end(), p.journalIds.begin(), p.journalIds.end());
    }
    // A row in another layer counts as missing: the entry has left the linked layer.
    bool localNote(int id, NoteRow &row)
    {
        return ReadNote(m_db, id, row) && row.layerId == m_link.layerId;
    }
    bool localTask(int id, TaskRow &row)
    {
        return ReadTask(m_db, id, row) && row.layerId == m_link.layerId;
    }
    Item *itemOfEntry(EntryKind kind, int id)
    {
        const auto it = m_itemByEntry.find(keyOf(kind, id));
        // Points into m_items, which is filled once at the start of run and never resized
        // afterwards.
        return it == m_itemByEntry.end() ? nullptr : &m_items[it->second];
    }
    // The write's item for an existing or new item (copied into the write once).
    int writeItem(const Item &item)
    {
        // An item already stored (id not 0) is replaced in place in the write, so an item touched
        // twice is written once. A new item is appended, and the index returned ties note or task
        // rows to it.
        if (item.id != 0)
            for (size_t i = 0; i < m_write.items.size(); ++i)
                if (m_write.items[i].id == item.id) {
                    m_write.items[i] = item;
                    return int(i);
                }
        m_write.items.push_back(item);
        return int(m_write.items.size() - 1);
    }
    void dropItem(const Item &item)
    {
        // An item never stored has nothing to delete.
        if (item.id != 0)
            m_write.itemDeletes.push_back(item.id);
    }
    void downNote(NoteRow row, const Item &item)
    {
        // The row always lands in the linked layer, and the item index lets the write tie the
        // entry to its resource.
        row.layerId = m_link.layerId;
        const int index = writeItem(item);
        m_write.notes.push_back({std::move(row), index});
        ++m_out.downloaded;
    }
    void downTask(TaskRow row, const Item &item)
    {
        row.layerId = m_link.layerId;
        const int index = writeItem(item);
        m_write.tasks.push_back({std::move(row), index});
        ++m_out.downloaded;
    }

    SqliteDatabase &m_db;
    SyncLinks::Link m_link;
    TCalDavClient &m_client;
    const TSyncOptions &m_options;
    TSyncOutcome::Layer &m_out;

    // The link's items as stored at the start, one per resource href, indexed below by href and by
    // local entry.
    std::vector<Item> m_items;
    QHash<QString, size_t> m_itemByHref;
    std::map<Key, size_t> m_itemByEntry;
    // One per journalled entry, in journal order; m_pendingByEntry finds it by kind and id.
    std::vector<Pending> m_pending;
    std::map<Key, size_t> m_pendingByEntry;
    QHash<QString, EntryKey> m_localByGuid; // the layer's entries, GUID in upper case
    // Everything the run changes locally, applied in one go at the end of run.
    RunWrite m_write;
    // The token to keep, valid only once m_downloaded is set.
    QString m_newToken;
    bool m_downloaded = false;
};

bool LayerRun::run(TSyncOutcome &whole)
{
    m_write.layerId = m_link.layerId;
    std::vector<JournalEntry> journal;
    std::vector<EntryKey> keys;
    // Any read failure stops before the server is asked anything, and nothing is written.
    if (const TResult read = ReadItems(m_db, m_link.id, m_items); !read) {
        m_out.error = read.error();
        return false;
    }
    if (const TResult read = ReadJournal(m_db, m_link.layerId, journal); !read) {
        m_out.error = read.error();
        return false;
    }
    if (const TResult read = ReadEntryKeys(m_db, m_link.layerId, keys); !read) {
        m_out.error = read.error();
        return false;
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_itemByHref.insert(m_items[i].href, i);
        if (m_items[i].entryId != 0)
            m_itemByEntry[keyOf(m_items[i].kind, m_items[i].entryId)] = i;
    }
    for (const EntryKey &k : keys)
        m_localByGuid.insert(k.guid.toUpper(), k);
    // Journal rows of one entry merge: three edits of one note make one Pending with three journal
    // ids.
    for (const JournalEntry &e : journal) {
        const Key key = keyOf(e.kind, e.entryId);
        auto it = m_pendingByEntry.find(key);
        if (it == m_pendingByEntry.end()) {
            it = m_pendingByEntry.emplace(key, m_pending.size()).first;
            m_pending.push_back({e.kind, e.entryId, e.guid, {}});
        }
        m_pending[it->second].journalIds.push_back(e.id);
    }

    // The upload runs only after a complete download.
    bool ok = download() && upload();

    // Whatever was settled is written, also when the run stopped early.
    const TDateTime now = clockOf(m_options).now();
    SyncLinks::Link link = m_link;
    link.lastRun = now;
    if (ok) {
        link.state = LinkState::Linked;
        link.failures = 0;
        link.retryAt = 0;
    } else {
        // Back-off counts runs failed in a row: a third failure waits 4 minutes, stored as 4/1440
        // of a day after now.
        link.failures = m_link.failures + 1;
        link.retryAt = now + backOffMinutes(link.failures) / (24.0 * 60.0);
        m_out.retryAt = link.retryAt;
    }
    // The token advances only after a complete download; otherwise the next run lists from the old
    // token again, and resources already taken come back as the same.
    if (m_downloaded)
        link.syncToken = m_newToken;
    m_write.link = link;
    int pending = 0;
    // Entries still unhandled stay in the journal for the next run.
    for (const Pending &p : m_pending)
        pending += p.handled ? 0 : 1;
    m_out.pending = pending;
    link.lastResult = ok ? QStringLiteral("%1 up, %2 down").arg(m_out.uploaded).arg(m_out.downloaded) : m_out.error;
    m_write.link = link;

    Applied applied;
    // Applied even when ok is false, so settled items and journal rows are kept.
    if (const TResult written = Apply(m_db, m_write, applied); !written) {
        m_out.error = QStringLiteral("What came from the server cannot be written: %1").arg(written.error());
        return false;
    }
    // The totals gather over every layer and every run, the second pass included.
    whole.change.notes.added += applied.notesAdded;
    whole.change.notes.changed += applied.notesChanged;
    whole.change.notes.removed += applied.notesRemoved;
    whole.change.tasks.added += applied.tasksAdded;
    whole.change.tasks.changed += applied.tasksChanged;
    whole.change.tasks.removed += applied.tasksRemoved;
    return ok;
}

bool LayerRun::download()
{
    // An empty token asks for everything, so an item missing from the listing means a removal.
    bool full = m_link.syncToken.isEmpty();
    TCalDavClient::Listing listing = m_client.SyncCollection(m_link.syncToken);
    if (listing.tokenInvalid) {
        full = true;
        listing = m_client.SyncCollection(QString());
    }
    // Any other refusal (neither unreachable nor a login problem) means no sync-collection here.
    if (!listing.reply.ok() && !listing.reply.unreachable() && listing.reply.status != 401
        && listing.reply.status != 403) {
        // No sync-collection here: compare every ETag.
        full = true;
        listing = m_client.ListEtags();
    }
    m_out.requests = m_client.requestCount();
    if (!listing.reply.ok())
        return fail(listing.reply);

    QList<QString> changed;
    QSet<QString> listed;
    // Removals are settled right away. Any other resource is queued for multiget when it is
    // unknown, when its ETag differs from the stored one, or when there is no ETag to compare.
    for (const TCalDavClient::Resource &r : std::as_const(listing.resources)) {
        listed.insert(r.href);
        if (r.removed) {
            if (!takeRemoval(r.href))
                return false;
            continue;
        }
        const auto it = m_itemByHref.constFind(r.href);
        if (it == m_itemByHref.constEnd() || m_items[*it].etag.toUtf8() != r.etag || r.etag.isEmpty())
            changed.append(r.href);
    }
    // Only a full listing names every resource, so only then does an item missing from it mean the
    // resource is gone; an incremental listing reports removals itself.
    if (full)
        for (const Item &item : m_items)
            if (!listed.contains(item.href) && !takeRemoval(item.href))
                return false;

    for (qsizetype from = 0; from < changed.size(); from += MultigetBatch) {
        const TCalDavClient::Listing got = m_client.Multiget(changed.mid(from, MultigetBatch));
        m_out.requests = m_client.requestCount();
        if (!got.reply.ok())
            return fail(got.reply);
        for (const TCalDavClient::Resource &r : got.resources) {
            if (r.removed) {
                if (!takeRemoval(r.href))
                    return false;
            } else if (!takeRemote(r)) {
                return false;
            }
        }
    }
    // Reached only when every batch succeeded.
    m_newToken = listing.syncToken;
    m_downloaded = true;
    return true;
}

bool LayerRun::takeRemote(const TCalDavClient::Resource &r)
{
    SyncIcal::Resource res;
    QString why;
    if (!SyncIcal::ReadResource(r.data, m_options.zone, res, why))
        return true; // not ours to read: left alone on the server, asked again next time
    const auto byHref = m_itemByHref.constFind(r.href);
    Item item;
    if (byHref != m_itemByHref.constEnd())
        item = m_items[*byHref];
    if (item.id != 0 && item.kind != res.kind)
        return true; // an event became a to-do: left as it was
    item.linkId = m_link.id;
    item.kind = res.kind;
    item.uid = res.uid;
    item.href = r.href;
    item.etag = QString::fromUtf8(r.etag);

    // The local entry: the item's, or (no item yet) the layer's entry whose
    // GUID the UID names: a resource we put up in a run that ended before it
    // could note it, or a merge.
    int localId = item.entryId;
    // The GUID lookup runs only for an item not stored yet. It needs the entry to be of the same
    // kind and no other item to claim it already.
    if (item.id == 0) {
        const auto byGuid = m_localByGuid.constFind(IcalFormat::GuidForUid(res.uid).toUpper());
        if (byGuid != m_localByGuid.constEnd() && byGuid->kind == res.kind && !itemOfEntry(byGuid->kind, byGuid->id))
            localId = byGuid->id;
    }
    const auto pendingIt = localId ? m_pendingByEntry.find(keyOf(res.kind, localId)) : m_pendingByEntry.end();
    Pending *pending = pendingIt == m_pendingByEntry.end() ? nullptr : &m_pending[pendingIt->second];

    if (res.kind == EntryKind::Task) {
        TaskRow mine;
        const bool exists = localId != 0 && localTask(localId, mine);
        TaskRow theirs = res.task;
        if (exists) {
            theirs.id = mine.id;
            theirs.guid = mine.guid;
            item.guid = mine.guid;
            item.entryId = mine.id;
            // When they differ, the server's version replaces the local one; if the entry had
            // unsynced changes, these are first kept as a conflict copy.
            if (!SyncIcal::SameTask(mine, theirs)) {
                if (pending)
                    keepConflictCopy(mine);
                downTask(theirs, item);
            } else {
                // Same content: only the item, with its href and new ETag, is stored.
                writeItem(item);
            }
        } else {
            theirs.guid = IcalFormat::GuidForUid(res.uid);
            item.guid = theirs.guid;
            item.entryId = 0;
            downTask(theirs, item);
        }
        // The journal entry is settled either way: its content now matches the server or lives on
        // in a copy.
        if (pending)
            done(*pending);
        return true;
    }

    NoteRow mine;
    const bool exists = localId != 0 && localNote(localId, mine);
    NoteRow theirs = res.note;
    if (exists) {
        theirs.id = mine.id;
        theirs.guid = mine.guid;
        item.guid = mine.guid;
        item.entryId = mine.id;
        const bool same = SyncIcal::SameNote(mine, theirs, m_options.zone);
        if (same) {
            writeItem(item);
        } else {
            if (pending && !keepConflictCopy(mine))
                return false;
            downNote(theirs, item);
        }
    } else {
        // New on the server, or edited there while it was deleted here: the edit is kept.
        theirs.guid = IcalFormat::GuidForUid(res.uid);
        item.guid = theirs.guid;
        item.entryId = 0;
        downNote(theirs, item);
    }
    if (pending)
        done(*pending);
    return true;
}

bool LayerRun::takeRemoval(const QString &href)
{
    // An href never stored needs nothing.
    const auto it = m_itemByHref.constFind(href);
    if (it == m_itemByHref.constEnd())
        return true;
    const Item &item = m_items[*it];
    const auto pendingIt = m_pendingByEntry.find(keyOf(item.kind, item.entryId));
    Pending *pending = pendingIt == m_pendingByEntry.end() ? nullptr : &m_pending[pendingIt->second];
    // Whether the linked entry still exists in this layer.
    const bool exists = item.kind == EntryKind::Note ? [&] { NoteRow n; return localNote(item.entryId, n); }()
                                                     : [&] { TaskRow t; return localTask(item.entryId, t); }();
    if (exists && pending) {
        // Deleted on the server, edited here: the edit goes up again as a
        // new resource (the upload sees no ETag).
        Item again = item;
        again.etag.clear();
        // Changed in m_items too, so uploadOne finds the item without its ETag and PUTs it with
        // If-None-Match.
        m_items[*it] = again;
        writeItem(again);
        return true;
    }
    // Deleted on the server and unchanged here: the local entry goes too, counted as a download.
    if (exists) {
        (item.kind == EntryKind::Note ? m_write.noteDeletes : m_write.taskDeletes).push_back(item.entryId);
        ++m_out.downloaded;
    }
    if (pending)
        done(*pending);
    dropItem(item);
    // With the entry index cleared, a later upload of the same entry sees no item and creates a
    // fresh resource.
    m_itemByEntry.erase(keyOf(item.kind, item.entryId));
    return true;
}

bool LayerRun::keepConflictCopy(const NoteRow &mine)
{
    // Written with the server's version in one transaction and journalled,
    // so it goes up like any new note (the run makes a second pass for it).
    NoteRow copy = mine;
    // Id 0 makes it a new row, and a fresh GUID gives it a UID of its own on the server.
    copy.id = 0;
    copy.guid = NewGuidText();
    copy.subject = mine.subject + QLatin1Char(' ') + ConflictMark();
    copy.text = conflictText(mine.text);
    copy.layerId = m_link.layerId;
    m_out.conflicts.append(copy.subject);
    // An item index of -1: the copy has no resource yet and gets one when it goes up.
    m_write.notes.push_back({copy, -1, true});
    // Never fails here; the bool lets takeRemote stop on a failure.
    return true;
}

void LayerRun::keepConflictCopy(const TaskRow &mine)
{
    TaskRow copy = mine;
    copy.id = 0;
    copy.guid = NewGuidText();
    copy.subject = mine.subject + QLatin1Char(' ') + ConflictMark();
    copy.layerId = m_link.layerId;
    m_out.conflicts.append(copy.subject);
    m_write.tasks.push_back({copy, -1, true});
}

bool LayerRun::upload()
{
    // Entries settled by the download are skipped. The first failure stops the rest, which stay
    // journalled.
    for (Pending &p : m_pending) {
        if (p.handled)
            continue;
        if (!uploadOne(p))
            return false;
    }
    return true;
}

bool LayerRun::uploadOne(Pending &p)
{
    Item *known = itemOfEntry(p.kind, p.id);
    NoteRow note;
    TaskRow task;
    const bool exists = p.kind == EntryKind::Note ? localNote(p.id, note) : localTask(p.id, task);
    if (!exists) {
        if (!known) {
            done(p); // added and gone again before it went up
            return true;
        }
        // If-Match with the stored ETag: the DELETE fails with 412 when the server's copy has
        // changed since.
        const TCalDavClient::Reply del = m_client.Delete(known->href, known->etag.toUtf8());
        m_out.requests = m_client.requestCount();
        // 404 and 410 mean the resource is gone already, which is the wanted end.
        if (del.ok() || del.status == 404 || del.status == 410) {
            ++m_out.uploaded;
            dropItem(*known);
            done(p);
            return true;
        }
        if (del.status == 412) {
            // Edited on the server, deleted here: the edit is kept.
            const TCalDavClient::Reply got = m_client.Get(known->href);
            m_out.requests = m_client.requestCount();
            if (!got.ok())
                return fail(got);
            Item item = *known;
            item.entryId = 0;
            done(p);
            // The local entry is gone, so takeRemote finds no local row and adds the server's
            // version back as a new entry.
            return takeRemote({item.href, got.etag, got.body, false});
        }
        return fail(del);
    }
    const QString guid = p.kind == EntryKind::Note ? note.guid : task.guid;
    Item item;
    // A known item keeps its href and ETag. A new one gets a UID from the GUID and an href the
    // client makes from it.
    if (known) {
        item = *known;
    } else {
        item.linkId = m_link.id;
        item.kind = p.kind;
        item.entryId = p.id;
        item.guid = guid;
        item.uid = SyncIcal::UidForGuid(guid);
        item.href = m_client.hrefFor(item.uid);
    }
    const QByteArray data = p.kind == EntryKind::Note ? SyncIcal::NoteResource(note, item.uid, m_options.zone)
                                                      : SyncIcal::TaskResource(task, item.uid, m_options.zone);
    // An empty ETag makes this a create. A stored one makes it a change, which the server refuses
    // with 412 when its copy has moved on.
    TCalDavClient::Reply put = m_client.Put(item.href, data, item.etag.toUtf8());
    m_out.requests = m_client.requestCount();
    if (put.status == 404 && !item.etag.isEmpty()) {
        // Gone on the server, edited here: the edit goes up as new.
        put = m_client.Put(item.href, data, QByteArray());
        m_out.requests = m_client.requestCount();
    }
    if (put.ok()) {
        // An empty ETag from the server makes the next download fetch the resource again, since an
        // empty ETag always counts as changed.
        item.etag = QString::fromUtf8(put.etag);
        writeItem(item);
        ++m_out.uploaded;
        done(p);
        return true;
    }
    if (put.status == 412) {
        // Changed on the server since we last saw it (or there already):
        // its version is taken in place, ours kept beside it.
        const TCalDavClient::Reply got = m_client.Get(item.href);
        m_out.requests = m_client.requestCount();
        if (!got.ok())
            return fail(got);
        // Known: takeRemote finds the item by its href; not noted yet (a
        // run that ended after its upload): by the entry's GUID.
        return takeRemote({item.href, got.etag, got.body, false});
    }
    return fail(put);
}

TResult runLayer(SqliteDatabase &db, const SyncLinks::Link &link, const TSyncSecrets &secrets, TSyncOutcome &outcome,
                 const std::atomic_bool *cancel, const TSyncOptions &options)
{
    // An outcome entry is added for every link run, skipped or not.
    TSyncOutcome::Layer &out = outcome.layers.emplace_back();
    out.layerId = link.layerId;
    out.layerName = TLayerList(db).LayerNameById(link.layerId);
    // Within its retry time the layer is only reported as skipped, with no request sent.
    if (!options.ignoreBackOff && link.retryAt > 0 && clockOf(options).now() < link.retryAt) {
        out.skipped = true;
        out.retryAt = link.retryAt;
        return {};
    }
    QString secretError;
    // Without a reader the password is empty; a reader's failure is kept in secretError for the
    // message below.
    const QString password =
        secrets.read ? secrets.read(CredentialKey(link.url, link.user), &secretError) : QString();
    TCalDavClient client(QUrl(link.url), link.user, password, options.timeoutMs);
    client.setCancel(cancel);
    bool ok = LayerRun(db, link, client, options, out).run(outcome);
    if (ok && (!out.conflicts.isEmpty() || out.pending > 0)) {
        // Conflict copies were made (journalled in the run's write): they go
        // up now, in a second pass, rather than at the next sync.
        const std::optional<SyncLinks::Link> again = FindLink(db, link.layerId);
        if (again) {
            TSyncOutcome::Layer second;
            ok = LayerRun(db, *again, client, options, second).run(outcome);
            out.uploaded += second.uploaded;
            out.downloaded += second.downloaded;
            out.conflicts += second.conflicts;
            // Counts add up; the state fields come from the second run, the last one made.
            out.pending = second.pending;
            out.requests = second.requests;
            out.error = second.error;
            out.unreachable = second.unreachable;
            out.authFailed = second.authFailed;
            out.retryAt = second.retryAt;
        }
    }
    // A login refusal with no stored password: the secret store's reason is added.
    if (!ok && out.authFailed && password.isEmpty() && !secretError.isEmpty())
        out.error += QStringLiteral(" No password is stored for it: %1").arg(secretError);
    // Failures stay in the layer's outcome; returning success lets Run go on with the next link.
    return {};
}

} // namespace

QString CredentialKey(const QString &url, const QString &user)
{
    QUrl u(url);
    u.setUserName(user);
    return QStringLiteral("SyncLinks/") + u.toString(QUrl::RemovePassword | QUrl::RemoveFragment);
}

QString ConflictMark()
{
    return QStringLiteral("(conflict copy)");
}

TProbe Probe(const QString &url, const QString &user, const QString &password, const TSyncOptions &options)
{
    TProbe probe;
    TCalDavClient client(QUrl(url), user, password, options.timeoutMs);
    const TCalDavClient::CollectionInfo info = client.Probe();
    if (!info.reply.ok() || !info.isCalendar) {
        probe.error = info.reply.error;
        probe.authFailed = info.reply.status == 401 || info.reply.status == 403;
        return probe;
    }
    probe.items = info.resourceCount;
    probe.displayName = info.displayName;
    return probe;
}

TResult Link(const TLinkRequest &request, const TSyncSecrets &secrets, TSyncOutcome &outcome, int &linkedLayerId,
             const std::atomic_bool *cancel, const TSyncOptions &options)
{
    linkedLayerId = 0;
    const QUrl url(request.url.trimmed());
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return TResult::Failure(QStringLiteral("%1 is no http:// or https:// address.").arg(request.url));
    const TProbe probe = Probe(request.url, request.user, request.password, options);
    if (!probe.error.isEmpty())
        return TResult::Failure(probe.error);
    // Upload-to-empty refuses a calendar that already holds resources, so no remote data gets
    // mixed into the layer.
    if (request.mode == LinkMode::UploadToEmpty && probe.items > 0)
        return TResult::Failure(
            QStringLiteral("The calendar on the server is not empty (%1 items): merge or download it instead.")
                .arg(probe.items));

    SqliteDatabase db;
    if (const TResult opened = openData(request.dataFile, db); !opened)
        return opened;
    TLayerList layers(db);
    int layerId = request.layerId;
    {
        // The layer, the link and the journal entries are made in one immediate transaction; any
        // return before the commit leaves it uncommitted.
        SqliteTransaction tx(db, SqliteTransaction::Kind::Immediate);
        if (request.mode == LinkMode::DownloadIntoNewLayer) {
            layers.LoadLayerList();
            if (request.newLayerName.trimmed().isEmpty() || layers.indexOfName(request.newLayerName) >= 0)
                return TResult::Failure(QStringLiteral("A new layer needs a name no layer has."));
            layerId = layers.AddLayer(request.newLayerName.trimmed());
            if (layerId == 0)
                return TResult::Failure(db.lastError());
            outcome.change.layers.added.append(layerId);
        } else {
            if (layers.LayerNameById(layerId).isEmpty())
                return TResult::Failure(QStringLiteral("There is no layer to link."));
            const TLayerCapabilities caps = layers.Capabilities(layerId);
            if (caps.readOnlyMirror)
                return TResult::Failure(QStringLiteral("The Outlook layer cannot be linked to a calendar."));
            if (caps.synced)
                return TResult::Failure(QStringLiteral("The layer is linked already."));
        }
        SyncLinks::Link link;
        link.layerId = layerId;
        QUrl collection = url;
        collection.setUserInfo(QString());
        if (!collection.path().endsWith(QLatin1Char('/')))
            collection.setPath(collection.path() + QLatin1Char('/'));
        link.url = collection.toString();
        link.user = request.user;
        if (const TResult added = AddLink(db, link); !added)
            return added;
        // The layer's notes and tasks go up (a merge matches those the
        // server has by their UID first).
        if (request.mode != LinkMode::DownloadIntoNewLayer && !RecordWholeLayer(db, layerId))
            return TResult::Failure(db.lastError());
        if (!tx.commit())
            return TResult::Failure(db.lastError());
    }
    linkedLayerId = layerId;
    // Stored only after the commit, so a failure here leaves the link in place.
    if (secrets.write) {
        const QString stored = secrets.write(CredentialKey(url.toString(QUrl::RemoveUserInfo), request.user),
                                             request.password);
        if (!stored.isEmpty())
            return TResult::Failure(QStringLiteral("The password cannot be kept: %1").arg(stored));
    }
    TSyncSecrets given;
    // The first run uses the password just given, not the store.
    given.read = [password = request.password](const QString &, QString *) { return password; };
    TSyncOptions first = options;
    first.ignoreBackOff = true;
    std::optional<SyncLinks::Link> link = FindLink(db, layerId);
    if (!link)
        return TResult::Failure(db.lastError());
    return runLayer(db, *link, given, outcome, cancel, first);
}

TResult Unlink(const QString &dataFile, int layerId)
{
    SqliteDatabase db;
    if (const TResult opened = openData(dataFile, db); !opened)
        return opened;
    return RemoveLink(db, layerId);
}

TResult Run(const QString &dataFile, int layerId, const TSyncSecrets &secrets, TSyncOutcome &outcome,
            const std::atomic_bool *cancel, const TSyncOptions &options)
{
    SqliteDatabase db;
    if (const TResult opened = openData(dataFile, db); !opened)
        return opened;
    std::vector<SyncLinks::Link> links;
    if (const TResult read = ReadLinks(db, links); !read)
        return read;
    for (const SyncLinks::Link &link : links) {
        if (layerId != 0 && link.layerId != layerId)
            continue;
        // Cancellation is checked before each layer; a cancel during a layer is for the client to
        // end.
        if (cancel && cancel->load())
            break;
        if (const TResult ran = runLayer(db, link, secrets, outcome, cancel, options); !ran)
            return ran;
    }
    // When a layer was asked for, no outcome entry means no link matched it.
    if (layerId != 0 && outcome.layers.empty())
        return TResult::Failure(QStringLiteral("The layer is not linked to a calendar on a server."));
    return {};
}

} // namespace SyncService
