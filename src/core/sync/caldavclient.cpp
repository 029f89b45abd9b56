/*
 * Speaks CalDAV to one calendar collection with blocking calls: each public method builds a WebDAV
 * XML body and passes it to send, which waits in a local event loop, watches the cancel flag and
 * turns the HTTP outcome into a Reply with a readable error. Multistatus answers are flattened by
 * parseMultistatus into one Response per resource, and Probe and the listing methods pick out the
 * entries they need. Server hrefs are kept as decoded paths; resolve turns them back into
 * addresses on the collection's own server.
 */
#include "core/sync/caldavclient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

const QByteArray XmlType = "application/xml; charset=utf-8";

// Decodes so hrefs compare with the collection's decoded path: "/cal/a%20b.ics", alone or inside a
// whole address, becomes "/cal/a b.ics".
QString decodedPath(const QString &href)
{
    // An href is a path, or (some servers) a whole address.
    const QUrl url(href);
    const QString path = url.isRelative() ? href : url.path(QUrl::FullyEncoded);
    return QUrl::fromPercentEncoding(path.toUtf8());
}

// Escapes &, <, > and double quotes so a token or path cannot break the XML around it.
QByteArray xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// A multistatus answer: per response its href, status, ETag, data and the
// collection's properties we ask for.
struct Response
{
    QString href;
    int status = 0; // of the response (sync-collection: 404 for a removed one) or of its first propstat
    QByteArray etag;
    QByteArray data;
    bool isCalendar = false;
    bool isCollection = false;
    QString displayName;
    QString syncToken;
};

// The code is the second word; a line with fewer words or a non-numeric code gives 0.
int statusOf(const QString &line)
{
    // "HTTP/1.1 200 OK"
    const QStringList parts = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// Matches elements by local name only, whatever their namespace. A propstat's properties are
// buffered and copied into the response only when that propstat's status is 2xx, so a 404 propstat
// for missing properties cannot blank out values from the successful one. A response is appended
// at its closing tag. On malformed XML it returns false with a message, and responses read before
// the error stay in out.
bool parseMultistatus(const QByteArray &body, QList<Response> &out, QString &syncToken, QString &error)
{
    QXmlStreamReader xml(body);
    Response current;
    bool inResponse = false, inPropstat = false, propstatOk = false;
    QByteArray propEtag, propData;
    QString propName, propToken;
    bool propCalendar = false, propCollection = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("response")) {
                // Clears everything so that no field of the previous response carries over.
                current = {};
                inResponse = true;
            } else if (!inResponse && name == QLatin1String("sync-token")) {
                syncToken = xml.readElementText().trimmed();
            } else if (inResponse && name == QLatin1String("href") && !inPropstat) {
                // Only the response's own href counts, not one nested in a propstat.
                current.href = decodedPath(xml.readElementText().trimmed());
            } else if (inResponse && name == QLatin1String("propstat")) {
                inPropstat = true;
                propstatOk = false;
                propEtag.clear();
                propData.clear();
                propName.clear();
                propToken.clear();
                propCalendar = propCollection = false;
            } else if (inResponse && name == QLatin1String("status")) {
                // Inside a propstat the status only decides whether its properties are kept;
                // directly in the response it becomes the response's status.
                const int status = statusOf(xml.readElementText());
                if (inPropstat)
                    propstatOk = status >= 200 && status < 300;
                else
                    current.status = status;
            } else if (inPropstat && name == QLatin1String("getetag")) {
                propEtag = xml.readElementText().trimmed().toUtf8();
            } else if (inPropstat && name == QLatin1String("calendar-data")) {
                // Left untrimmed so the calendar text reaches the caller as the server sent it.
                propData = xml.readElementText().toUtf8();
            } else if (inPropstat && name == QLatin1String("displayname")) {
                propName = xml.readElementText().trimmed();
            } else if (inPropstat && name == QLatin1String("sync-token")) {
                propToken = xml.readElementText().trimmed();
            } else if (inPropstat && name == QLatin1String("calendar")) {
                propCalendar = true;
            } else if (inPropstat && name == QLatin1String("collection")) {
                propCollection = true;
            }
        } else if (xml.isEndElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("propstat")) {
                inPropstat = false;
                if (propstatOk) {
                    if (!propEtag.isEmpty())
                        current.etag = propEtag;
                    if (!propData.isEmpty())
                        current.data = propData;
                    if (!propName.isEmpty())
                        current.displayName = propName;
                    if (!propToken.isEmpty())
                        current.syncToken = propToken;
                    current.isCalendar |= propCalendar;
                    current.isCollection |= propCollection;
                    // A response that has only propstat statuses gets 200 from its first
                    // successful propstat, so callers test status the same way for both forms.
                    if (current.status == 0)
                        current.status = 200;
                }
            } else if (name == QLatin1String("response")) {
                inResponse = false;
                out.append(current);
            }
        }
    }
    if (xml.hasError()) {
        error = QStringLiteral("the server's answer cannot be read: %1").arg(xml.errorString());
        return false;
    }
    return true;
}

} // namespace

