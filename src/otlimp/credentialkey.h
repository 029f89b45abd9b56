#pragma once

#include <QString>
#include <QUrl>

// Where the password of a network source is kept in the desktop's secret
// store: service "Selvane", this key. The source's address as written in the
// settings (user name included, never a password).
namespace otl {

inline QString CredentialService()
{
    return QStringLiteral("Selvane");
}

inline QString CredentialKey(const QUrl &url)
{
    return QStringLiteral("OTLSources/") + url.toString(QUrl::RemovePassword | QUrl::RemoveFragment);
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

} // namespace otl
