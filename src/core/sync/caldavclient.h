#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>

class QNetworkAccessManager;

// A CalDAV client for one collection, used on one thread (a sync worker's or
// the command line's): every call waits for its answer with an event loop of
// its own, at most `timeoutMs` without a byte coming.
//
// Basic authentication over the connection's own headers; the password and
// the Authorization header never reach a message. TLS errors are failures,
// never ignored.
class TCalDavClient
{
public:
    struct Reply
    {
        int status = 0;        // HTTP status; 0 when there was no answer
        QString error;         // why it failed, for the user (no secret in it)
        QByteArray body;
        QByteArray etag;       // the ETag header, as sent
        bool timedOut = false;
        bool cancelled = false;

        bool ok() const { return status >= 200 && status < 300; }
        // No answer at all: offline, refused, timed out, TLS failure.
        bool unreachable() const { return status == 0; }
    };

    // One resource of the collection.
    struct Resource
    {
        QString href;     // path as the server names it (percent-encoded as sent)
        QByteArray etag;  // "" when the server gave none
        QByteArray data;  // calendar data, when asked for
        bool removed = false; // sync-collection: the resource is gone (404 in its propstat)
    };

    struct Listing
    {
        Reply reply;
        QList<Resource> resources;
        QString syncToken;      // sync-collection's new token (or the collection's, from PROPFIND)
        bool tokenInvalid = false; // the server refused our token: list everything again
    };

    struct CollectionInfo
    {
        Reply reply;
        bool isCalendar = false;
        QString displayName;
        QString syncToken;       // empty when the server offers no sync-collection
        int resourceCount = 0;
    };

    TCalDavClient(const QUrl &collection, const QString &user, const QString &password, int timeoutMs = 30000);
    ~TCalDavClient();
    TCalDavClient(const TCalDavClient &) = delete;
    TCalDavClient &operator=(const TCalDavClient &) = delete;

    // Set from another thread: the call under way ends as cancelled.
    void setCancel(const std::atomic_bool *cancel) { m_cancel = cancel; }

    QUrl collection() const { return m_collection; }
    // The absolute address of an href the server gave (or we made).
    QUrl resolve(const QString &href) const;
    // A new resource's href in the collection for a UID.
    QString hrefFor(const QString &uid) const;

    // PROPFIND depth 0 and 1: what the collection is and how many resources it holds.
    CollectionInfo Probe();
    // REPORT sync-collection (RFC 6578) from `token` ("" for everything):
    // hrefs and ETags, no data.
    Listing SyncCollection(const QString &token);
    // PROPFIND depth 1: every resource with its ETag (servers without sync-collection).
    Listing ListEtags();
    // REPORT calendar-multiget: the data and ETags of the given hrefs.
    Listing Multiget(const QList<QString> &hrefs);
    Reply Get(const QString &href);
    // PUT with If-Match: etag (a change) or If-None-Match: * (empty etag: a new resource).
    Reply Put(const QString &href, const QByteArray &ical, const QByteArray &etag);
    // DELETE with If-Match: etag (none when empty).
    Reply Delete(const QString &href, const QByteArray &etag);

    // Requests sent since construction (benchmarks, tests).
    int requestCount() const { return m_requests; }

private:
    Reply send(const QByteArray &verb, const QUrl &url, const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers);

    QUrl m_collection;
    QByteArray m_authorization;
    int m_timeoutMs;
    const std::atomic_bool *m_cancel = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    int m_requests = 0;
};
