#pragma once

#include <QString>
#include <QUuid>

// A new GUID as 38 characters: braces round upper-case hex groups 8-4-4-4-12.
inline QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
