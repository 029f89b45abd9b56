/*
 * Builds small zodiac definitions from XML text in memory for the period and grid tests, plus the
 * Sun's sign start dates. FixedXml writes one element per sign with glyph and picture indexes 0 to
 * 11 in array order and the sign's start and end day and month. Load parses the text and ends the
 * test run with the parser's message if the definition is rejected.
 */
#pragma once

#include "core/calendar/signperiods.h"
#include "core/calendar/zodiacdefinition.h"
#include "support/dates.h"

#include <QByteArray>
#include <QString>
#include <array>

// Small definitions built in memory (no bitmaps needed: an empty folder skips
// the bitmap check) for the period and grid tests.
namespace CalendarTest {

// sd and sm are written as the start_date day and month, ed and em as the end_date ones.
struct FixedSign
{
    const char *name;
    int sd, sm, ed, em;
};

inline QByteArray FixedXml(const std::array<FixedSign, 12> &signs, const char *rootAttributes)
{
    // rootAttributes is inserted unchanged after "<calendar ", so an empty string gives "<calendar
    // >".
    QByteArray xml = QByteArray("<calendar ") + rootAttributes
                     + "><graphics><glyphs file=\"g.png\" width=\"40\" height=\"40\"/>"
                       "<pictures file=\"p.png\" width=\"400\" height=\"300\"/></graphics><signs>";
    int k = 0;
    for (const FixedSign &s : signs) {
        // For example, the first Tropical entry gives an aries element with gluph and pic index 0,
        // start 21/3 and end 19/4.
        xml += QByteArray("<") + s.name + "><gluph index=\"" + QByteArray::number(k)
               + "\"/><pic index=\"" + QByteArray::number(k) + "\"/><start_date day=\""
               + QByteArray::number(s.sd) + "\" month=\"" + QByteArray::number(s.sm)
               + "\"/><end_date day=\"" + QByteArray::number(s.ed) + "\" month=\""
               + QByteArray::number(s.em) + "\"/></" + s.name + ">";
        ++k;
    }
    return xml + "</signs></calendar>";
}

inline TZodiacDefinition Load(const QByteArray &xml, const QString &id = QStringLiteral("Test"))
{
    TZodiacDefinition def;
    QString error;
    // qFatal ends the whole process, so a bad definition stops every test instead of failing one.
    if (!def.LoadFromText(xml, QString(), id, {}, &error))
        qFatal("test definition rejected: %s", qPrintable(error));
    return def;
}

// Fixed zodiac dates, Capricorn from 22 December to 19 January.
inline TZodiacDefinition Tropical()
{
    // Capricorn wraps the year end, from 22/12 to 19/1.
    return Load(FixedXml({{{"aries", 21, 3, 19, 4},
                           {"taurus", 20, 4, 20, 5},
                           {"gemini", 21, 5, 20, 6},
                           {"cancer", 21, 6, 22, 7},
                           {"leo", 23, 7, 22, 8},
                           {"virgo", 23, 8, 22, 9},
                           {"libra", 23, 9, 22, 10},
                           {"scorpio", 23, 10, 21, 11},
                           {"sagittarius", 22, 11, 21, 12},
                           {"capricorn", 22, 12, 19, 1},
                           {"aquarius", 20, 1, 18, 2},
                           {"pisces", 19, 2, 20, 3}}},
                         "type=\"zodiac\" dates=\"fixed\""));
}

inline TZodiacDefinition Months()
{
    // Every end day is 31, February's included, and no root attributes are given.
    return Load(FixedXml({{{"january", 1, 1, 31, 1},
                           {"february", 1, 2, 31, 2},
                           {"march", 1, 3, 31, 3},
                           {"april", 1, 4, 31, 4},
                           {"may", 1, 5, 31, 5},
                           {"june", 1, 6, 31, 6},
                           {"july", 1, 7, 31, 7},
                           {"august", 1, 8, 31, 8},
                           {"september", 1, 9, 31, 9},
                           {"october", 1, 10, 31, 10},
                           {"november", 1, 11, 31, 11},
                           {"december", 1, 12, 31, 12}}},
                         ""));
}

inline TZodiacDefinition Computed()
{
    // Not built from XML: the definition that TZodiacDefinition provides itself.
    return TZodiacDefinition::BuiltIn();
}

// The Sun's sign entries as the ephemeris sign list gives them.
inline TSignEntries SunSigns()
{
    // Only a start day and month per sign; the starts match those of Tropical.
    return {{{QStringLiteral("Aries"), 21, 3},
             {QStringLiteral("Taurus"), 20, 4},
             {QStringLiteral("Gemini"), 21, 5},
             {QStringLiteral("Cancer"), 21, 6},
             {QStringLiteral("Leo"), 23, 7},
             {QStringLiteral("Virgo"), 23, 8},
             {QStringLiteral("Libra"), 23, 9},
             {QStringLiteral("Scorpio"), 23, 10},
             {QStringLiteral("Sagittarius"), 22, 11},
             {QStringLiteral("Capricorn"), 22, 12},
             {QStringLiteral("Aquarius"), 20, 1},
             {QStringLiteral("Pisces"), 19, 2}}};
}

} // namespace CalendarTest
