/*
 * Builds a fresh SQLite ephemeris file for sign-list tests and fills its rows through small insert
 * helpers. The constructor creates every table and fills SIGNS and SUN_BASIC. The public add
 * methods then append single rows through run, which prepares, binds by position and executes each
 * statement. Failures are gtest expectations, so a broken file fails the test without stopping
 * construction.
 */
#include "planetsfixture.h"

#include <gtest/gtest.h>

// CREATE TABLE has no IF NOT EXISTS, so the path must not already hold these tables; the tests
// remove the file before reusing it.
PlanetsFixture::PlanetsFixture(const QString &path, int signRows) : m_path(path)
{
    EXPECT_TRUE(m_db.open(path, SqliteDatabase::Mode::ReadWriteCreate)) << qPrintable(m_db.lastError());
    // A throw-away file: no need to wait for the disk.
    EXPECT_TRUE(m_db.exec(QStringLiteral("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;")));
    EXPECT_TRUE(m_db.exec(QStringLiteral(
        "CREATE TABLE DATES ( StartDate TEXT, EndDate TEXT );"
        "CREATE TABLE SIGNS ( Sign_ID INTEGER PRIMARY KEY, Name TEXT );"
        "CREATE TABLE SUN_BASIC ( Sign_ID INTEGER PRIMARY KEY, Day INTEGER, Month INTEGER );"
        "CREATE TABLE SUN ( Date TEXT, Sign_ID INTEGER );"
        "CREATE TABLE PLANETS ( Date TEXT, Moon_Sign_ID INTEGER, Mercury_Sign_ID INTEGER,"
        "  Venus_Sign_ID INTEGER, Mars_Sign_ID INTEGER, Jupiter_Sign_ID INTEGER,"
        "  Saturn_Sign_ID INTEGER, Uranus_Sign_ID INTEGER, Neptune_Sign_ID INTEGER,"
        "  Pluto_Sign_ID INTEGER );"
        "CREATE TABLE MOON_PHASES ( Date TEXT, Phase INTEGER, Eclipse INTEGER );")));
    static const char *const names[] = {"Aries", "Taurus", "Gemini", "Cancer", "Leo", "Virgo",
                                        "Libra", "Scorpio", "Sagittarius", "Capricorn",
                                        "Aquarius", "Pisces"};
    // Each pair is {day, month} of a sign's entry, in the same order as names; index 9, Capricorn,
    // is {21, 12}.
    static const int days[][2] = {{20, 3}, {20, 4}, {21, 5}, {21, 6}, {22, 7}, {23, 8},
                                  {23, 9}, {23, 10}, {22, 11}, {21, 12}, {20, 1}, {18, 2}};
    // signRows above 12 still writes twelve rows, and zero or less leaves SIGNS and SUN_BASIC
    // empty; row ids start at 1, so Aries is Sign_ID 1.
    for (int i = 0; i < signRows && i < 12; ++i) {
        run(QStringLiteral("INSERT INTO SIGNS VALUES ( ?, ? )"), {i + 1, QString::fromLatin1(names[i])});
        run(QStringLiteral("INSERT INTO SUN_BASIC VALUES ( ?, ?, ? )"), {i + 1, days[i][0], days[i][1]});
    }
}

void PlanetsFixture::run(const QString &sql, const QVariantList &values)
{
    SqliteStatement s = m_db.prepare(sql);
    // An ASSERT in a void helper only leaves run, skipping bind and exec, while the calling test
    // goes on with the failure recorded.
    ASSERT_TRUE(s.isValid()) << qPrintable(m_db.lastError());
    for (int i = 0; i < values.size(); ++i)
        s.bind(i + 1, values.at(i));
    EXPECT_TRUE(s.exec()) << qPrintable(s.lastError());
}

void PlanetsFixture::setRange(const QString &start, const QString &end)
{
    run(QStringLiteral("INSERT INTO DATES VALUES ( ?, ? )"), {start, end});
}

void PlanetsFixture::addSun(const QString &date, int signId)
{
    run(QStringLiteral("INSERT INTO SUN VALUES ( ?, ? )"), {date, signId});
}

void PlanetsFixture::addPlanets(const QString &date, const std::array<int, 9> &ids)
{
    // The date fills the first column, and the nine ids follow in PLANETS column order, from Moon
    // to Pluto.
    QVariantList values{date};
    for (int id : ids)
        values << id;
    run(QStringLiteral("INSERT INTO PLANETS VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )"), values);
}

void PlanetsFixture::addPhase(const QString &date, int phase, int eclipse)
{
    run(QStringLiteral("INSERT INTO MOON_PHASES VALUES ( ?, ?, ? )"), {date, phase, eclipse});
}
