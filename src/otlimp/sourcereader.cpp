/*
 * Loads each listed source into one IcalCalendar and gives one outcome per non-blank line. load
 * sends network addresses to loadUrl, folders to loadFolder and anything else to loadFile. loadUrl
 * sends a GET, falls back to a CalDAV REPORT when the answer holds no VCALENDAR, and keeps the
 * body with its ETag in m_cache so a later GET can be conditional. request runs one blocking
 * exchange in a local event loop, bounded by the transfer time-out, an abort timer, the cancel
 * flag and MaxSize, and turns the result into a status or an error text.
 */
#include "otlimp/sourcereader.h"

#include "otlimp/credentialkey.h"
#include "otlimp/icalcalendar.h"
#include "otlimp/secretstore.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

namespace otl {

namespace {

bool readSmallFile(const QString &path, QByteArray &data, QString &error)
{
    // A dangling link is a link whose target is gone. It is checked first so it gets its own
    // reason instead of "does not exist".
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists()) {
        error = QStringLiteral("the link points to a file that does not exist");
        return false;
    }
    if (!info.exists()) {
        error = QStringLiteral("the file does not exist");
        return false;
    }
    if (info.isDir()) {
        error = QStringLiteral("it is a folder, not a file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the file cannot be read: ") + file.errorString();
        return false;
    }
    // The size is checked before reading, so a file larger than MaxSize is refused without loading
    // any of it.
    if (file.size() > SourceReader::MaxSize) {
        error = QStringLiteral("the file is too large");
        return false;
    }
    data = file.readAll();
    return true;
}

// The calendar-data of a CalDAV multistatus answer, one VCALENDAR each.
QList<QByteArray> calendarData(const QByteArray &xml)
{
    // Matches on the local name only, so calendar-data under any namespace prefix is taken, as
    // unescaped text.
    QList<QByteArray> out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"calendar-data")
            out.append(reader.readElementText().toUtf8());
    }
    return out;
}

// Asks for every VCALENDAR of the collection with its ETag and full data. request sends it with
// Depth 1 so that the collection's members answer.
const QByteArray CalendarQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<C:calendar-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
    "<D:prop><D:getetag/><C:calendar-data/></D:prop>"
    "<C:filter><C:comp-filter name=\"VCALENDAR\"/></C:filter>"
    "</C:calendar-query>";

} // namespace

std::vector<SourceReader::Outcome> SourceReader::load(const QStringList &sources, IcalCalendar &calendar, int timeoutMs,
                                                      const volatile int *cancel)
{
    // Kept for request, which polls it during every network wait of this load.
    m_cancel = cancel;
    std::vector<Outcome> out;
    // Lines are trimmed and blank ones skipped, so they give no outcome. A timeout of 0 or below
    // means DefaultTimeoutMs.
    for (const QString &raw : sources) {
        const QString source = raw.trimmed();
        if (source.isEmpty())
            continue;
        if (IsNetworkSource(source))
            out.push_back(loadUrl(source, calendar, timeoutMs > 0 ? timeoutMs : DefaultTimeoutMs));
        else if (QFileInfo(source).isDir())
            out.push_back(loadFolder(source, calendar));
        else
            out.push_back(loadFile(source, calendar));
    }
    return out;
}

SourceReader::Outcome SourceReader::loadFile(const QString &path, IcalCalendar &calendar, const QString &source)
{
    // The outcome names the path as given. The calendar entries get SourceName(path) unless a
    // folder passed its own name.
    Outcome o{path, false, {}};
    QByteArray data;
    if (!readSmallFile(path, data, o.error))
        return o;
    o.ok = calendar.addText(data, &o.error, source.isEmpty() ? SourceName(path) : source);
    return o;
}

