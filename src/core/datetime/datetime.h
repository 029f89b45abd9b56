#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <cstdint>

// Date values: days since 30 December 1899 00:00 as a double. The whole part
// is the day, the fraction the time of day. Before the epoch the whole part
// counts backwards and the fraction still counts forwards from midnight, so
// -1.25 is 29 December 1899 06:00.
using TDateTime = double;

constexpr int MsPerDay = 86'400'000;
constexpr int MinYear = 1;
constexpr int MaxYear = 9999;

// The calendar fields of a date value, rounded to the millisecond.
struct DateTimeParts
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    friend bool operator==(const DateTimeParts &, const DateTimeParts &) = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int msec);

// Encoders. The checked variants return false and leave `result` untouched for
// fields out of range; the plain ones return 0 (the zero date) in that case.
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second = 0, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second = 0,
                         int msec = 0);
TDateTime EncodeDateTime(const DateTimeParts &parts);

// The one place where a date value is rounded to whole milliseconds.
DateTimeParts DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec);

// Whole day (time 00:00) and time of day (0 <= t < 1) of a value, after rounding.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Sums, differences and comparisons of date values. Before the epoch the
// raw double runs backwards within a day (-1.25 is 06:00, -1.75 is 18:00),
// so plain arithmetic on it moves times the wrong way and orders them wrongly
// within a day; these work on every value, rounded to the millisecond.
//
// The day of `date` at the time of day of `time`.
TDateTime CombineDateTime(TDateTime date, TDateTime time);
// The value `days` later (earlier when negative); fractions are times.
TDateTime ShiftDateTime(TDateTime value, double days);
// Days from `from` to `to`, negative when `to` is earlier.
double DaysBetween(TDateTime from, TDateTime to);
// The value as days since the epoch on one straight line (the time always
// added), for ordering and distances: -1.25 gives -0.75.
double LinearDays(TDateTime value);

// Day of week, 1 = Monday ... 7 = Sunday (Qt's numbering).
int DayOfWeek(TDateTime value);
// Day of the year, 1-based.

// Day number shown as "JDN": 2415020 plus the whole days since 30 December 1899.
constexpr std::int64_t DayNumberEpoch = 2415020;
std::int64_t DayNumber(TDateTime value);

// Edges to Qt (local time, no time zone conversion).
QDateTime ToQDateTime(TDateTime value);
QDate ToQDate(TDateTime value);
TDateTime FromQDateTime(const QDateTime &value);
TDateTime FromQDate(const QDate &value);
TDateTime FromQTime(const QTime &value);

// A clock, so time-dependent code can be tested with a fixed time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual TDateTime now() const = 0;
    TDateTime today() const { return DateOf(now()); }
};

class SystemClock : public Clock
{
public:
    TDateTime now() const override;
    static const SystemClock &instance();
};

class FixedClock : public Clock
{
public:
    explicit FixedClock(TDateTime value) : m_value(value) {}
    TDateTime now() const override { return m_value; }
    void set(TDateTime value) { m_value = value; }

private:
    TDateTime m_value;
};

// Stored date-time text of the user database: "yyyy-mm-dd hh:nn:ss.zzz",
// 23 characters, 24-hour clock.
QString DateTimeToStoredText(TDateTime value);
// Reads the fields by character position (1-4 year, 6-7 month, 9-10 day,
// 12-13 hour, 15-16 minute, 18-19 second, 21-23 msec), so separators do not
// matter. Fewer than 10 characters, a non-number field or an impossible date
// read as the zero date value; missing time fields read as 0.
TDateTime StoredTextToDateTime(const QString &text);
// The same over a column's UTF-8 bytes, without making a QString.
TDateTime StoredTextToDateTime(QByteArrayView utf8);
// "yyyy-mm-dd" of a value, as SQL date comparisons use it.
QString DateToStoredDayText(TDateTime value);

// Stored booleans.
QString BoolToStoredText(bool value);                 // "True" / "False"
bool StoredBooleanToBool(const QString &text);        // BOOLEAN columns
bool StoredBooleanToBool(QByteArrayView utf8);
bool StoredBoolToBool(const QString &text);           // the BOOL column (LAYERS.Visible)

// Builds a date value from components that may lie outside their ranges, with
// ordinary calendar carrying and borrowing; the year is capped at 9999.
// 31 January + 1 month gives 3 March (2 March in a leap year).
TDateTime NormalizeDateTime(int year, int month, int day, int hour, int minute, int second,
                            int msec);
