/*
 * Turns Qt locale formats into this program's own date-format tokens and renders date values
 * through such formats. translateQtFormat rewrites a Qt pattern into the tokens the Formatter
 * reads: d, m, yy/yyyy, h, n, s, z, ampm and double-quoted literals. fromLocale fills a
 * TFormatSettings with these formats plus separators, names and first weekday, and system, us and
 * german each keep one lazily built static instance. FormatDateTime decodes the value once and
 * walks the format, expanding tokens from the settings' names, separators and formats; settings
 * formats named inside a format (c, ddddd, dddddd, t, tt) expand at most two levels below the top.
 */
#include "core/datetime/formatsettings.h"

namespace {

// Counts identical characters, case-sensitively, starting at pos; pos must be a valid index, so
// the result is at least 1.
int runLength(const QString &s, qsizetype pos)
{
    const QChar c = s.at(pos);
    qsizetype end = pos;
    while (end < s.size() && s.at(end) == c)
        ++end;
    return static_cast<int>(end - pos);
}

// Letters that our formatter would read as a token.
bool isOurTokenLetter(QChar c)
{
    // Compared in lower case so capitals such as 'D' or 'T' count as well; the Formatter reads
    // tokens without regard to case.
    switch (c.toLower().unicode()) {
    case 'a': case 'c': case 'd': case 'h': case 'm': case 'n': case 's': case 't': case 'y':
    case 'z':
        return true;
    default:
        return false;
    }
}

// The first separator character of a Qt format after its first field letter:
// what stands between two fields, ignoring spaces and quoted text.
QChar separatorOf(const QString &qtFormat, const QString &fieldLetters, QChar fallback)
{
    // Example: "dd.MM.yy" with "dMy" gives '.', "HH:mm" with "hHms" gives ':'; a format with no
    // separator between fields, such as "yyyyMMdd", gives the fallback. Apostrophes toggle quoted
    // text, which is skipped.
    bool inQuote = false;
    bool seenField = false;
    for (const QChar c : qtFormat) {
        if (c == QLatin1Char('\'')) {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote)
            continue;
        if (fieldLetters.contains(c)) {
            seenField = true;
            continue;
        }
        // Direction marks (Arabic, Hebrew) stand beside the real separator.
        if (seenField && !c.isLetter() && !c.isSpace() && c.category() != QChar::Other_Format)
            return c;
    }
    return fallback;
}

} // namespace

// Monday is 1 and maps to index 0; a number outside 1..7 gives an empty string, so the formatter
// writes nothing for it.
QString TFormatSettings::shortDayName(int dayOfWeek) const
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? shortDayNames[dayOfWeek - 1] : QString();
}

QString TFormatSettings::longDayName(int dayOfWeek) const
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? longDayNames[dayOfWeek - 1] : QString();
}

QString TFormatSettings::shortMonthName(int month) const
{
    return month >= 1 && month <= 12 ? shortMonthNames[month - 1] : QString();
}

QString TFormatSettings::longMonthName(int month) const
{
    return month >= 1 && month <= 12 ? longMonthNames[month - 1] : QString();
}