// Every .ics file of the folder, unreadable ones and broken links included:
// a file that cannot be read makes the whole source failed, named with the
// file, so its entries never look deleted. The host leaves a failed source's
// entries as they are, so what the good files gave is not written either.
SourceReader::Outcome SourceReader::loadFolder(const QString &path, IcalCalendar &calendar)
{
    Outcome o{path, true, {}};
    const QDir dir(path);
    const QFileInfo info(path);
    // Listing a folder needs both read and search permission. Refusing here keeps a folder that
    // cannot be read from looking like one with no entries.
    if (!info.isReadable() || !info.isExecutable()) {
        o.ok = false;
        o.error = QStringLiteral("the folder cannot be read");
        return o;
    }
    // Both cases of the extension and hidden files are taken, in name order. System is what lets
    // broken links into the list so that they fail in loadFile.
    const QStringList names = dir.entryList({QStringLiteral("*.ics"), QStringLiteral("*.ICS")},
                                            QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    QStringList failures;
    for (const QString &name : names) {
        // Entries of the readable files still go into the calendar. Only the outcome records the
        // failures.
        const Outcome one = loadFile(dir.filePath(name), calendar, SourceName(path));
        if (!one.ok)
            failures.append(name + QStringLiteral(": ") + one.error);
    }
    if (!failures.isEmpty()) {
        o.ok = false;
        o.error = failures.join(QStringLiteral("; "));
    }
    return o;
}

SourceReader::Outcome SourceReader::loadUrl(const QString &source, IcalCalendar &calendar, int timeoutMs)
{
    const QUrl url = NetworkUrl(source);
    Outcome o{SourceName(source), false, {}};
    if (!url.isValid() || url.host().isEmpty()) {
        o.error = QStringLiteral("not a valid address");
        return o;
    }
    const QString key = url.toString(QUrl::RemovePassword);
    // operator[] creates an empty entry on the first visit. An empty body means there is no copy
    // to fall back on.
    Cached &cached = m_cache[key];
    int status = 0;
    QByteArray answer, etag;
    if (!request(url, "GET", {}, timeoutMs, status, answer, etag, o.error))
        return o;
    // A 304 only counts when a copy is cached. A 304 with nothing cached falls to the REPORT
    // branch, because request cleared answer.
    if (status == 304 && !cached.body.isEmpty()) {
        answer = cached.body;
    } else if (!answer.contains("BEGIN:VCALENDAR")) {
        // A CalDAV collection that does not answer GET with iCalendar.
        QByteArray xml;
        if (!request(url, "REPORT", CalendarQuery, timeoutMs, status, xml, etag, o.error))
            return o;
        const QList<QByteArray> parts = calendarData(xml);
        if (parts.isEmpty()) {
            o.error = QStringLiteral("the server gave no calendar");
            return o;
        }
        // The parts are joined with CRLF into one text with several VCALENDAR blocks and parsed in
        // one addText call.
        answer = parts.join("\r\n");
        etag.clear(); // a collection's report has no ETag of its own
    }
    // A parse failure returns before the cache is touched, so a broken answer never becomes the
    // copy that later 304s reuse.
    if (!calendar.addText(answer, &o.error, o.source))
        return o;
    // On 304 the cache already holds this body. A body is kept only with an ETag: a REPORT answer,
    // whose etag was cleared, leaves body empty, and the next pass downloads it in full.
    if (status != 304) {
        cached.etag = etag;
        cached.body = etag.isEmpty() ? QByteArray() : answer;
    }
    o.ok = true;
    return o;
}

bool SourceReader::request(const QUrl &url, const QByteArray &verb, const QByteArray &body, int timeoutMs,
                           int &status, QByteArray &answer, QByteArray &etag, QString &error)
{
    QNetworkAccessManager manager;
    QNetworkRequest req(url);
    req.setTransferTimeout(timeoutMs);
    // Redirects are followed except those from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Selvane"));
    const QString key = url.toString(QUrl::RemovePassword);
    // The GET is made conditional only when a body is cached, since a 304 would otherwise leave
    // loadUrl nothing to parse.
    if (verb == "GET") {
        const auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd() && !it->etag.isEmpty() && !it->body.isEmpty())
            req.setRawHeader("If-None-Match", it->etag);
    } else {
        req.setRawHeader("Depth", "1");
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml; charset=utf-8"));
    }
    bool asked = false;
    QString passwordProblem;
    QObject::connect(&manager, &QNetworkAccessManager::authenticationRequired, &manager,
                     [&](QNetworkReply *, QAuthenticator *auth) {
                         // Once: the same answer again would only be refused again.
                         if (asked)
                             return;
                         asked = true;
                         // Without a user name no credentials are set, and the reply then fails
                         // with this reason.
                         if (url.userName().isEmpty()) {
                             passwordProblem = QStringLiteral("the server asks for a login and the address has "
                                                              "no user name");
                             return;
                         }
                         QString password = url.password();
                         if (password.isEmpty()) {
                             // A password in the address wins. Otherwise the injected lookup is
                             // used, or else the secret store, which blocks this thread until it
                             // answers or times out.
                             password = m_passwords
                                            ? m_passwords(url)
                                            : SecretStore::instance().Read(CredentialKey(url), &passwordProblem);
                             if (password.isEmpty() && passwordProblem.isEmpty())
                                 passwordProblem = QStringLiteral("no password is kept for it");
                         }
                         if (password.isEmpty())
                             return;
                         auth->setUser(url.userName());
                         auth->setPassword(password);
                     });
    // The buffer must live until the reply is deleted, which happens further down in this
    // function.
    QBuffer upload;
    upload.setData(body);
    QNetworkReply *reply = verb == "GET" ? manager.get(req) : manager.sendCustomRequest(req, verb, &upload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A second guard besides the transfer time-out: a server that trickles
    // bytes forever still ends the wait.
    QTimer::singleShot(timeoutMs * 3, &loop, [reply] { reply->abort(); });
    bool cancelled = false;
    QTimer cancelCheck;
    if (m_cancel) {
        // Polled every 50 ms. cancelled marks the abort as the host's, so the error says
        // "cancelled" rather than naming a network failure.
        QObject::connect(&cancelCheck, &QTimer::timeout, &loop, [&] {
            if (*m_cancel && !reply->isFinished()) {
                cancelled = true;
                reply->abort();
            }
        });
        cancelCheck.start(50);
    }
    QByteArray data;
    bool tooLarge = false;
    // Data is drained as it arrives so the size check can abort early: once more than 64 MiB is
    // held, tooLarge is set.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (reply->isOpen())
            data += reply->readAll();
        if (data.size() > MaxSize) {
            tooLarge = true;
            reply->abort();
        }
    });
    // A reply that has already finished would never emit finished again, so exec would never
    // return. It is skipped in that case.
    if (m_cancel && *m_cancel)
        cancelled = true;
    else if (!reply->isFinished())
        loop.exec();
    cancelCheck.stop();
    if (reply->isOpen())
        data += reply->readAll();
    status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    etag = reply->rawHeader("ETag");
    const QNetworkReply::NetworkError failure = reply->error();
    const QString reason = reply->errorString();
    // status, etag and the reasons are copied out before the reply is deleted.
    delete reply;
    // Too large and cancelled are checked first, because an abort makes the reply look like an
    // ordinary network error.
    if (tooLarge) {
        error = QStringLiteral("the answer is too large");
        return false;
    }
    if (cancelled) {
        error = QStringLiteral("cancelled");
        return false;
    }
    if (status == 304) {
        answer.clear();
        return true;
    }
    // A reason recorded in the authentication handler is named. Without one, the credentials were
    // sent and refused.
    if (failure == QNetworkReply::AuthenticationRequiredError || status == 401) {
        error = !passwordProblem.isEmpty() ? QStringLiteral("the server asks for a login: ") + passwordProblem
                                           : QStringLiteral("the server refused the login");
        return false;
    }
    // A status of 0 means no HTTP answer came at all, for example on a name-lookup or TLS error.
    if (failure != QNetworkReply::NoError && status == 0) {
        error = QStringLiteral("the server cannot be reached (") + reason + u')';
        return false;
    }
    // Any answer outside 2xx fails. Example: a 404 gives "the server answered 404", followed by
    // the reply's reason when there is one.
    if (failure != QNetworkReply::NoError || status < 200 || status >= 300) {
        error = QStringLiteral("the server answered %1").arg(status);
        if (failure != QNetworkReply::NoError && !reason.isEmpty())
            error += QStringLiteral(" (") + reason + u')';
        return false;
    }
    // Counted only for full answers, since 304 returned earlier.
    ++m_downloads;
    answer = data;
    return true;
}

} // namespace otl