// The trailing slash lets hrefFor append names under the collection and lets Probe match its own
// entry. User info is dropped so that messages built from the address carry no credentials; these
// go instead into a Basic header sent with every request, and only when the user or password is
// non-empty.
TCalDavClient::TCalDavClient(const QUrl &collection, const QString &user, const QString &password, int timeoutMs)
    : m_collection(collection), m_timeoutMs(timeoutMs), m_manager(std::make_unique<QNetworkAccessManager>())
{
    QString path = m_collection.path();
    if (!path.endsWith(QLatin1Char('/')))
        m_collection.setPath(path + QLatin1Char('/'));
    m_collection.setUserInfo(QString());
    if (!user.isEmpty() || !password.isEmpty())
        m_authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    // Nothing kept between requests that a later one could reuse wrongly.
    m_manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

TCalDavClient::~TCalDavClient() = default;

// Keeps the collection's scheme, host and port and sets the href's decoded path, so an href given
// as a whole address still goes to the collection's server.
QUrl TCalDavClient::resolve(const QString &href) const
{
    QUrl url = m_collection;
    url.setPath(decodedPath(href), QUrl::DecodedMode);
    return url;
}

QString TCalDavClient::hrefFor(const QString &uid) const
{
    // Only characters no server escapes differently.
    QString name;
    for (const QChar c : uid)
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_')
                    ? c
                    : QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("item");
    return m_collection.path(QUrl::FullyDecoded) + name + QStringLiteral(".ics");
}

// A 100 ms timer checks the cancel flag while the loop waits and aborts the reply when the flag is
// set. The outcome is classified in this order: cancelled, transfer timeout, no HTTP status, 401
// or 403, any other failing status. Cancelled and timed-out replies get status 0.
TCalDavClient::Reply TCalDavClient::send(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                                         const QList<QPair<QByteArray, QByteArray>> &headers)
{
    Reply result;
    // A cancel before the request returns without sending or counting it.
    if (m_cancel && m_cancel->load()) {
        result.cancelled = true;
        result.error = QStringLiteral("The sync was cancelled.");
        return result;
    }
    ++m_requests;
    QNetworkRequest request(url);
    // The timer restarts whenever data moves, so only a stall of m_timeoutMs aborts a slow
    // transfer.
    request.setTransferTimeout(m_timeoutMs);
    if (!m_authorization.isEmpty())
        request.setRawHeader("Authorization", m_authorization);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_manager->sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_cancel && m_cancel->load()) {
            result.cancelled = true;
            reply->abort();
        }
    });
    poll.start(100);
    // Skips the loop for a reply that is already finished, since nothing would then quit it.
    if (!reply->isFinished())
        loop.exec();
    poll.stop();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.etag = reply->rawHeader("ETag");
    const QNetworkReply::NetworkError error = reply->error();
    if (result.cancelled) {
        result.status = 0;
        result.error = QStringLiteral("The sync was cancelled.");
    } else if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        result.status = 0;
        result.timedOut = true;
        result.error = QStringLiteral("The server %1 did not answer within %2 seconds.")
                           .arg(m_collection.host())
                           .arg(m_timeoutMs / 1000.0);
    } else if (result.status == 0) {
        // No HTTP answer: refused, unknown host, TLS failure. The message
        // names the address (never with a password).
        result.error = QStringLiteral("The server %1 cannot be reached: %2")
                           .arg(m_collection.host(), reply->errorString());
    } else if (result.status == 401 || result.status == 403) {
        result.error = QStringLiteral("The server %1 refused the user name or password (HTTP %2).")
                           .arg(m_collection.host())
                           .arg(result.status);
    } else if (!result.ok()) {
        // For example "answered 412 Precondition Failed to PUT /cal/x.ics".
        result.error = QStringLiteral("The server %1 answered %2 %3 to %4 %5.")
                           .arg(m_collection.host())
                           .arg(result.status)
                           .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                                QString::fromLatin1(verb), url.path());
    }
    reply->deleteLater();
    // The reply goes now, not at some later event loop of the caller's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

// A Depth 1 PROPFIND lists the collection and its members. The entry for the collection itself
// gives the calendar flag, name and token, and each member that is not a collection counts as a
// resource. A readable answer without a calendar entry for the collection still fails, with status
// 0 and an error text.
TCalDavClient::CollectionInfo TCalDavClient::Probe()
{
    CollectionInfo info;
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                            "<d:prop><d:resourcetype/><d:displayname/><d:sync-token/><d:getetag/></d:prop>"
                            "</d:propfind>";
    info.reply = send("PROPFIND", m_collection, body, {{"Depth", "1"}, {"Content-Type", XmlType}});
    if (!info.reply.ok())
        return info;
    QList<Response> responses;
    QString token;
    if (!parseMultistatus(info.reply.body, responses, token, info.reply.error)) {
        info.reply.status = 0;
        return info;
    }
    const QString self = m_collection.path(QUrl::FullyDecoded);
    bool found = false;
    for (const Response &r : responses) {
        // Accepts the href with or without its trailing slash: "/cal" plus '/' equals "/cal/".
        if (r.href == self || r.href + QLatin1Char('/') == self) {
            found = true;
            info.isCalendar = r.isCalendar;
            info.displayName = r.displayName;
            info.syncToken = r.syncToken;
        } else if (!r.isCollection) {
            ++info.resourceCount;
        }
    }
    if (!found || !info.isCalendar) {
        info.reply.error = QStringLiteral("%1 is no calendar collection.").arg(m_collection.toString());
        info.reply.status = 0;
    }
    return info;
}

