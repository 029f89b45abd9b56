#pragma once

#include <QString>
#include <ostream>

// Readable failure messages for QString comparisons. Every test file of this
// program includes it, so all of them print QString the same way.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
