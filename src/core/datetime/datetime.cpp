/*
 * Converts between TDateTime and calendar fields, Qt types and the stored text form. A TDateTime
 * is a double counting days from 30 December 1899, with the time of day as its fraction. Nearly
 * every conversion passes through splitValue, which rounds a value to a day index and milliseconds
 * of the day, and combine, which builds the double back. A negative day carries its time as a
 * subtracted fraction, so -1.25 is the day before the epoch at 06:00. Arithmetic on moments uses
 * linearMs, a millisecond count that runs in time order across zero.
 */
#include "core/datetime/datetime.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace {

// Days from 1970-01-01 for a proleptic Gregorian civil date (H. Hinnant's
// days_from_civil).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts years from March so that the leap day ends the year; an era is a 400-year cycle of
    // 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01. Traced for 1970-01-01: y
    // becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr void civilFromDays(std::int64_t z, int &year, int &month, int &day)
{
    // Inverse of daysFromCivil: shifts the count to start at 0000-03-01 and splits it into era,
    // year of era and day of year. It then maps the March-based months back to 1..12, adding a
    // year for January and February.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(y + (m <= 2));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

// 1899-12-30 relative to 1970-01-01.
constexpr std::int64_t EpochOffset = daysFromCivil(1899, 12, 30);

// Splits a value into a signed day index and milliseconds of the day, rounding
// the time to the nearest millisecond.
void splitValue(TDateTime value, std::int64_t &dayIndex, std::int64_t &msOfDay)
{
    // trunc, not floor, moves the day index toward zero, so for either sign the fraction's
    // absolute value is the time of day.
    const double whole = std::trunc(value);
    dayIndex = static_cast<std::int64_t>(whole);
    msOfDay = std::llround(std::fabs(value - whole) * MsPerDay);
    // Rounding can reach a whole day: 2.9999999999 gives 86400000 ms and becomes day 3 at 0 ms.
    if (msOfDay >= MsPerDay) {
        msOfDay -= MsPerDay;
        // The next calendar day: for negative indexes the day after -1 is 0.
        dayIndex += 1;
    }
}

TDateTime combine(std::int64_t dayIndex, std::int64_t msOfDay)
{
    const double time = static_cast<double>(msOfDay) / MsPerDay;
    const double day = static_cast<double>(dayIndex);
    // A negative day subtracts the time, the same way splitValue splits it: day -1 at 06:00 gives
    // -1.25.
    return dayIndex >= 0 ? day + time : day - time;
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month has 0 days, so IsValidDate rejects every day in it.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : lengths[month - 1];
}

bool IsValidDate(int year, int month, int day)
{
    return year >= MinYear && year <= MaxYear && month >= 1 && month <= 12 && day >= 1
        && day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int msec)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60
        && msec >= 0 && msec < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    if (!IsValidDate(year, month, day))
        return false;
    // Day 0 is 1899-12-30, so 1970-01-01 encodes as 25569 and EpochOffset is -25569.
    result = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month),
                                               static_cast<unsigned>(day))
                                 - EpochOffset);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result)
{
    if (!IsValidTime(hour, minute, second, msec))
        return false;
    // The milliseconds of a day stay under 86400000, within int; 12:00 gives 0.5.
    result = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / MsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    // Invalid fields give 0, the epoch at midnight, which a caller cannot tell from a real value;
    // only the Try forms report failure.
    TDateTime r = 0;
    TryEncodeDate(year, month, day, r);
    return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime r = 0;
    TryEncodeTime(hour, minute, second, msec, r);
    return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date) || !IsValidTime(hour, minute, second, msec))
        return 0;
    // combine is used instead of a plain sum so that dates before the epoch keep the
    // subtracted-time rule.
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    return combine(static_cast<std::int64_t>(date), ms);
}

TDateTime EncodeDateTime(const DateTimeParts &p)
{
    return EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec);
}

