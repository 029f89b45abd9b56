#pragma once

#include "core/db/sqlitedb.h"

#include <QString>
#include <array>

// Writes a small ephemeris file with the tables and columns the sign list
// reads, so a test can put exactly the rows it needs around a date. The
// signs are Aries to Pisces with the usual entry days unless a test asks
// for fewer.
class PlanetsFixture
{
public:
    explicit PlanetsFixture(const QString &path, int signRows = 12);

    void setRange(const QString &start, const QString &end);
    void addSun(const QString &date, int signId);
    // Sign ids of Moon, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune, Pluto.
    void addPlanets(const QString &date, const std::array<int, 9> &signIds);
    void addPhase(const QString &date, int phase, int eclipse = 0);

    QString path() const { return m_path; }

private:
    void run(const QString &sql, const QVariantList &values = {});

    QString m_path;
    SqliteDatabase m_db;
};
