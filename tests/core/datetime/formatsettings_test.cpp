#include "core/datetime/formatsettings.h"
#include "qtprint.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase
{
    const char *format;
    const char *us;
    const char *german;
};

} // namespace

TEST(FormatDateTime, TokensUnderUsAndGerman)
{
    // Saturday 1 March 2008, 14:05:09.007
    const TDateTime v = EncodeDateTime(2008, 3, 1, 14, 5, 9, 7);
    const FormatCase cases[] = {
        {"d dd ddd dddd", "1 01 Sat Saturday", "1 01 Sa Samstag"},
        {"m mm mmm mmmm", "3 03 Mar March", "3 03 Mär März"},
        {"yy yyyy y", "08 2008 08", "08 2008 08"},
        {"ddddd", "3/1/2008", "01.03.08"},
        {"dddddd", "Saturday, March 1, 2008", "Samstag, 1. März 2008"},
        {"t", "2:05 PM", "14:05"},
        {"tt", "2:05:09 PM", "14:05:09"},
        {"c", "3/1/2008 2:05:09 PM", "01.03.08 14:05:09"},
        {"mmmm d", "March 1", "März 1"},
        {"hh:nn", "14:05", "14:05"},
        {"h:n:s", "14:5:9", "14:5:9"},
        // A letter whose capital is a token letter counts as that letter.
        {"h:n:ſſS", "14:5:09", "14:5:09"},
        {"yyyy-mm-dd", "2008-03-01", "2008-03-01"},
        {"yyyy/mm/dd", "2008/03/01", "2008.03.01"},
        {"z zzz", "7 007", "7 007"},
        // "m" right after an hour is minutes, also after the separator.
        {"h:m hh:mm", "14:5 14:05", "14:5 14:05"},
        {"hh mm", "14 05", "14 05"},
        {"hh:mm:mm", "14:05:03", "14:05:03"},
        // AM/PM tokens make the hour 12-hour and keep the case written.
        {"h:nn am/pm", "2:05 pm", "2:05 pm"},
        {"h:nn AM/PM", "2:05 PM", "2:05 PM"},
        {"h:nn A/P", "2:05 P", "2:05 P"},
        {"h:nn ampm", "2:05 PM", "2:05 PM"},
        // Unquoted letters are tokens: an "a" that starts no AM/PM token is
        // copied, the "m" after it is the month.
        {"hh 'h' am", "14 h a3", "14 h a3"},
        // Quoted text is copied.
        {"'Day' d \"of\" mmmm", "Day 1 of March", "Day 1 of März"},
        {"DDDD, MMMM D", "Saturday, March 1", "Samstag, März 1"},
    };
    for (const FormatCase &c : cases) {
        const QString format = QString::fromUtf8(c.format);
        EXPECT_EQ(FormatDateTime(format, v, TFormatSettings::us()), QString::fromUtf8(c.us)) << c.format;
        EXPECT_EQ(FormatDateTime(format, v, TFormatSettings::german()), QString::fromUtf8(c.german))
            << c.format;
    }
}

TEST(FormatDateTime, TwelveHourClockEdges)
{
    const TFormatSettings &us = TFormatSettings::us();
    struct Case { int hour, minute; const char *text; };
    const Case cases[] = {
        {0, 0, "12:00 AM"}, {0, 15, "12:15 AM"}, {11, 59, "11:59 AM"},
        {12, 0, "12:00 PM"}, {13, 15, "1:15 PM"}, {23, 59, "11:59 PM"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QStringLiteral("t"), EncodeTime(c.hour, c.minute), us),
                  QString::fromLatin1(c.text)) << c.hour << ':' << c.minute;
    // The hour before a later hour token is not affected by an AM/PM after it.
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh hh am/pm"), EncodeTime(15, 0), us),
              QStringLiteral("15 03 pm"));
}

TEST(FormatDateTime, ShortFormsAndEmptyFormat)
{
    const TFormatSettings &de = TFormatSettings::german();
    // "c" leaves out a midnight time.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDate(2026, 12, 12), de),
              QStringLiteral("12.12.26"));
    EXPECT_EQ(FormatDateTime(QString(), EncodeDateTime(2026, 12, 12, 8, 0), de),
              QStringLiteral("12.12.26 08:00:00"));
    // Settings formats that refer to themselves do not loop.
    TFormatSettings odd = de;
    odd.shortDateFormat = QStringLiteral("ddddd!");
    EXPECT_FALSE(FormatDateTime(QStringLiteral("ddddd"), 0, odd).isEmpty());
    // An unterminated quote runs to the end.
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy 'open"), EncodeDate(2008, 1, 1), de),
              QStringLiteral("2008 open"));
}

TEST(TFormatSettings, TranslatesQtFormats)
{
    struct Case { const char *qt; const char *ours; };
    const Case cases[] = {
        {"M/d/yy", "m/d/yy"},
        {"dd.MM.yy", "dd.mm.yy"},
        {"dddd, MMMM d, yyyy", "dddd, mmmm d, yyyy"},
        {"h:mm:ss AP t", "h:nn:ss ampm"},
        {"HH:mm:ss t", "hh:nn:ss"},
        {"h:mm ap", "h:nn ampm"},
        {"H.mm", "h.nn"},
        {"d 'de' MMMM 'de' yyyy", "d \"de\" mmmm \"de\" yyyy"},
        {"HH 'h' mm", "hh \"h\" nn"},
        {"hh:mm:ss.zzz", "hh:nn:ss.zzz"},
        {"d. M. y", "d. m. yyyy"},
        {"d MMM yyyy", "d mmm yyyy"},
        {"H:mm:ss (t)", "h:nn:ss"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFormatSettings::translateQtFormat(QString::fromUtf8(c.qt)), QString::fromUtf8(c.ours))
            << c.qt;
}

TEST(TFormatSettings, FromLocale)
{
    const TFormatSettings de = TFormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.shortDateFormat, QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(de.dateSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.timeSeparator, QLatin1Char(':'));
    EXPECT_EQ(de.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(de.firstDayOfWeek, 1);
    EXPECT_EQ(de.longDayName(1), QStringLiteral("Montag"));
    EXPECT_EQ(de.longMonthName(3), QStringLiteral("März"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd t"), EncodeDateTime(2008, 3, 1, 14, 5), de),
              QStringLiteral("01.03.08 14:05"));

    const TFormatSettings en = TFormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(en.dateSeparator, QLatin1Char('/'));
    EXPECT_EQ(en.decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(en.firstDayOfWeek, 7);
    EXPECT_EQ(en.amString, QStringLiteral("AM"));
    EXPECT_TRUE(en.shortTimeFormat.contains(QStringLiteral("ampm"))) << en.shortTimeFormat.toStdString();
    EXPECT_EQ(FormatDateTime(QStringLiteral("t"), EncodeTime(14, 5), en).remove(QChar(0x202F)).remove(QLatin1Char(' ')),
              QStringLiteral("2:05PM"));

    // Direction marks are not the separator.
    const TFormatSettings ar = TFormatSettings::fromLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(ar.dateSeparator, QLatin1Char('/'));

    // The system settings are usable whatever the machine's locale is.
    const TFormatSettings &sys = TFormatSettings::system();
    EXPECT_FALSE(sys.shortDateFormat.isEmpty());
    EXPECT_FALSE(FormatDateTime(QStringLiteral("dddddd"), EncodeDate(2008, 3, 1), sys).isEmpty());
}