// Lists only the ETags of what changed since the token. Entries with status 404 are removed
// resources, and the others come with empty data for Multiget to fetch. The answer's top-level
// sync-token becomes the next token.
TCalDavClient::Listing TCalDavClient::SyncCollection(const QString &token)
{
    Listing listing;
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>"
                            + xmlEscaped(token)
                            + "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>"
                              "</d:sync-collection>";
    listing.reply = send("REPORT", m_collection, body, {{"Content-Type", XmlType}});
    // tokenInvalid lets the caller fall back to a full listing; the body must name
    // valid-sync-token, so a plain permission refusal is not taken for an expired token.
    if (!listing.reply.ok()) {
        // RFC 6578: a token the server no longer knows is refused with the
        // valid-sync-token precondition (403 or 409): list everything.
        if ((listing.reply.status == 403 || listing.reply.status == 409 || listing.reply.status == 412)
            && listing.reply.body.contains("valid-sync-token"))
            listing.tokenInvalid = true;
        return listing;
    }
    QList<Response> responses;
    if (!parseMultistatus(listing.reply.body, responses, listing.syncToken, listing.reply.error)) {
        listing.reply.status = 0;
        return listing;
    }
    const QString self = m_collection.path(QUrl::FullyDecoded);
    for (const Response &r : responses) {
        if (r.href == self || r.isCollection)
            continue;
        listing.resources.append({r.href, r.etag, {}, r.status == 404});
    }
    return listing;
}

// The full member listing with ETags, for when no token can be used; nothing is marked removed,
// and the answer's token is discarded.
TCalDavClient::Listing TCalDavClient::ListEtags()
{
    Listing listing;
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getetag/></d:prop></d:propfind>";
    listing.reply = send("PROPFIND", m_collection, body, {{"Depth", "1"}, {"Content-Type", XmlType}});
    if (!listing.reply.ok())
        return listing;
    QList<Response> responses;
    QString token;
    if (!parseMultistatus(listing.reply.body, responses, token, listing.reply.error)) {
        listing.reply.status = 0;
        return listing;
    }
    const QString self = m_collection.path(QUrl::FullyDecoded);
    for (const Response &r : responses)
        if (r.href != self && !r.isCollection)
            listing.resources.append({r.href, r.etag, {}, false});
    return listing;
}

// One REPORT fetches data and ETags for all hrefs. Each href is resolved and sent fully encoded,
// since the listings hand out decoded paths. Every response is returned, 404 ones included.
TCalDavClient::Listing TCalDavClient::Multiget(const QList<QString> &hrefs)
{
    Listing listing;
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<c:calendar-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                      "<d:prop><d:getetag/><c:calendar-data/></d:prop>";
    for (const QString &href : hrefs)
        body += "<d:href>" + xmlEscaped(resolve(href).path(QUrl::FullyEncoded)) + "</d:href>";
    body += "</c:calendar-multiget>";
    listing.reply = send("REPORT", m_collection, body, {{"Depth", "1"}, {"Content-Type", XmlType}});
    if (!listing.reply.ok())
        return listing;
    QList<Response> responses;
    QString token;
    if (!parseMultistatus(listing.reply.body, responses, token, listing.reply.error)) {
        listing.reply.status = 0;
        return listing;
    }
    for (const Response &r : responses)
        listing.resources.append({r.href, r.etag, r.data, r.status == 404});
    return listing;
}

TCalDavClient::Reply TCalDavClient::Get(const QString &href)
{
    return send("GET", resolve(href), {}, {});
}

// Without an etag the PUT only creates (If-None-Match: *) and fails with 412 when the resource
// exists. With an etag it replaces only that version, so a change made meanwhile on the server is
// not overwritten.
TCalDavClient::Reply TCalDavClient::Put(const QString &href, const QByteArray &ical, const QByteArray &etag)
{
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "text/calendar; charset=utf-8"}};
    if (etag.isEmpty())
        headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    else
        headers.append(qMakePair(QByteArray("If-Match"), etag));
    return send("PUT", resolve(href), ical, headers);
}

// With an etag only the version it names is deleted; without one the delete is unconditional.
TCalDavClient::Reply TCalDavClient::Delete(const QString &href, const QByteArray &etag)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!etag.isEmpty())
        headers.append(qMakePair(QByteArray("If-Match"), etag));
    return send("DELETE", resolve(href), {}, headers);
}
