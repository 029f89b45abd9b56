#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"

#include <QByteArray>
#include <QChar>
#include <QString>

// Text forms of date, time and number values used by the exchange and CSV
// files, the storage limit of subjects and the time ranges of the lists.
// None of them touches process-wide state: separators and formats come in as
// arguments, so a worker thread can call them while the UI thread formats.

// Fixed notation with exactly 5 decimals and at most 10 significant digits
// (39508.60417), with the given decimal separator.
QString FloatToFixedText(double value, QChar decimalSeparator);

// '.' when the text contains a full stop, else ',' when it contains a comma,
// else `current`.
QChar DetectDecimalSeparator(const QString &text, QChar current);

// Reads a number written with either decimal separator (see
// DetectDecimalSeparator); `current` is the separator assumed for a text
// with neither. 0 when the text is not a number (empty, letters, two separators).
double FixedTextToFloat(const QString &text, QChar current);
double FixedTextToFloat(const QByteArray &text, QChar current);

// A time of day written in the settings' long time format; 1.0 when the text
// gives no valid time. The fields are matched by the separators around them,
// so the text needs as many separators as the format: with h:nn:ss ampm,
// "9:30:00 PM" is 21:30 but "9:30 PM" is 21:00.
TDateTime LocaleTextToTime(const QString &text, const TFormatSettings &fs);

// A date written in the settings' short date format; 0 when it gives no valid
// date. A two-digit year 1..80 is 2001..2080, 81..99 is 1981..1999.
TDateTime LocaleTextToDate(const QString &text, const TFormatSettings &fs);

// The two readers above with the format taken apart once, for a file of
// many dates; read() answers as the function does.
class TLocaleTimeReader
{
public:
    explicit TLocaleTimeReader(const TFormatSettings &fs);
    TDateTime read(QStringView text) const;

private:
    QChar m_separator;
    int m_hourField = 0;
    int m_minuteField = 0;
    bool m_hasMarker = false;
    QString m_amNeedle; // lower case; found in the text means AM
};

class TLocaleDateReader
{
public:
    explicit TLocaleDateReader(const TFormatSettings &fs);
    TDateTime read(QStringView text) const;

private:
    QChar m_separator;
    int m_dayField = 0;
    int m_monthField = 0;
    int m_yearField = 0;
    bool m_fourDigits = false;
};

// The longest leading part of the text whose weighted length stays below
// `limit`; characters of code 128 and above weigh 2, others 1. Subjects are
// stored with their column length as the limit.
QString CutToStorageLength(const QString &text, int limit);

// "hh:nn" on a 24-hour clock, rounded to the nearest minute; the hour is not
// wrapped (23:59:30 gives "24:00").
QString TimeToHourMinuteText(TDateTime value);
