#include "core/datetime/texthelpers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr int FixedPrecision = 10; // significant digits
constexpr int FixedDecimals = 5;

// std::to_chars is locale independent: always '.' and no grouping.
std::string toChars(double value, std::chars_format fmt, int precision)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, fmt, precision);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

// A whole decimal number, as the date and time fields are read: leading
// blanks and a sign allowed, nothing after the digits. false otherwise.
bool readWholeNumber(QStringView text, int &out)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
        if (v > std::numeric_limits<int>::max())
            return false;
    }
    out = static_cast<int>(negative ? -v : v);
    return true;
}

int fieldValue(QStringView text)
{
    int v = 0;
    return readWholeNumber(text, v) ? v : 0;
}

// The text cut at its first and last separator into three numbers (before the
// first, between the two, after the last). With one separator the middle is
// empty; with none the whole text is the last field.
struct Fields
{
    int value[3] = {0, 0, 0};
};

Fields splitFields(QStringView v, QChar separator)
{
    const qsizetype first = v.indexOf(separator);
    const qsizetype last = v.lastIndexOf(separator);
    Fields f;
    if (first < 0) {
        f.value[2] = fieldValue(v);
        return f;
    }
    f.value[0] = fieldValue(v.left(first));
    if (last > first)
        f.value[1] = fieldValue(v.mid(first + 1, last - first - 1));
    f.value[2] = fieldValue(v.mid(last + 1));
    return f;
}

// Which field a pattern token takes: the first when it stands before the
// pattern's first separator, the last when after its last one, else the
// middle. A token missing from the pattern takes the first field.
int fieldIndexOf(const QString &pattern, QChar separator, qsizetype tokenPos)
{
    const qsizetype first = pattern.indexOf(separator);
    const qsizetype last = pattern.lastIndexOf(separator);
    if (tokenPos < first || tokenPos < 0)
        return 0;
    if (tokenPos > last)
        return 2;
    return 1;
}

// Position of the first of the given tokens found in the pattern, -1 when none.
qsizetype findToken(const QString &pattern, std::initializer_list<const char *> tokens)
{
    for (const char *t : tokens) {
        const qsizetype pos = pattern.indexOf(QLatin1String(t));
        if (pos >= 0)
            return pos;
    }
    return -1;
}

} // namespace

QString FloatToFixedText(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    // Round once, at the coarser of the two limits: 5 decimals or 10
    // significant digits.
    std::string text;
    const double magnitude = std::fabs(value);
    const int intDigits = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
    if (intDigits > FixedPrecision) {
        // Too large for fixed notation: d.ddddddddd E+xx like other
        // formatters of this kind.
        text = toChars(value, std::chars_format::scientific, FixedPrecision - 1);
        const auto e = text.find('e');
        if (e != std::string::npos) {
            std::string exp = text.substr(e + 1);
            text = text.substr(0, e) + "E" + exp;
        }
    } else if (intDigits + FixedDecimals <= FixedPrecision) {
        text = toChars(value, std::chars_format::fixed, FixedDecimals);
    } else {
        text = toChars(value, std::chars_format::fixed, FixedPrecision - intDigits);
        const auto dot = text.find('.');
        const int have = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
        if (dot == std::string::npos)
            text += '.';
        text.append(static_cast<size_t>(FixedDecimals - have), '0');
    }
    // No "-0.00000" for tiny negative values.
    if (text.size() > 1 && text.front() == '-'
        && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);

    QString result = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    if (decimalSeparator != QLatin1Char('.'))
        result.replace(QLatin1Char('.'), decimalSeparator);
    return result;
}

QChar DetectDecimalSeparator(const QString &text, QChar current)
{
    if (text.contains(QLatin1Char('.')))
        return QLatin1Char('.');
    if (text.contains(QLatin1Char(',')))
        return QLatin1Char(',');
    return current;
}

double FixedTextToFloat(const QString &text, QChar current)
{
    const QChar separator = DetectDecimalSeparator(text, current);
    // Strict reading, as of a number: blanks around it are allowed, a sign,
    // digits with one decimal separator and an exponent; nothing else.
    const QString t = text.trimmed();
    std::string s;
    s.reserve(static_cast<size_t>(t.size()));
    for (const QChar c : t) {
        if (c == separator) {
            s += '.';
        } else if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
                   || c == QLatin1Char('-') || c == QLatin1Char('e') || c == QLatin1Char('E')) {
            s += static_cast<char>(c.unicode());
        } else {
            return 0; // letters, blanks inside, the other separator
        }
    }
    const char *begin = s.data();
    const char *end = s.data() + s.size();
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '+' || *begin == '-'))
            return 0;
    }
    if (begin == end)
        return 0;
    double value = 0;
    const auto r = std::from_chars(begin, end, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        return 0;
    return value;
}