// Example: "h:mm AP" becomes "h:nn ampm" and "dd.MM.yyyy" becomes "dd.mm.yyyy". Qt letters that
// are not Qt fields but that the Formatter would take as tokens are quoted; other characters pass
// through.
QString TFormatSettings::translateQtFormat(const QString &f)
{
    QString out;
    QString literal; // pending unquoted literal letters, quoted on flush
    // Neighbouring token letters collect here, so a run such as "Tag" in a Qt format leaves as one
    // quoted run instead of being read as tokens.
    auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            out += QLatin1Char('"') + literal + QLatin1Char('"');
            literal.clear();
        }
    };
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f.at(i);
        if (c == QLatin1Char('\'')) {
            flushLiteral();
            // Qt: '' is a literal apostrophe, '...' quoted text with '' inside.
            if (i + 1 < f.size() && f.at(i + 1) == QLatin1Char('\'')) {
                // A double-quoted apostrophe, which the Formatter copies verbatim.
                out += QStringLiteral("\"'\"");
                i += 2;
                continue;
            }
            // Collects the quoted text with each doubled apostrophe turned into one; an
            // unterminated quote runs to the end of the format.
            QString text;
            ++i;
            while (i < f.size()) {
                if (f.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < f.size() && f.at(i + 1) == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += f.at(i++);
            }
            // Text that is empty after unquoting leaves nothing behind.
            if (!text.isEmpty()) {
                // Quote with the character the text does not contain.
                const QChar q = text.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
                out += q + text + q;
            }
            continue;
        }
        // Run length of this letter; the field cases below consume the whole run.
        const int n = runLength(f, i);
        switch (c.unicode()) {
        case 'd':
            flushLiteral();
            // Runs are capped at 4, since in the Formatter five or more d's name whole settings
            // formats.
            out += QString(std::min(n, 4), QLatin1Char('d'));
            break;
        case 'M':
            flushLiteral();
            // Qt's month letter becomes m; Qt's minute letter becomes n below, so the two never
            // clash.
            out += QString(std::min(n, 4), QLatin1Char('m'));
            break;
        case 'y':
            flushLiteral();
            // Only exactly two y's stay a two-digit year; "y" and "yyy" become four digits.
            out += n == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'h':
        case 'H':
            flushLiteral();
            // Both hour letters map to h; the Formatter picks the 12-hour clock from an ampm token
            // that follows.
            out += n >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
            break;
        case 'm':
            flushLiteral();
            out += n >= 2 ? QStringLiteral("nn") : QStringLiteral("n");
            break;
        case 's':
            flushLiteral();
            out += n >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
            break;
        case 'z':
            flushLiteral();
            out += n >= 2 ? QStringLiteral("zzz") : QStringLiteral("z");
            break;
        case 'A':
        case 'a': {
            flushLiteral();
            // "AP", "ap", "Ap", "aP" or a lone "A"/"a".
            int len = 1;
            if (i + 1 < f.size() && (f.at(i + 1) == QLatin1Char('P') || f.at(i + 1) == QLatin1Char('p')))
                len = 2;
            // The amount consumed is set here and the loop continues, skipping the run-based step
            // at the end, because "AP" is a run of two different letters.
            out += QStringLiteral("ampm");
            i += len;
            continue;
        }
        case 't': {
            // Time zone: not part of our formats; drop it with the space before it.
            flushLiteral();
            // Trailing spaces are chopped only after the pending literal is flushed, so "hh:mm t"
            // ends as "hh:nn".
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            break;
        }
        default:
            if (c.isLetter() && isOurTokenLetter(c)) {
                literal += c;
                ++i;
                continue;
            }
            flushLiteral();
            if (c == QLatin1Char('"'))
                out += QStringLiteral("'\"'"); // a bare double quote would open quoted text
            else
                out += c;
            ++i;
            continue;
        }
        // Skips the whole run handled by the switch, including a run of t's that is dropped.
        i += n;
    }
    flushLiteral();
    // A time zone in brackets leaves the empty brackets behind.
    out.remove(QLatin1String("()"));
    while (out.contains(QLatin1String("  ")))
        out.replace(QLatin1String("  "), QLatin1String(" "));
    return out.trimmed();
}

