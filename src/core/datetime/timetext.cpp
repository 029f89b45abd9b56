/*
 * Turns a short time format into the two-digit display format a time box shows, and reads times
 * back either from free typing or from text laid out in that display format. TimeDisplayFormat
 * doubles the first h, n and m runs found outside quotes and AM/PM markers, using fieldLetters to
 * tell field letters from the rest. ReadTimeText walks the first six characters through
 * per-position rules that fill two hour digits and two minute digits, then applies a trailing
 * AM/PM suffix and a range check. ReadTimeInDisplayFormat aligns the typed AM/PM marker with the
 * format and reads two-character fields at the positions the display format gives them.
 */
#include "core/datetime/timetext.h"

#include <QVector>

namespace {

// Positions of a time format that hold field letters: quoted literals and
// the AM/PM markers are skipped, so the "m" of "ampm" is never taken for a
// minute.
QVector<bool> fieldLetters(const QString &fmt)
{
    QVector<bool> mask(fmt.size(), false);
    int i = 0;
    while (i < fmt.size()) {
        const QChar c = fmt.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = fmt.indexOf(c, i + 1);
            // An unterminated quote runs to the end of the format, so everything after it counts
            // as literal.
            i = end < 0 ? fmt.size() : end + 1;
            continue;
        }
        const QStringView rest = QStringView(fmt).mid(i);
        if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
            i += 5;
            continue;
        }
        if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
            i += 4;
            continue;
        }
        if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
            i += 3;
            continue;
        }
        mask[i] = true;
        ++i;
    }
    return mask;
}

// Makes the first run of `letter` two letters long unless a run of two
// already exists.
QString doubleField(const QString &fmt, QChar letter)
{
    const QVector<bool> mask = fieldLetters(fmt);
    int first = -1;
    for (int i = 0; i < fmt.size(); ++i) {
        // letter is passed in lower case, and the format's letter may be either case.
        if (!mask[i] || fmt.at(i).toLower() != letter)
            continue;
        // A doubled run anywhere, not only the first, leaves the format unchanged: "h:hh" stays as
        // it is.
        if (i + 1 < fmt.size() && mask[i + 1] && fmt.at(i + 1).toLower() == letter)
            return fmt; // already two digits
        if (first < 0)
            first = i;
    }
    if (first < 0)
        return fmt;
    QString out = fmt;
    // Inserting the character found keeps its written case, so "H:n" becomes "HH:n".
    out.insert(first + 1, fmt.at(first));
    return out;
}

int digitValue(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1;
}

} // namespace

QString TimeDisplayFormat(const QString &shortTimeFormat)
{
    // Example: "h:n ampm" gives "hh:n ampm", then "hh:nn ampm"; the m step finds nothing because
    // the m of ampm is masked.
    QString fmt = doubleField(shortTimeFormat, QLatin1Char('h'));
    fmt = doubleField(fmt, QLatin1Char('n'));
    fmt = doubleField(fmt, QLatin1Char('m'));
    return fmt;
}

bool ReadTimeText(const QString &text, int &hour, int &minute)
{
    // h1 and h2 are the tens and units of the hour, m1 and m2 those of the minute; digits counts
    // digits taken so far; sepAt2 records a separator in the second position, as in "9:30".
    int h1 = 0, h2 = 0, m1 = 0, m2 = 0, digits = 0;
    bool sepAt2 = false;
    // error starts true, so a text that stops on its first character fails.
    bool error = true;
    const int n = int(text.size());
    int stopAt = n; // index of the character where reading stopped (suffix start)

    // Moves the digits one place right when three digits turn out to be h:mm: for 930, the 9, 3, 0
    // held as h1, h2, m1 become hour 09 and minute 30.
    auto shiftRight = [&] {
        m2 = m1;
        m1 = h2;
        h2 = h1;
        h1 = 0;
    };

    // Positions 1..6 (`pos` is zero-based). Each rule either lets the reading
    // go on to the next position or stops it.
    bool stopped = false;
    int v = -1;
    bool isLetter = false;
    auto rule6 = [&] {
        // Only a digit here is an error, so "9:30 pm" stops cleanly at the blank, while "12345"
        // fails on its fifth digit.
        error = v >= 0;
        stopped = true;
    };
    auto rule5 = [&] {
        if (digits == 4 || sepAt2) {
            error = v >= 0; // a fifth digit
            stopped = true;
        } else if (digits == 3) {
            // After "21:3", a non-digit means one minute digit, which moves to the units (21:03);
            // a digit fills the units, as in 21:30.
            if (v < 0) {
                m2 = m1;
                m1 = 0;
                error = false;
                stopped = true;
            } else {
                m2 = v;
                error = false;
            }
        } else {
            rule6();
        }
    };
    for (int pos = 0; pos < n && pos < 6 && !stopped; ++pos) {
        const QChar c = text.at(pos);
        v = digitValue(c);
        isLetter = c.isLetter();
        const bool isLast = pos == n - 1;
        switch (pos) {
        case 0:
            // A first character that is not a digit fails the text.
            if (v < 0) {
                error = true;
                stopped = true;
                break;
            }
            h1 = v;
            error = false;
            digits = 1;
            // A lone digit is the units of the hour: "9" is 09:00.
            if (n == 1) {
                h2 = h1;
                h1 = 0;
            }
            break;
        case 1:
            if (v >= 0) {
                h2 = v;
                digits = 2;
                error = false;
            } else {
                h2 = h1;
                h1 = 0;
                error = false;
                if (isLetter)
                    stopped = true;
                else
                    sepAt2 = true;
            }
            break;
        case 2:
            if (isLetter) {
                error = false;
                stopped = true;
            } else if (v < 0) {
                m1 = 0;
                error = false;
                stopped = sepAt2;
            } else {
                m1 = v;
                ++digits;
                if (isLast && digits == 3) { // three digits typed, as in 930
                    shiftRight();
                    error = false;
                    stopped = true;
                }
            }
            break;
        case 3:
            // Three digits followed by a non-digit, as in "930pm", are shifted as for 930.
            if (digits == 3 || sepAt2) {
                if (v < 0) {
                    shiftRight();
                    error = false;
                    stopped = true;
                } else {
                    m2 = v;
                    ++digits;
                    error = false;
                }
            } else if (digits == 2) {
                if (v < 0) {
                    m1 = 0;
                    error = false;
                    stopped = true;
                } else {
                    m1 = v;
                    digits = 3;
                    error = false;
                    // A single last minute digit is the units: "21:3" is 21:03.
                    if (isLast) {
                        m2 = m1;
                        m1 = 0;
                    }
                }
            } else {
                rule5();
            }
            break;
        case 4:
            rule5();
            break;
        default:
            rule6();
            break;
        }
        if (stopped)
            stopAt = pos;
    }
    // The loop does not run for an empty text, so it is rejected only here.
    if (n == 0)
        return false;

    const QString suffix = text.mid(stopAt).trimmed().toLower();
    // Only a suffix of exactly a, am, p or pm counts; when the reading stops on a digit, as in
    // "930", the suffix is that digit and is ignored.
    const bool pm = suffix == QLatin1String("p") || suffix == QLatin1String("pm");
    const bool am = suffix == QLatin1String("a") || suffix == QLatin1String("am");
    hour = h1 * 10 + h2;
    minute = m1 * 10 + m2;
    // "12pm" stays 12:00 and "12am" becomes 00:00; the range check follows, so "13pm" is 13:00.
    if (pm && hour < 12)
        hour += 12;
    if (am && hour == 12)
        hour = 0;
    if (!error && (hour > 23 || minute > 59))
        error = true;
    return !error;
}

