/*
 * Checks the text helpers of the date and time code against fixed tables of cases: five-decimal
 * number text written and read under either decimal separator, times and dates read by regional
 * settings, text cut to a storage length, times rounded to hour and minute text, new GUID texts,
 * and the alarm offset choices in both directions. Each table row is run through the function and
 * compared exactly, or within a tolerance where the value passes through text. The two helpers at
 * the top copy a built-in settings object and replace only its long time format, so every other
 * field stays as the built-in one has it.
 */
#include "core/datetime/alarmchoice.h"
#include "core/datetime/guid.h"
#include "core/datetime/texthelpers.h"
#include "qtprint.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The long time format "h:mm:ss AMPM" as the regional settings write it,
// with the month letters standing for minutes.
TFormatSettings usWithMonthLetters()
{
    // Starting from the US settings keeps their AM and PM strings and separators; only the pattern
    // changes.
    TFormatSettings fs = TFormatSettings::us();
    fs.longTimeFormat = QStringLiteral("h:mm:ss AMPM");
    return fs;
}

// German counterpart: a 24-hour pattern with uppercase hour letters, "mm" minutes and no marker
// token.
TFormatSettings germanWithMonthLetters()
{
    TFormatSettings fs = TFormatSettings::german();
    fs.longTimeFormat = QStringLiteral("HH:mm:ss");
    return fs;
}

} // namespace

// Written text always has five decimals. The sign shows only where a nonzero digit is left, so
// 1e-7 and -1e-7 both give "0.00000". Rounding carries across the point: 99999.999999 becomes
// "100000.00000".
TEST(FixedText, WriteWithFiveDecimals)
{
    struct Case { double value; const char *text; };
    const Case cases[] = {
        {0.5, "0.50000"},
        {0, "0.00000"},
        {-1.25, "-1.25000"},
        {1e-7, "0.00000"},
        {-1e-7, "0.00000"},
        {0.123456, "0.12346"},
        {39508.604166666664, "39508.60417"},     // 1 March 2008 14:30
        {99999.999999, "100000.00000"},
        // Beyond five whole digits the ten significant digits limit first.
        {123456.123456, "123456.12350"},
        {1234567890.6, "1234567891.00000"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FloatToFixedText(c.value, QLatin1Char('.')), QString::fromLatin1(c.text)) << c.value;
        // The separator argument changes only the decimal point character; the digits stay the
        // same and no grouping character is inserted.
        EXPECT_EQ(FloatToFixedText(c.value, QLatin1Char(',')),
                  QString::fromLatin1(c.text).replace(QLatin1Char('.'), QLatin1Char(',')))
            << c.value;
    }
}

// In these cases a text holding the separator other than the current one yields that other one,
// even where both occur as in "1.000,5"; a text with neither keeps the current one.
TEST(FixedText, ReadWithEitherSeparator)
{
    EXPECT_EQ(DetectDecimalSeparator(QStringLiteral("1,5"), QLatin1Char('.')), QLatin1Char(','));
    EXPECT_EQ(DetectDecimalSeparator(QStringLiteral("1.000,5"), QLatin1Char(',')), QLatin1Char('.'));
    EXPECT_EQ(DetectDecimalSeparator(QStringLiteral("15"), QLatin1Char(',')), QLatin1Char(','));

    // Either separator is accepted once, with optional sign, exponent and surrounding blanks.
    // Anything else reads as 0: grouping as in "1.000,5", an inner blank, inf, nan, an exponent
    // that overflows, or a trailing letter.
    struct Case { const char *text; double value; };
    const Case cases[] = {
        {"1.5", 1.5}, {"1,5", 1.5}, {"-1,5", -1.5}, {"+2.25", 2.25}, {" 7 ", 7},
        {"39508.60417", 39508.60417}, {"1e3", 1000}, {"1,5E-1", 0.15}, {".5", 0.5},
        {"", 0}, {"abc", 0}, {"1.5x", 0}, {"1.2.3", 0}, {"1,2,3", 0}, {"1.000,5", 0},
        {"1 5", 0}, {"+-1", 0}, {"inf", 0}, {"nan", 0}, {"1e999", 0}, {"e5", 0},
    };
    // The same results on a machine with either separator.
    for (const QChar current : {QLatin1Char('.'), QLatin1Char(',')}) {
        for (const Case &c : cases) {
            EXPECT_DOUBLE_EQ(FixedTextToFloat(QString::fromLatin1(c.text), current), c.value)
                << c.text << " with " << char(current.unicode());
            // The byte-array overload must give the same value as the string one for each case.
            EXPECT_DOUBLE_EQ(FixedTextToFloat(QByteArray(c.text), current), c.value) << c.text;
        }
    }
    // Written and read back under different separators.
    const TDateTime v = EncodeDateTime(2008, 3, 1, 14, 30);
    // A value written with a comma and read where the point is current comes back within 1e-5, the
    // precision that five decimals keep.
    EXPECT_NEAR(FixedTextToFloat(FloatToFixedText(v, QLatin1Char(',')), QLatin1Char('.')), v, 1e-5);
}

