#pragma once

#include "core/datetime/datetime.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <array>

// The user's regional settings for dates, times and numbers, in the format
// tokens FormatDateTime understands:
//   d dd ddd dddd  m mm mmm mmmm  yy yyyy  h hh  n nn  s ss  z zzz  am/pm a/p ampm
// ("m"/"mm" right after an hour token mean minutes). Literal text may be quoted
// with '...' or "...". Every function that formats or parses takes one of these
// as an argument; nothing reads a process-wide locale behind the caller's back.
struct TFormatSettings
{
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QChar decimalSeparator = QLatin1Char('.');
    QString amString;
    QString pmString;
    // Indexed by Qt's day of week minus one: [0] = Monday ... [6] = Sunday.
    std::array<QString, 7> shortDayNames;
    std::array<QString, 7> longDayNames;
    // [0] = January ... [11] = December.
    std::array<QString, 12> shortMonthNames;
    std::array<QString, 12> longMonthNames;
    // 1 = Monday ... 7 = Sunday (Qt's numbering).
    int firstDayOfWeek = 1;

    // Names by Qt day of week (1..7) and month (1..12); empty when out of range.
    QString shortDayName(int dayOfWeek) const;
    QString longDayName(int dayOfWeek) const;
    QString shortMonthName(int month) const;
    QString longMonthName(int month) const;

    // Qt's formats translated into our tokens (Qt "MM" is the month, "mm" the
    // minutes, "AP" the AM/PM marker; time-zone fields are dropped).
    static TFormatSettings fromLocale(const QLocale &locale);
    // The user's locale, built once.
    static const TFormatSettings &system();
    // Fixed settings, independent of the machine: US English, 12-hour clock,
    // M/d/yyyy, week from Sunday.
    static const TFormatSettings &us();
    // German, 24-hour clock, dd.mm.yy, decimal comma, week from Monday.
    static const TFormatSettings &german();

    // A Qt date/time format string in our tokens.
    static QString translateQtFormat(const QString &qtFormat);
};

// Formats a date value with the tokens above plus:
//   c       short date, then (when the time is not midnight) a space and the long time
//   ddddd   short date        dddddd  long date
//   t       short time        tt      long time
//   /       the date separator  :     the time separator
// Letters are matched case-insensitively; "am/pm" and "a/p" keep the case
// written in the format. An "h" is on the 12-hour clock when an AM/PM token
// follows it (before the next hour token). An empty format means "c".
QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &fs);