DateTimeParts DecodeDateTime(TDateTime value)
{
    DateTimeParts p;
    if (!std::isfinite(value))
        return p;
    std::int64_t dayIndex = 0, ms = 0;
    splitValue(value, dayIndex, ms);
    // splitValue's index counts from 1899-12-30; adding EpochOffset makes it count from 1970, as
    // civilFromDays expects.
    civilFromDays(dayIndex + EpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3'600'000);
    p.minute = static_cast<int>(ms / 60'000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return p;
}

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    const DateTimeParts p = DecodeDateTime(value);
    year = p.year;
    month = p.month;
    day = p.day;
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec)
{
    const DateTimeParts p = DecodeDateTime(value);
    hour = p.hour;
    minute = p.minute;
    second = p.second;
    msec = p.msec;
}

TDateTime DateOf(TDateTime value)
{
    std::int64_t dayIndex = 0, ms = 0;
    splitValue(value, dayIndex, ms);
    // Gives the truncated index: -1.25 gives -1, not -2.
    return static_cast<double>(dayIndex);
}

TDateTime TimeOf(TDateTime value)
{
    std::int64_t dayIndex = 0, ms = 0;
    splitValue(value, dayIndex, ms);
    // The result is always at least 0 and below 1: -1.25 gives 0.25.
    return static_cast<double>(ms) / MsPerDay;
}

TDateTime CombineDateTime(TDateTime date, TDateTime time)
{
    std::int64_t dayIndex = 0, ms = 0, timeDay = 0, timeMs = 0;
    splitValue(date, dayIndex, ms);
    splitValue(time, timeDay, timeMs);
    // Only the date's day index and the time's milliseconds are used; the date's own time and the
    // time's day part are dropped.
    return combine(dayIndex, timeMs);
}

namespace {
std::int64_t linearMs(TDateTime value)
{
    std::int64_t dayIndex = 0, ms = 0;
    splitValue(value, dayIndex, ms);
    // The count runs in time order: -1.25 (day -1, 06:00) gives -86400000 + 21600000 = -64800000,
    // 18 hours before the epoch.
    return dayIndex * MsPerDay + ms;
}
} // namespace

double LinearDays(TDateTime value)
{
    return static_cast<double>(linearMs(value)) / MsPerDay;
}

TDateTime ShiftDateTime(TDateTime value, double days)
{
    const std::int64_t ms = linearMs(value) + std::llround(days * MsPerDay);
    // Floor division: the day that holds the moment, and the time within it.
    std::int64_t dayIndex = ms / MsPerDay;
    std::int64_t msOfDay = ms % MsPerDay;
    // Integer division truncates toward zero, so a negative remainder is moved into the previous
    // day. Shifting 0 by -0.75 gives -64800000 ms, then day index -1 and 21600000 ms, which is
    // -1.25.
    if (msOfDay < 0) {
        msOfDay += MsPerDay;
        --dayIndex;
    }
    return combine(dayIndex, msOfDay);
}

double DaysBetween(TDateTime from, TDateTime to)
{
    return static_cast<double>(linearMs(to) - linearMs(from)) / MsPerDay;
}

int DayOfWeek(TDateTime value)
{
    // 30 December 1899 was a Saturday (6).
    const std::int64_t d = static_cast<std::int64_t>(DateOf(value));
    // Adding 5 maps day 0 to 5, Saturday when Monday is 0; the second modulo keeps negative days
    // in 0..6, so the result runs from 1 for Monday to 7 for Sunday.
    const std::int64_t w = ((d + 5) % 7 + 7) % 7; // 0 = Monday
    return static_cast<int>(w) + 1;
}

std::int64_t DayNumber(TDateTime value)
{
    // Takes the floor of the raw value without splitValue's millisecond rounding, so -1.25 lands
    // on day -2 here.
    return DayNumberEpoch + static_cast<std::int64_t>(std::floor(value));
}

QDateTime ToQDateTime(TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    // The parts are used as they stand, in the local time that this QDateTime constructor assumes.
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
}

QDate ToQDate(TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    return QDate(p.year, p.month, p.day);
}

TDateTime FromQDate(const QDate &value)
{
    if (!value.isValid())
        return 0;
    return EncodeDate(value.year(), value.month(), value.day());
}

TDateTime FromQTime(const QTime &value)
{
    if (!value.isValid())
        return 0;
    return EncodeTime(value.hour(), value.minute(), value.second(), value.msec());
}