TEST(LocaleText, TimeFields)
{
    // The settings are held by value, so the helper-built copies live as long as the table.
    struct Case { const TFormatSettings fs; const char *name; const char *text; int hour, minute; };
    const TFormatSettings us = TFormatSettings::us();
    const TFormatSettings usMm = usWithMonthLetters();
    const TFormatSettings de = TFormatSettings::german();
    const TFormatSettings deMm = germanWithMonthLetters();
    const Case cases[] = {
        {de, "de", "14:05:00", 14, 5},
        {deMm, "deMm", "14:05:00", 14, 5},
        // The minutes stand in the middle of the pattern but last in the text.
        {deMm, "deMm", "14:05", 14, 0},
        {de, "de", "00:00:00", 0, 0},
        {de, "de", "23:59:59", 23, 59},
        // No marker token: a PM text is not corrected.
        {de, "de", "2:15:00 PM", 2, 15},
        {usMm, "usMm", "12:15:00 AM", 0, 15},
        {usMm, "usMm", "12:15:00 PM", 12, 15},
        {usMm, "usMm", "1:15:00", 13, 15},     // no AM string: PM
        {usMm, "usMm", "9:30:00 PM", 21, 30},
        {usMm, "usMm", "9:30 PM", 21, 0},      // "30 pm" is no number
        {us, "us", "9:30:00 pm", 21, 30},
        {us, "us", "11:59:59 am", 11, 59},
        {us, "us", " 7:05:00 AM", 7, 5},
        {us, "us", "7", 12, 0},                // no separator: no hour field; no "am" is PM
    };
    // Each result is compared exactly with EncodeTime of hour and minute only, so the seconds in
    // the text are never kept: "23:59:59" gives 23:59.
    for (const Case &c : cases) {
        const TDateTime t = LocaleTextToTime(QString::fromLatin1(c.text), c.fs);
        EXPECT_EQ(t, EncodeTime(c.hour, c.minute)) << c.name << ' ' << c.text;
    }
}

TEST(LocaleText, TimeMarkersAndInvalid)
{
    // The marker token in the long time format decides which suffix counts as PM. "am/pm" and
    // "a/p" take those literal letters; "ampm" takes the settings' own strings.
    TFormatSettings fs = TFormatSettings::us();
    fs.longTimeFormat = QStringLiteral("hh:nn:ss am/pm");
    EXPECT_EQ(LocaleTextToTime(QStringLiteral("10:00:00 am"), fs), EncodeTime(10, 0));
    EXPECT_EQ(LocaleTextToTime(QStringLiteral("10:00:00 pm"), fs), EncodeTime(22, 0));
    fs.longTimeFormat = QStringLiteral("hh:nn:ss a/p");
    EXPECT_EQ(LocaleTextToTime(QStringLiteral("10:00:00 p"), fs), EncodeTime(22, 0));
    EXPECT_EQ(LocaleTextToTime(QStringLiteral("10:00:00 a"), fs), EncodeTime(10, 0));
    // "ampm" uses the settings' AM string.
    fs.longTimeFormat = QStringLiteral("hh:nn:ss ampm");
    fs.amString = QStringLiteral("vorm.");
    fs.pmString = QStringLiteral("nachm.");
    // The AM string matches without regard to case: "VORM." matches "vorm.".
    EXPECT_EQ(LocaleTextToTime(QStringLiteral("10:00:00 VORM."), fs), EncodeTime(10, 0));
    EXPECT_EQ(LocaleTextToTime(QStringLiteral("10:00:00 nachm."), fs), EncodeTime(22, 0));

    const TFormatSettings de = germanWithMonthLetters();
    // An hour of 24 or more, a minute of 60 or a negative hour gives 1.0, one whole day. Every
    // valid time of day lies below 1, so this value never collides with one.
    for (const char *bad : {"25:00:00", "24:00:00", "12:60:00", "-1:00:00"})
        EXPECT_EQ(LocaleTextToTime(QString::fromLatin1(bad), de), 1.0) << bad;
    // Fields that are no numbers count 0: a text without numbers is midnight.
    EXPECT_EQ(LocaleTextToTime(QString(), de), 0.0);
    EXPECT_EQ(LocaleTextToTime(QStringLiteral("noon"), de), 0.0);
    // Other separators are the settings'.
    TFormatSettings dot = TFormatSettings::german();
    dot.longTimeFormat = QStringLiteral("hh.nn.ss");
    dot.timeSeparator = QLatin1Char('.');
    // With the separator set to '.', "08.45.00" splits at the points into hour 8 and minute 45.
    EXPECT_EQ(LocaleTextToTime(QStringLiteral("08.45.00"), dot), EncodeTime(8, 45));
}

