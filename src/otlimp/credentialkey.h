#pragma once

#include <QString>
#include <QUrl>

// Names shared by the host and the provider: how a source is named in
// messages and mirrored notes, and where the password of a network source
// is kept in the desktop's secret store (service "Selvane").
namespace otl {

inline QString CredentialService()
{
    return QStringLiteral("Selvane");
}

// webcal:// is https://; other schemes are taken as they are.
inline QUrl NetworkUrl(const QString &source)
{
    QUrl url(source.trimmed());
    if (url.scheme().compare(QLatin1String("webcal"), Qt::CaseInsensitive) == 0)
        url.setScheme(QStringLiteral("https"));
    return url;
}

inline bool IsNetworkSource(const QString &source)
{
    const QString s = source.trimmed().toLower();
    return s.startsWith(QLatin1String("http://")) || s.startsWith(QLatin1String("https://"))
        || s.startsWith(QLatin1String("webcal://"));
}

// The key of a network source's password: the address as the provider asks
// it (webcal:// read as https://, user name included, never a password).
// The sources dialog stores under it and the provider looks it up with it,
// whichever way the address was written.
inline QString CredentialKey(const QUrl &url)
{
    QUrl u = url;
    if (u.scheme().compare(QLatin1String("webcal"), Qt::CaseInsensitive) == 0)
        u.setScheme(QStringLiteral("https"));
    return QStringLiteral("OTLSources/") + u.toString(QUrl::RemovePassword | QUrl::RemoveFragment);
}
inline QString CredentialKey(const QString &source)
{
    return CredentialKey(NetworkUrl(source));
}

// A source as messages and mirrored entries name it: a file or folder by its
// path, a network calendar by its address without a password.
inline QString SourceName(const QString &source)
{
    const QString s = source.trimmed();
    return IsNetworkSource(s) ? NetworkUrl(s).toString(QUrl::RemovePassword) : s;
}

} // namespace otl