TDateTime FromQDateTime(const QDateTime &value)
{
    // The date and time fields are read as shown, with no time-zone conversion; an invalid value
    // gives 0.
    if (!value.isValid())
        return 0;
    const QDate d = value.date();
    const QTime t = value.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime SystemClock::now() const
{
    return FromQDateTime(QDateTime::currentDateTime());
}

const SystemClock &SystemClock::instance()
{
    // Created once, on the first call; C++ makes that initialisation thread-safe.
    static const SystemClock clock;
    return clock;
}

QString DateTimeToStoredText(TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    // Written by hand: a file's import writes two of these per note, and
    // snprintf was a good part of it. Other years (none are stored) keep it.
    if (p.year < 0 || p.year > 9999) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day,
                      p.hour, p.minute, p.second, p.msec);
        return QString::fromLatin1(buf);
    }
    // Exactly 23 characters, "YYYY-MM-DD hh:mm:ss.zzz", which decoded parts with years 0..9999
    // always fill.
    QString text(23, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    // Writes the last `digits` decimal digits of v into its slot from right to left, with leading
    // zeros, then moves past the slot.
    auto put = [&out](int v, int digits) {
        for (int i = digits - 1; i >= 0; --i, v /= 10)
            out[i] = static_cast<char16_t>(u'0' + v % 10);
        out += digits;
    };
    put(p.year, 4);
    *out++ = u'-';
    put(p.month, 2);
    *out++ = u'-';
    put(p.day, 2);
    *out++ = u' ';
    put(p.hour, 2);
    *out++ = u':';
    put(p.minute, 2);
    *out++ = u':';
    put(p.second, 2);
    *out++ = u'.';
    put(p.msec, 3);
    return text;
}

QString DateToStoredDayText(TDateTime value)
{
    return DateTimeToStoredText(value).left(10);
}