TEST(LocaleText, Dates)
{
    // Pointers let the table refer to the built-in settings and to the local ISO copy without
    // copying them.
    struct Case { const TFormatSettings *fs; const char *text; TDateTime expected; };
    const TFormatSettings *us = &TFormatSettings::us();
    const TFormatSettings *de = &TFormatSettings::german();
    TFormatSettings iso = TFormatSettings::german();
    iso.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    iso.dateSeparator = QLatin1Char('-');
    // An invalid or incomplete date, or one followed by a time, gives 0. Under the German settings
    // a short year is widened: 80 becomes 2080, 81 becomes 1981 and 3 becomes 2003, while 00 is
    // refused. Years of 100 or more stay as written, and so does any year under the US four-letter
    // pattern, where 08 is year 8.
    const Case cases[] = {
        {us, "2/29/2008", EncodeDate(2008, 2, 29)},
        {us, "2/30/2008", 0},
        {us, "12/31/1999", EncodeDate(1999, 12, 31)},
        {us, "13/1/2008", 0},
        {us, "2/28/08", EncodeDate(8, 2, 28)},        // four-letter year: as written
        {us, "1/1/0", 0},                             // year 0
        {us, "2/28", 0},
        {us, "", 0},
        {de, "01.02.80", EncodeDate(2080, 2, 1)},
        {de, "01.02.81", EncodeDate(1981, 2, 1)},
        {de, "31.12.99", EncodeDate(1999, 12, 31)},
        {de, "29.02.08", EncodeDate(2008, 2, 29)},
        {de, "29.02.07", 0},
        {de, "31.04.08", 0},
        {de, "01.02.2008", EncodeDate(2008, 2, 1)},   // 100 and above stay
        {de, "01.02.00", 0},
        {de, "1.2.3", EncodeDate(2003, 2, 1)},
        {de, "1.2.2008 10:00", 0},
        {&iso, "2008-02-29", EncodeDate(2008, 2, 29)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocaleTextToDate(QString::fromLatin1(c.text), *c.fs), c.expected)
            << c.fs->shortDateFormat.toStdString() << ' ' << c.text;
}

// Cutting keeps the longest prefix whose counted length stays below the limit. In these cases a
// plain letter counts 1, é counts 2 and a character outside the basic plane counts 2. So 255
// letters count 255, which is below 256, and 127 é count 254, while 128 would reach 256. A limit
// of 0 gives empty text.
TEST(StorageLength, Cut)
{
    const QString plain(300, QLatin1Char('a'));
    EXPECT_EQ(CutToStorageLength(plain, 256), plain.left(255));
    const QString wide(300, QChar(0x00E9));
    EXPECT_EQ(CutToStorageLength(wide, 256), wide.left(127));
    EXPECT_EQ(CutToStorageLength(QString(), 256), QString());
    EXPECT_EQ(CutToStorageLength(QStringLiteral("short"), 256), QStringLiteral("short"));
    // 254 letters and one wide character reach 256: the wide one goes.
    const QString mixed = QString(254, QLatin1Char('a')) + QChar(0x00FC);
    EXPECT_EQ(CutToStorageLength(mixed, 256), mixed.left(254));
    EXPECT_EQ(CutToStorageLength(QStringLiteral("abc"), 3), QStringLiteral("ab"));
    EXPECT_EQ(CutToStorageLength(QStringLiteral("abc"), 0), QString());
    // A character outside the basic plane is kept or dropped whole.
    const QString emoji = QString::fromUtf8("ab\xF0\x9F\x98\x80");
    // "ab" plus the emoji counts 4. Under a limit of 4 the emoji goes; under 5 it stays whole.
    EXPECT_EQ(CutToStorageLength(emoji, 4), QStringLiteral("ab"));
    EXPECT_EQ(CutToStorageLength(emoji, 5), emoji);
}

// Rounds to the nearest minute, a half minute up: 9:05:30 gives "09:06" and 9:05:29.999 gives
// "09:05". There is no wrap past midnight, so 23:59:45 gives "24:00". The date added to each case
// must not change the text.
TEST(HourMinuteText, RoundsToTheMinute)
{
    struct Case { int h, m, s, ms; const char *text; };
    const Case cases[] = {
        {9, 5, 29, 0, "09:05"}, {9, 5, 30, 0, "09:06"}, {9, 5, 29, 999, "09:05"},
        {0, 0, 0, 0, "00:00"}, {12, 59, 45, 0, "13:00"}, {23, 59, 45, 0, "24:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TimeToHourMinuteText(EncodeDate(2008, 3, 1) + EncodeTime(c.h, c.m, c.s, c.ms)),
                  QString::fromLatin1(c.text)) << c.text;
    // Before 1899 the fraction still counts from midnight.
    EXPECT_EQ(TimeToHourMinuteText(-1.25), QStringLiteral("06:00"));
}

// The 38 characters are 32 uppercase hex digits, four dashes and two braces, grouped 8-4-4-4-12. A
// hundred calls must give a hundred distinct texts in the set.
TEST(Guid, Text)
{
    const QRegularExpression shape(QStringLiteral(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString g = NewGuidText();
        EXPECT_EQ(g.size(), 38);
        EXPECT_TRUE(shape.match(g).hasMatch()) << g.toStdString();
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 100);
}

TEST(AlarmChoice, OffsetsAndBack)
{
    // The list runs from "0 minutes" to "1 year" and has AlarmChoiceCount entries. Indices 1 to 9
    // step back fixed spans across day, month and year starts: 5, 15 and 30 minutes; 1, 2, 4 and
    // 12 hours; 1 and 3 days. Index 10 steps back one calendar month and 11 one calendar year,
    // with seconds and milliseconds unchanged.
    ASSERT_EQ(AlarmChoiceTexts().size(), AlarmChoiceCount);
    EXPECT_EQ(AlarmChoiceTexts().first(), QStringLiteral("0 minutes"));
    EXPECT_EQ(AlarmChoiceTexts().last(), QStringLiteral("1 year"));

    struct Case { DateTimeParts start; int index; DateTimeParts alarm; };
    const Case cases[] = {
        {{2008, 3, 1, 10, 0}, 0, {2008, 3, 1, 10, 0}},
        {{2008, 3, 1, 10, 0}, 1, {2008, 3, 1, 9, 55}},
        {{2008, 3, 1, 10, 0}, 2, {2008, 3, 1, 9, 45}},
        {{2008, 3, 1, 0, 10}, 3, {2008, 2, 29, 23, 40}},
        {{2008, 1, 1, 0, 30}, 4, {2007, 12, 31, 23, 30}},
        {{2008, 3, 1, 10, 0}, 5, {2008, 3, 1, 8, 0}},
        {{2008, 3, 1, 10, 0}, 6, {2008, 3, 1, 6, 0}},
        {{2008, 3, 1, 10, 0}, 7, {2008, 2, 29, 22, 0}},
        {{2008, 3, 1, 10, 0}, 8, {2008, 2, 29, 10, 0}},
        {{2007, 3, 1, 10, 0}, 9, {2007, 2, 26, 10, 0}},
        {{2007, 3, 31, 10, 0}, 10, {2007, 3, 3, 10, 0}},
        {{2008, 3, 31, 10, 0}, 10, {2008, 3, 2, 10, 0}},
        {{2008, 1, 15, 10, 0}, 10, {2007, 12, 15, 10, 0}},
        {{2008, 2, 29, 10, 0}, 11, {2007, 3, 1, 10, 0}},
        {{2008, 6, 15, 10, 0, 30, 500}, 11, {2007, 6, 15, 10, 0, 30, 500}},
    };
    // A day that the earlier month lacks rolls forward instead of clamping. 31 March 2007 minus a
    // month is 31 February, which lands on 3 March; in 2008 it lands on 2 March. 29 February 2008
    // minus a year lands on 1 March 2007. Each alarm must also map back to its own index.
    for (const Case &c : cases) {
        const TDateTime start = EncodeDateTime(c.start);
        const TDateTime alarm = AlarmTimeFromChoice(c.index, start);
        EXPECT_EQ(DecodeDateTime(alarm), c.alarm) << "index " << c.index;
        EXPECT_EQ(AlarmChoiceFromTimes(alarm, start), c.index) << "index " << c.index;
    }
    const TDateTime start = EncodeDateTime(2008, 3, 1, 10, 0);
    // An index outside 0 to 11 leaves the start unchanged.
    EXPECT_EQ(AlarmTimeFromChoice(12, start), start);
    EXPECT_EQ(AlarmTimeFromChoice(-1, start), start);
    // After the start, or matching no offset.
    EXPECT_EQ(AlarmChoiceFromTimes(start + EncodeTime(0, 5), start), AlarmChoiceCount);
    EXPECT_EQ(AlarmChoiceFromTimes(start - EncodeTime(0, 10), start), AlarmChoiceCount);
    EXPECT_EQ(AlarmChoiceFromTimes(start - EncodeTime(0, 5, 1), start), AlarmChoiceCount);
    // Equal up to floating-point noise is still the start.
    EXPECT_EQ(AlarmChoiceFromTimes(start + 1e-12, start), 0);
}