// Separators come from the Qt short formats, before translation, since separatorOf looks for Qt
// field letters.
TFormatSettings TFormatSettings::fromLocale(const QLocale &locale)
{
    TFormatSettings fs;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    fs.shortDateFormat = translateQtFormat(shortDate);
    fs.longDateFormat = translateQtFormat(locale.dateFormat(QLocale::LongFormat));
    fs.shortTimeFormat = translateQtFormat(shortTime);
    fs.longTimeFormat = translateQtFormat(locale.timeFormat(QLocale::LongFormat));
    fs.dateSeparator = separatorOf(shortDate, QStringLiteral("dMy"), QLatin1Char('/'));
    fs.timeSeparator = separatorOf(shortTime, QStringLiteral("hHms"), QLatin1Char(':'));
    const QString decimal = locale.decimalPoint();
    // A decimal point of more than one character falls back to '.', as the field holds a single
    // character.
    fs.decimalSeparator = decimal.size() == 1 ? decimal.at(0) : QLatin1Char('.');
    fs.amString = locale.amText();
    fs.pmString = locale.pmText();
    for (int d = 1; d <= 7; ++d) {
        fs.shortDayNames[d - 1] = locale.dayName(d, QLocale::ShortFormat);
        fs.longDayNames[d - 1] = locale.dayName(d, QLocale::LongFormat);
    }
    for (int m = 1; m <= 12; ++m) {
        fs.shortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        fs.longMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    // Qt::DayOfWeek numbers Monday 1 to Sunday 7, the same numbering as DayOfWeek.
    fs.firstDayOfWeek = static_cast<int>(locale.firstDayOfWeek());
    return fs;
}

// Built once, on the first call, from the system locale at that time; later locale changes are not
// seen. C++ makes that first initialisation happen once even with several threads.
const TFormatSettings &TFormatSettings::system()
{
    static const TFormatSettings fs = fromLocale(QLocale::system());
    return fs;
}

// Fixed English settings, independent of the system locale; first day of week 7 is Sunday.
const TFormatSettings &TFormatSettings::us()
{
    static const TFormatSettings fs = [] {
        TFormatSettings s;
        s.shortDateFormat = QStringLiteral("m/d/yyyy");
        s.longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
        s.shortTimeFormat = QStringLiteral("h:nn ampm");
        s.longTimeFormat = QStringLiteral("h:nn:ss ampm");
        s.dateSeparator = QLatin1Char('/');
        s.timeSeparator = QLatin1Char(':');
        s.decimalSeparator = QLatin1Char('.');
        s.amString = QStringLiteral("AM");
        s.pmString = QStringLiteral("PM");
        s.shortDayNames = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                           QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                           QStringLiteral("Sun")};
        s.longDayNames = {QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                          QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                          QStringLiteral("Friday"), QStringLiteral("Saturday"),
                          QStringLiteral("Sunday")};
        s.shortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                             QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                             QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                             QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
        s.longMonthNames = {QStringLiteral("January"), QStringLiteral("February"),
                            QStringLiteral("March"), QStringLiteral("April"), QStringLiteral("May"),
                            QStringLiteral("June"), QStringLiteral("July"),
                            QStringLiteral("August"), QStringLiteral("September"),
                            QStringLiteral("October"), QStringLiteral("November"),
                            QStringLiteral("December")};
        s.firstDayOfWeek = 7;
        return s;
    }();
    return fs;
}

// Fixed German settings with a two-digit short year and a comma decimal separator; week starts on
// Monday.
const TFormatSettings &TFormatSettings::german()
{
    static const TFormatSettings fs = [] {
        TFormatSettings s;
        s.shortDateFormat = QStringLiteral("dd.mm.yy");
        s.longDateFormat = QStringLiteral("dddd, d. mmmm yyyy");
        s.shortTimeFormat = QStringLiteral("hh:nn");
        s.longTimeFormat = QStringLiteral("hh:nn:ss");
        s.dateSeparator = QLatin1Char('.');
        s.timeSeparator = QLatin1Char(':');
        s.decimalSeparator = QLatin1Char(',');
        s.amString = QStringLiteral("AM");
        s.pmString = QStringLiteral("PM");
        s.shortDayNames = {QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                           QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa"),
                           QStringLiteral("So")};
        s.longDayNames = {QStringLiteral("Montag"), QStringLiteral("Dienstag"),
                          QStringLiteral("Mittwoch"), QStringLiteral("Donnerstag"),
                          QStringLiteral("Freitag"), QStringLiteral("Samstag"),
                          QStringLiteral("Sonntag")};
        s.shortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mär"),
                             QStringLiteral("Apr"), QStringLiteral("Mai"), QStringLiteral("Jun"),
                             QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                             QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dez")};
        s.longMonthNames = {QStringLiteral("Januar"), QStringLiteral("Februar"),
                            QStringLiteral("März"), QStringLiteral("April"), QStringLiteral("Mai"),
                            QStringLiteral("Juni"), QStringLiteral("Juli"),
                            QStringLiteral("August"), QStringLiteral("September"),
                            QStringLiteral("Oktober"), QStringLiteral("November"),
                            QStringLiteral("Dezember")};
        s.firstDayOfWeek = 1;
        return s;
    }();
    return fs;
}

