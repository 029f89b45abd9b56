#pragma once

#include "support/net/radicaleserver.h"

#include <QString>

// The shared test server, with events put as a third client puts them.
class TestRadicale : public RadicaleServer
{
public:
    // An event on `day` (YYYYMMDD) from 9 to 10.
    int putEvent(const QString &collection, const QString &uid, const QString &summary, const QString &day)
    {
        const QByteArray d = day.toUtf8();
        return send("PUT", collection + uid + QStringLiteral(".ics"),
                    EventResource(uid.toUtf8().constData(), summary.toUtf8().constData(), (d + "T090000").constData(),
                                  (d + "T100000").constData()));
    }
};