TDateTime ReadTimeInDisplayFormat(const QString &shown, const TFormatSettings &fs)
{
    // Format and text are both lowered so that fields and markers match in any case.
    const QString fmt = TimeDisplayFormat(fs.shortTimeFormat).toLower();
    QString text = shown.toLower();
    const QString am = fs.amString.toLower();
    const QString pm = fs.pmString.toLower();

    bool hasMarker = false;
    bool isAm = false;
    auto replaceFirst = [&text](const QString &what, const QString &by) {
        // An empty string never matches, so empty AM/PM strings in the settings are never found.
        const int at = what.isEmpty() ? -1 : int(text.indexOf(what));
        if (at >= 0)
            text.replace(at, what.size(), by);
        return at >= 0;
    };
    // The typed marker is replaced by the format's marker token so later characters line up with
    // format positions: "09:30 pm" against "hh:nn am/pm" becomes "09:30 am/pm". Each later marker
    // kind overrides isAm.
    if (fmt.contains(QLatin1String("am/pm"))) {
        hasMarker = true;
        isAm = replaceFirst(QStringLiteral("am"), QStringLiteral("am/pm"));
        if (!isAm)
            replaceFirst(QStringLiteral("pm"), QStringLiteral("am/pm"));
    }
    if (fmt.contains(QLatin1String("a/p"))) {
        hasMarker = true;
        isAm = replaceFirst(QStringLiteral("a"), QStringLiteral("a/p"));
        if (!isAm)
            replaceFirst(QStringLiteral("p"), QStringLiteral("a/p"));
    }
    if (fmt.contains(QLatin1String("ampm"))) {
        hasMarker = true;
        isAm = replaceFirst(am, QStringLiteral("ampm"));
        if (!isAm)
            replaceFirst(pm, QStringLiteral("ampm"));
    }

    // A field that is not a number makes the reading fail, so GetTime falls
    // back to the free reading instead of taking midnight for any text.
    bool fieldsOk = true;
    auto field = [&text, &fieldsOk](int at) {
        if (at < 0)
            return 0;
        bool ok = false;
        // Each field is the two characters at the format's position, trimmed, so " 9" reads as 9;
        // a position of -1 gives 0 without failing.
        const int v = text.mid(at, 2).trimmed().toInt(&ok);
        fieldsOk = fieldsOk && ok;
        return ok ? v : 0;
    };
    int hour = field(int(fmt.indexOf(QLatin1String("hh"))));
    int minuteAt = int(fmt.indexOf(QLatin1String("nn")));
    if (minuteAt < 0)
        minuteAt = int(fmt.indexOf(QLatin1String("mm")));
    const int minute = field(minuteAt);
    if (!fieldsOk)
        return 1.0;

    // With a marker in the format, text in which the AM string was not found counts as PM.
    if (hasMarker) {
        if (isAm && hour == 12)
            hour = 0;
        if (!isAm && hour < 12)
            hour += 12;
    }
    TDateTime value = 1.0;
    if (!TryEncodeTime(hour, minute, 0, 0, value))
        value = 1.0;
    return value;
}

