#include "core/sync/caldavclient.h"

#include <QNetworkAccessManager>

TCalDavClient::TCalDavClient(const QUrl &collection, const QString &, const QString &, int timeoutMs)
    : m_collection(collection), m_timeoutMs(timeoutMs)
{
}

TCalDavClient::~TCalDavClient() = default;