// ---------------------------------------------------------------- formatter

namespace {

// Renders one date value: the fields are decoded once, rounded to the millisecond, and every token
// of the format and its nested formats reads from them, appending to m_out.
class Formatter
{
public:
    Formatter(const TFormatSettings &fs, TDateTime value) : m_fs(fs), m_p(DecodeDateTime(value)),
        m_dayOfWeek(DayOfWeek(value)) {}

    // Letters are matched without regard to case. lastToken remembers the last ASCII letter that
    // began a token, so "hh:mm" reads its m's as minutes, while "h:nn mm" reads them as months.
    void append(const QString &format, int level)
    {
        const qsizetype len = format.size();
        QChar lastToken;
        qsizetype i = 0;
        while (i < len) {
            const QChar raw = format.at(i);
            QChar token = raw.toUpper();
            if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
                if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                    token = QLatin1Char('N');
                lastToken = token;
            }
            switch (token.unicode()) {
            case 'Y': {
                const int n = countAny(format, i, 'y');
                i += n;
                // Example: 2005 with "yy" gives "05"; three or more y's give four digits padded,
                // so year 1 gives "0001".
                if (n <= 2)
                    number(m_p.year % 100, 2);
                else
                    number(m_p.year, 4);
                continue;
            }
            case 'M': {
                const int n = countAny(format, i, 'm');
                i += n;
                // The width is the run length: March gives "3" for "m" and "03" for "mm"; four or
                // more m's give the long name.
                if (n <= 2)
                    number(m_p.month, n);
                else if (n == 3)
                    m_out += m_fs.shortMonthName(m_p.month);
                else
                    m_out += m_fs.longMonthName(m_p.month);
                continue;
            }
            case 'D': {
                const int n = countAny(format, i, 'd');
                i += n;
                switch (n) {
                case 1: case 2: number(m_p.day, n); break;
                case 3: m_out += m_fs.shortDayName(m_dayOfWeek); break;
                case 4: m_out += m_fs.longDayName(m_dayOfWeek); break;
                // Five d's insert the short date format, six or more the long one.
                case 5: nested(m_fs.shortDateFormat, level); break;
                default: nested(m_fs.longDateFormat, level); break;
                }
                continue;
            }
            case 'H': {
                const int n = countAny(format, i, 'h');
                i += n;
                int h = m_p.hour;
                // Example: 00:30 with "h:nn ampm" gives "12:30", 13:05 gives "1:05"; 12 stays 12.
                if (twelveHourAhead(format, i)) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                number(h, std::min(n, 2));
                continue;
            }
            case 'N': {
                // "n" or a month letter standing for minutes.
                const int n = countAny(format, i, raw.toUpper().toLatin1());
                i += n;
                number(m_p.minute, std::min(n, 2));
                continue;
            }
            case 'S': {
                const int n = countAny(format, i, 's');
                i += n;
                number(m_p.second, std::min(n, 2));
                continue;
            }
            case 'Z': {
                const int n = countAny(format, i, 'z');
                i += n;
                // Two or more z's give three digits (5 ms gives "005"); a single z gives no
                // padding ("5").
                number(m_p.msec, n > 1 ? 3 : 1);
                continue;
            }
            case 'T': {
                const int n = countAny(format, i, 't');
                i += n;
                // One t inserts the short time format, two or more the long one.
                nested(n == 1 ? m_fs.shortTimeFormat : m_fs.longTimeFormat, level);
                continue;
            }
            case 'C':
                ++i;
                nested(m_fs.shortDateFormat, level);
                // Milliseconds are ignored here, so 00:00:00.500 shows only the date.
                if (m_p.hour != 0 || m_p.minute != 0 || m_p.second != 0) {
                    m_out += QLatin1Char(' ');
                    nested(m_fs.longTimeFormat, level);
                }
                continue;
            case 'A': {
                const bool pm = m_p.hour >= 12;
                // The format's own text is copied for the half of the day, keeping its case: with
                // "am/pm" the afternoon takes the two characters at i+3, with "a/p" the one at
                // i+2. Only "ampm" uses the settings' strings.
                if (startsWithCI(format, i, "am/pm")) {
                    m_out += format.mid(pm ? i + 3 : i, 2);
                    i += 5;
                } else if (startsWithCI(format, i, "a/p")) {
                    m_out += format.at(pm ? i + 2 : i);
                    i += 3;
                } else if (startsWithCI(format, i, "ampm")) {
                    m_out += pm ? m_fs.pmString : m_fs.amString;
                    i += 4;
                } else {
                    m_out += raw;
                    ++i;
                }
                continue;
            }
            case '/':
                // The slash and colon stand for the settings' separators, so "dd/mm" with the
                // German settings gives "12.03".
                m_out += m_fs.dateSeparator;
                ++i;
                continue;
            case ':':
                m_out += m_fs.timeSeparator;
                ++i;
                continue;
            case '\'':
            case '"': {
                // Copies text up to the next quote of the same kind; an unterminated quote runs to
                // the end, and i then passes len, ending the loop.
                qsizetype end = format.indexOf(raw, i + 1);
                if (end < 0)
                    end = len;
                m_out += format.mid(i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            default:
                m_out += raw;
                ++i;
                continue;
            }
        }
    }

    QString result() const { return m_out; }

private:
    // Length of the run of `letter` (either case) at pos. Compared in upper
    // case, as tokens are found: a letter whose capital is a token letter
    // but whose small form is not (the long s) must not make a run of none.
    static int countAny(const QString &s, qsizetype pos, char letter)
    {
        const QChar upper = QChar(QLatin1Char(letter)).toUpper();
        qsizetype end = pos;
        while (end < s.size() && s.at(end).toUpper() == upper)
            ++end;
        return static_cast<int>(end - pos);
    }

    static bool startsWithCI(const QString &s, qsizetype pos, const char *what)
    {
        return QStringView(s).mid(pos).startsWith(QLatin1String(what), Qt::CaseInsensitive);
    }

    // An hour is on the 12-hour clock when an AM/PM token follows before the
    // next hour token; the first unquoted "a" decides.
    static bool twelveHourAhead(const QString &s, qsizetype pos)
    {
        bool quoted = false;
        for (qsizetype i = pos; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quoted = !quoted;
                continue;
            }
            if (quoted)
                continue;
            if (c == QLatin1Char('a') || c == QLatin1Char('A'))
                return startsWithCI(s, i, "am/pm") || startsWithCI(s, i, "a/p")
                    || startsWithCI(s, i, "ampm");
            if (c == QLatin1Char('h') || c == QLatin1Char('H'))
                return false;
        }
        return false;
    }

    // Pads with leading zeros to the width but never cuts a longer number.
    void number(int v, int digits)
    {
        m_out += QString::number(v).rightJustified(digits, QLatin1Char('0'));
    }

    void nested(const QString &format, int level)
    {
        // Settings formats may name other settings formats, but not forever.
        if (level < 2)
            append(format, level + 1);
    }

    // A reference: the settings must outlive the Formatter, which FormatDateTime ensures by using
    // it only within the call.
    const TFormatSettings &m_fs;
    const DateTimeParts m_p;
    const int m_dayOfWeek;
    QString m_out;
};

} // namespace

QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &fs)
{
    Formatter f(fs, value);
    // An empty format falls back to "c": the short date, plus the long time when the time is not
    // midnight.
    f.append(format.isEmpty() ? QStringLiteral("c") : format, 0);
    return f.result();
}