namespace {
int codeUnit(QChar c)
{
    // Both overloads give the character's code as a non-negative int. This lets the template read
    // QString and UTF-8 bytes alike, and a byte of 0x80 or more never passes as a digit.
    return c.unicode();
}

int codeUnit(char c)
{
    return static_cast<unsigned char>(c);
}

// Reads characters [pos, pos+len) as a decimal number; false when absent or
// not all digits.
template <typename Text>
bool fieldAt(const Text &text, int pos, int len, int &out)
{
    if (text.size() < pos + len)
        return false;
    int v = 0;
    for (int i = pos; i < pos + len; ++i) {
        const int c = codeUnit(text.at(i));
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

template <typename Text>
TDateTime storedTextToDateTime(const Text &text)
{
    // Only the digit positions are read; the characters between the fields are not checked. Text
    // shorter than a date gives 0.
    if (text.size() < 10)
        return 0;
    int y = 0, m = 0, d = 0;
    if (!fieldAt(text, 0, 4, y) || !fieldAt(text, 5, 2, m) || !fieldAt(text, 8, 2, d))
        return 0;
    int h = 0, n = 0, s = 0, ms = 0;
    // Time fields are optional by length; a present field must be a number.
    struct Field { int pos, len; int *out; };
    const Field fields[] = {{11, 2, &h}, {14, 2, &n}, {17, 2, &s}, {20, 3, &ms}};
    for (const Field &f : fields) {
        // The fields start at 11, 14, 17 and 20; a field whose first character lies beyond the
        // text stays 0, and so do all the fields after it.
        if (text.size() < f.pos + 1)
            break;
        // A field cut short by the end of the text reads only the digits that are there.
        if (!fieldAt(text, f.pos, std::min<int>(f.len, static_cast<int>(text.size()) - f.pos), *f.out))
            return 0;
        if (f.len == 3 && text.size() < f.pos + 3) {
            // A shortened millisecond field ("…:00.5") is a fraction.
            const int digits = static_cast<int>(text.size()) - f.pos;
            // Only the milliseconds are scaled: ".5" reads 5, multiplied by 10 twice to give 500.
            for (int i = digits; i < 3; ++i)
                *f.out *= 10;
        }
    }
    // Out-of-range fields, such as month 13 or minute 60, give 0.
    if (!IsValidDate(y, m, d) || !IsValidTime(h, n, s, ms))
        return 0;
    return EncodeDateTime(y, m, d, h, n, s, ms);
}

// Positions count characters; bytes count the same only in ASCII.
bool isAscii(QByteArrayView utf8)
{
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}
} // namespace

TDateTime StoredTextToDateTime(const QString &text)
{
    return storedTextToDateTime(text);
}

TDateTime StoredTextToDateTime(QByteArrayView utf8)
{
    // Any other text is decoded to a QString before parsing.
    return isAscii(utf8) ? storedTextToDateTime(utf8) : StoredTextToDateTime(QString::fromUtf8(utf8));
}

QString BoolToStoredText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool StoredBooleanToBool(const QString &text)
{
    // "True" in any case, or any number other than zero ("-1", "2.5"), is true; "False", "0",
    // empty and other text are false.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v != 0.0;
}

bool StoredBooleanToBool(QByteArrayView utf8)
{
    // What the program itself writes, without parsing a number.
    if (utf8 == "True")
        return true;
    if (utf8 == "False")
        return false;
    return StoredBooleanToBool(QString::fromUtf8(utf8));
}

bool StoredBoolToBool(const QString &text)
{
    // Only the first character decides: "Yes" and "true" are true, while "1" and " True" with a
    // leading space are false.
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == QLatin1Char('T') || c == QLatin1Char('t') || c == QLatin1Char('Y')
        || c == QLatin1Char('y');
}

TDateTime NormalizeDateTime(int year, int month, int day, int hour, int minute, int second,
                            int msec)
{
    // The components are 16-bit values; clamping keeps the loops below short.
    auto clamp16 = [](int v) { return std::clamp(v, -32768, 32767); };
    int y = clamp16(year), mo = clamp16(month), d = clamp16(day);
    int h = clamp16(hour), mi = clamp16(minute), s = clamp16(second), ms = clamp16(msec);

    // 1. Borrow downwards. Months above 12 are carried into the year here as
    //    well (not only in step 3), so the day borrow below always steps
    //    back through real months: month 14, day 0 is 31 January of the next
    //    year.
    while (ms < 0) { ms += 1000; --s; }
    while (s < 0) { s += 60; --mi; }
    while (mi < 0) { mi += 60; --h; }
    while (h < 0) { h += 24; --d; }
    while (mo < 1) { mo += 12; --y; }
    // The loop leaves the month at 1 or more; these two lines carry months above 12 into the year,
    // so month 14 becomes month 2 of the next year.
    y += (mo - 1) / 12;
    mo = (mo - 1) % 12 + 1;
    // A year below 0 is held at 0 so that DaysInMonth sees a real year; the MinYear check at the
    // end decides whether the result is 0.
    if (y < 0)
        y = 0;

    // 2. Days below 1 borrow whole previous months.
    while (d < 1) {
        // Each pass steps back one month and adds its length. For 1 January 00:03 less 5 minutes,
        // the minute becomes 58, the hour 23 and the day 0; the day then borrows December of the
        // year before, giving 31 December 23:58.
        if (mo == 1) { mo = 12; --y; } else { --mo; }
        d += DaysInMonth(std::max(y, 0), mo);
    }
    if (y < 0)
        y = 0;

    // 3. Carry upwards.
    s += ms / 1000; ms %= 1000;
    mi += s / 60; s %= 60;
    h += mi / 60; mi %= 60;
    d += h / 24; h %= 24;

    // 4. Days beyond the month run into the next one. The inputs are 16-bit,
    //    so this walks at most a few thousand months.
    while (d > DaysInMonth(y, mo)) {
        d -= DaysInMonth(y, mo);
        if (mo == 12) { mo = 1; ++y; } else { ++mo; }
    }

    // 5. Cap the year. 29 February of a capped leap year becomes the 28th:
    //    9999 is no leap year, and an impossible date would read as "never".
    if (y > MaxYear) {
        y = MaxYear;
        d = std::min(d, DaysInMonth(y, mo));
    }
    if (y < MinYear)
        return 0;
    return EncodeDateTime(y, mo, d, h, mi, s, ms);
}