double FixedTextToFloat(const QByteArray &text, QChar current)
{
    return FixedTextToFloat(QString::fromLatin1(text), current);
}

namespace {

// The text in lower case, as QString::toLower gives it. Dates and times
// are nearly always ASCII, which is lowered here without a new string.
class LowerText
{
public:
    explicit LowerText(QStringView text)
    {
        if (text.size() <= Small) {
            bool ascii = true;
            for (qsizetype i = 0; i < text.size() && ascii; ++i) {
                const char16_t c = text[i].unicode();
                ascii = c < 0x80;
                m_small[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
            }
            if (ascii) {
                m_view = QStringView(m_small, text.size());
                return;
            }
        }
        m_other = text.toString().toLower();
        m_view = m_other;
    }
    QStringView view() const { return m_view; }

private:
    static constexpr qsizetype Small = 64;
    char16_t m_small[Small];
    QString m_other;
    QStringView m_view;
};

} // namespace

TLocaleTimeReader::TLocaleTimeReader(const TFormatSettings &fs) : m_separator(fs.timeSeparator)
{
    const QString pattern = fs.longTimeFormat.toLower();
    // AM/PM: each later token that the pattern holds overrides the earlier.
    if (pattern.contains(QLatin1String("am/pm"))) {
        m_hasMarker = true;
        m_amNeedle = QStringLiteral("am");
    }
    if (pattern.contains(QLatin1String("a/p"))) {
        m_hasMarker = true;
        m_amNeedle = QStringLiteral("a");
    }
    if (pattern.contains(QLatin1String("ampm"))) {
        m_hasMarker = true;
        m_amNeedle = fs.amString.toLower();
    }
    m_hourField = fieldIndexOf(pattern, m_separator, findToken(pattern, {"hh", "h"}));
    m_minuteField = fieldIndexOf(pattern, m_separator, findToken(pattern, {"nn", "n", "mm", "m"}));
}

TDateTime TLocaleTimeReader::read(QStringView input) const
{
    const LowerText lower(input);
    const QStringView text = lower.view();
    const bool am = m_hasMarker && text.contains(m_amNeedle);
    const Fields fields = splitFields(text, m_separator);
    int hour = fields.value[m_hourField];
    const int minute = fields.value[m_minuteField];
    if (m_hasMarker) {
        if (am && hour == 12)
            hour = 0;
        else if (!am && hour < 12)
            hour += 12;
    }
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, 0, 0, result))
        return 1.0;
    return result;
}

TLocaleDateReader::TLocaleDateReader(const TFormatSettings &fs) : m_separator(fs.dateSeparator)
{
    const QString pattern = fs.shortDateFormat.toLower();
    m_dayField = fieldIndexOf(pattern, m_separator, findToken(pattern, {"dd", "d"}));
    m_monthField = fieldIndexOf(pattern, m_separator, findToken(pattern, {"mm", "m"}));
    m_fourDigits = pattern.contains(QLatin1String("yyyy"));
    m_yearField = fieldIndexOf(pattern, m_separator, findToken(pattern, {"yyyy", "yy"}));
}

TDateTime TLocaleDateReader::read(QStringView input) const
{
    const LowerText lower(input);
    const Fields fields = splitFields(lower.view(), m_separator);
    const int day = fields.value[m_dayField];
    const int month = fields.value[m_monthField];
    int year = fields.value[m_yearField];
    if (!m_fourDigits) {
        if (year >= 1 && year <= 80)
            year += 2000;
        else if (year >= 81 && year <= 99)
            year += 1900;
    }
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        return 0;
    return result;
}

TDateTime LocaleTextToTime(const QString &text, const TFormatSettings &fs)
{
    return TLocaleTimeReader(fs).read(text);
}

TDateTime LocaleTextToDate(const QString &text, const TFormatSettings &fs)
{
    return TLocaleDateReader(fs).read(text);
}

QString CutToStorageLength(const QString &text, int limit)
{
    // Each unit counts two at most: a text this short is never cut.
    if (text.size() * 2 < limit)
        return text;
    int count = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is one character; it is never split.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size()
            && text.at(i + 1).isLowSurrogate();
        count += text.at(i).unicode() >= 128 ? 2 : 1;
        if (count >= limit)
            return text.left(i);
        i += pair ? 2 : 1;
    }
    return text;
}

QString TimeToHourMinuteText(TDateTime value)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(value, hour, minute, second, msec);
    if (second >= 30)
        ++minute;
    if (minute >= 60) {
        ++hour;
        minute -= 60;
    }
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}
