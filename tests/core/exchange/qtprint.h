#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for QString and QStringList comparisons.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (const QString &s : list)
        *os << "\n  \"" << s.toStdString() << '"';
    *os << " }";
}
