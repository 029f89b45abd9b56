#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>

namespace otl {

class IcalCalendar;

// Reads the sources of a pass into a calendar: files, folders of .ics files
// and network calendars (an iCalendar subscription, or a CalDAV collection
// asked with a calendar-query when a plain GET does not give iCalendar).
// Network answers are kept with their ETag, so an unchanged calendar is not
// downloaded again on the next pass. TLS errors are errors.
class SourceReader
{
public:
    struct Outcome
    {
        QString source; // as shown to the user (no password)
        bool ok = false;
        QString error;
    };

    // The password of a network source when the server asks for one (the
    // user name comes from the address). Default: the desktop's secret
    // store, asked on its own thread (SecretStore).
    using PasswordLookup = std::function<QString(const QUrl &url)>;
    void setPasswordLookup(PasswordLookup lookup) { m_passwords = std::move(lookup); }

    // Largest text taken from one file or answer.
    static constexpr qint64 MaxSize = 64LL * 1024 * 1024;
    static constexpr int DefaultTimeoutMs = 20000;

    // `cancel`, when it points to a non-zero value, ends network waits at
    // once (those sources fail with "cancelled").
    std::vector<Outcome> load(const QStringList &sources, IcalCalendar &calendar, int timeoutMs,
                              const volatile int *cancel = nullptr);

    // Whole network answers downloaded so far (not answered "not modified").
    int downloads() const { return m_downloads; }

private:
    struct Cached
    {
        QByteArray etag;
        QByteArray body;
    };
    Outcome loadFile(const QString &path, IcalCalendar &calendar, const QString &source = QString());
    Outcome loadFolder(const QString &path, IcalCalendar &calendar);
    Outcome loadUrl(const QString &source, IcalCalendar &calendar, int timeoutMs);
    // One request; the body on success, the reason otherwise.
    bool request(const QUrl &url, const QByteArray &verb, const QByteArray &body, int timeoutMs,
                 int &status, QByteArray &answer, QByteArray &etag, QString &error);

    QHash<QString, Cached> m_cache;
    PasswordLookup m_passwords;
    const volatile int *m_cancel = nullptr;
    int m_downloads = 0;
};

} // namespace otl
