/*
 * Turns date-time texts written in the host's short date and time formats into day values, and
 * reads a filter's start and end bounds from them. ParseFilter finds each quoted date and hands it
 * to ParseDateTime. That first walks the format with FormatReader, which matches the text exactly.
 * If that fails, it pairs the text's numbers and words with the fields fieldsOf lists. Both paths
 * end in makeValue. DateFormats supplies the formats, the month names and the AM/PM texts, and
 * currentYear anchors two-digit years. JoinFields and NumberText write comma-separated fields and
 * numbers.
 */
#include "otlimp/filtertext.h"

#include "otlimp/icalcalendar.h"

#include <QDate>
#include <QRegularExpression>

namespace otl {

namespace {

// DayName is recognised only so it can be passed over; neither reader takes a value from it.
enum class Field { Day, Month, MonthName, Year2, Year4, Hour, Minute, Second, Msec, AmPm, DayName };

// The fields of a format in their order. A month token right after an hour
// token is the minutes, as in the host's formatter.
QList<Field> fieldsOf(const QString &format)
{
    QList<Field> fields;
    // Lowercased so token letters count in either case; quoted literals are compared in this
    // lowered form too.
    const QString f = format.toLower();
    bool afterHour = false;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        // A quoted literal carries no field; an unclosed quote swallows the rest of the format.
        if (c == u'\'' || c == u'"') {
            const qsizetype close = f.indexOf(c, i + 1);
            i = close < 0 ? f.size() : close + 1;
            continue;
        }
        // An 'a' that starts none of these spellings falls to the switch below, which ignores it.
        if (f.mid(i, 5) == u"am/pm" || f.mid(i, 4) == u"ampm" || f.mid(i, 3) == u"a/p") {
            fields.append(Field::AmPm);
            i += f.mid(i, 5) == u"am/pm" ? 5 : f.mid(i, 4) == u"ampm" ? 4 : 3;
            continue;
        }
        // A run of one letter is one token: "dd" is a Day, "ddd" a DayName, "yyyy" a Year4.
        qsizetype run = 1;
        while (i + run < f.size() && f[i + run] == c)
            ++run;
        switch (c.unicode()) {
        case 'd':
            fields.append(run <= 2 ? Field::Day : Field::DayName);
            break;
        case 'm':
            // afterHour survives separators and other tokens and is cleared only by 'm' or 'n'. So
            // "hh:mm" gives Hour, Minute, while "mm/dd" gives Month, Day.
            if (afterHour && run <= 2)
                fields.append(Field::Minute);
            else
                fields.append(run <= 2 ? Field::Month : Field::MonthName);
            afterHour = false;
            break;
        case 'y':
            fields.append(run <= 2 ? Field::Year2 : Field::Year4);
            break;
        case 'h':
            fields.append(Field::Hour);
            afterHour = true;
            break;
        case 'n':
            fields.append(Field::Minute);
            afterHour = false;
            break;
        case 's':
            fields.append(Field::Second);
            break;
        case 'z':
            fields.append(Field::Msec);
            break;
        default:
            break;
        }
        i += run;
    }
    return fields;
}

QString bare(const QString &word)
{
    QString out;
    for (QChar c : word)
        if (c.isLetter())
            out.append(c);
    return out;
}

// With currentYear 2025, 30 becomes 2030 and 80 becomes 2080, which exceeds 2075 and so becomes
// 1980; four-digit years pass unchanged.
int fullYear(int v, qsizetype digits, int currentYear)
{
    if (digits > 2)
        return v;
    // Two digits: the year within fifty years of now.
    v += currentYear / 100 * 100;
    if (v > currentYear + 50)
        v -= 100;
    else if (v <= currentYear - 50)
        v += 100;
    return v;
}

bool makeValue(int year, int month, int day, int hour, int minute, int second, int msec, bool am, bool pm,
               double &value)
{
    // 12-hour texts: 1 PM becomes 13, 12 AM becomes 0, and 12 PM stays 12; when both flags are
    // set, pm wins.
    if (pm && hour < 12)
        hour += 12;
    else if (am && hour == 12)
        hour = 0;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return false;
    // The time adds a fraction of a day: 18:00 adds 0.75 to the date's day value.
    value = ToDayValue(date) + time.msecsSinceStartOfDay() / 86400000.0;
    return true;
}

// Reads the text the way the host's formatter wrote it, token by token:
// numbers by their width, month names and AM/PM texts as whole texts
// wherever they stand ("π.μ.", "a. m.", "오후"), separators and literal text
// by their length.
class FormatReader
{
public:
    FormatReader(const QString &text, const DateFormats &formats) : m_text(text), m_formats(formats) {}

    bool read(const QString &format, int currentYear, double &value)
    {
        // Day and month start at 1, so a format without them lands on the first. A year of -1
        // marks it as unread and is rejected after the walk.
        int day = 1, month = 1, year = -1, hour = 0, minute = 0, second = 0, msec = 0;
        bool am = false, pm = false;
        QChar lastToken;
        const qsizetype len = format.size();
        for (qsizetype i = 0; i < len;) {
            const QChar raw = format.at(i);
            QChar token = raw.toUpper();
            if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
                // lastToken tracks letters only, so the M in "h:mm" still follows the H and is
                // read as minutes.
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            const auto run = [&](char16_t letter) {
                qsizetype n = 0;
                while (i + n < len && format.at(i + n).toUpper() == QChar(letter))
                    ++n;
                return n;
            };
            // A number token followed straight by another has its full width.
            const auto width = [&](qsizetype after, int fixed) {
                const QChar next = after < len ? format.at(after).toUpper() : QChar();
                return QStringLiteral("YMDHNSZ").contains(next) && next != QChar() ? fixed : 0;
            };
            bool ok = true;
            switch (token.unicode()) {
            case 'Y': {
                const qsizetype n = run(u'Y');
                const qsizetype start = m_pos;
                // yy needs exactly two digits and yyyy exactly four; m_pos - start is the count
                // read, which fullYear uses to decide whether to widen.
                ok = number(year, n <= 2 ? 2 : 4, 4);
                year = fullYear(year, m_pos - start, currentYear);
                i += n;
                break;
            }
            case 'M': {
                const qsizetype n = run(u'M');
                if (n <= 2)
                    ok = number(month, n == 2 ? 2 : width(i + n, 2), 2);
                else
                    ok = monthName(n == 3 ? 0 : 12, month);
                i += n;
                break;
            }
            case 'D': {
                const qsizetype n = run(u'D');
                if (n <= 2)
                    ok = number(day, n == 2 ? 2 : width(i + n, 2), 2);
                else if (n <= 4)
                    skipWord();
                else
                    ok = false; // nested formats are not expected here
                i += n;
                break;
            }
            case 'H': {
                const qsizetype n = run(u'H');
                ok = number(hour, n >= 2 ? 2 : width(i + n, 2), 2);
                i += n;
                break;
            }
            case 'N': {
                const qsizetype n = run(raw.toUpper().unicode());
                ok = number(minute, n >= 2 ? 2 : width(i + n, 2), 2);
                i += n;
                break;
            }
            case 'S': {
                const qsizetype n = run(u'S');
                ok = number(second, n >= 2 ? 2 : width(i + n, 2), 2);
                i += n;
                break;
            }
            case 'Z': {
                const qsizetype n = run(u'Z');
                // A single z reads one to three digits; zz or longer needs exactly three.
                ok = number(msec, n > 1 ? 3 : 0, 3);
                i += n;
                break;
            }
            case 'A': {
                const QString rest = format.mid(i, 5).toLower();
                if (rest.startsWith(u"am/pm")) {
                    ok = marker({QStringLiteral("am"), QStringLiteral("pm")}, am, pm);
                    i += 5;
                } else if (rest.startsWith(u"a/p")) {
                    ok = marker({QStringLiteral("a"), QStringLiteral("p")}, am, pm);
                    i += 3;
                } else if (rest.startsWith(u"ampm")) {
                    // "ampm" uses the locale's texts, while "am/pm" and "a/p" match those letters
                    // literally.
                    ok = marker({m_formats.am, m_formats.pm}, am, pm);
                    i += 4;
                } else {
                    // Any other A is literal text and takes one character.
                    ok = skip(1);
                    ++i;
                }
                break;
            }
            case 'C':
            case 'T':
                ok = false; // nested formats are not expected here
                break;
            case '\'':
            case '"': {
                qsizetype end = format.indexOf(raw, i + 1);
                if (end < 0)
                    end = len;
                // The literal's length is skipped in the text without comparing the characters.
                ok = skip(end - i - 1);
                i = end + 1;
                break;
            }
            default:
                // Separators and literal text: as long as written.
                ok = skip(1);
                ++i;
                break;
            }
            if (!ok)
                return false;
        }
        if (year < 0)
            return false;
        return makeValue(year, month, day, hour, minute, second, msec, am, pm, value);
    }

    qsizetype position() const { return m_pos; }

private:
    // With fixed > 0 exactly that many digits must stand; with 0, between one and `most`.
    bool number(int &out, int fixed, int most)
    {
        qsizetype n = 0;
        const int limit = fixed > 0 ? fixed : most;
        while (m_pos + n < m_text.size() && n < limit && m_text.at(m_pos + n).isDigit())
            ++n;
        if (n == 0 || (fixed > 0 && n != fixed))
            return false;
        bool ok = false;
        out = m_text.mid(m_pos, n).toInt(&ok);
        m_pos += n;
        return ok;
    }
    bool skip(qsizetype n)
    {
        if (m_pos + n > m_text.size())
            return false;
        m_pos += n;
        return true;
    }
    // May advance by nothing, for example when a digit stands at the position.
    void skipWord()
    {
        while (m_pos < m_text.size() && !m_text.at(m_pos).isDigit() && !m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    // The longest of the texts that stands here; its index.
    int longestAt(const QStringList &texts) const
    {
        int best = -1;
        qsizetype bestLength = 0;
        for (qsizetype k = 0; k < texts.size(); ++k) {
            const QString &t = texts[k];
            // Empty texts never match, since their size must exceed the best so far; on equal
            // lengths the first text found is kept.
            if (t.size() > bestLength && m_text.mid(m_pos, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
                best = int(k);
                bestLength = t.size();
            }
        }
        return best;
    }
    bool monthName(int first, int &month)
    {
        // The first argument selects which block of twelve names is searched; the month is the
        // index within that block plus one.
        const QStringList names = m_formats.monthNames.mid(first, 12);
        const int k = longestAt(names);
        if (k < 0)
            return false;
        month = k + 1;
        m_pos += names[k].size();
        return true;
    }
    bool marker(const QStringList &amPm, bool &am, bool &pm)
    {
        const int k = longestAt(amPm);
        // No match passes only when one text is empty: the reader takes that empty text to be the
        // one written and sets its flag without moving.
        if (k < 0) {
            // A locale without one of the texts writes nothing for it.
            if (amPm[0].isEmpty())
                am = true;
            else if (amPm[1].isEmpty())
                pm = true;
            return amPm[0].isEmpty() || amPm[1].isEmpty();
        }
        (k == 0 ? am : pm) = true;
        (k == 0 ? pm : am) = false;
        m_pos += amPm[k].size();
        return true;
    }

    const QString &m_text;
    const DateFormats &m_formats;
    qsizetype m_pos = 0;
};

} // namespace

bool ParseDateTime(const QString &text, const DateFormats &formats, int currentYear, double &value)
{
    FormatReader reader(text, formats);
    // The exact reading must consume the whole text; anything left over sends it to the looser
    // reading below.
    if (reader.read(formats.shortDate + u' ' + formats.shortTime, currentYear, value)
        && reader.position() == text.size())
        return true;
    // Texts that do not follow the formats exactly (another writer): the
    // numbers in the order the formats name them, names where they appear.
    const QList<Field> fields = fieldsOf(formats.shortDate + u' ' + formats.shortTime);
    // The text in numbers and words, in order.
    static const QRegularExpression tokenRx(QStringLiteral("(\\d+)|([^\\d\\s\\p{P}\\p{S}]+)"));
    QStringList numbers;
    QStringList words;
    for (auto it = tokenRx.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedLength(1))
            numbers.append(m.captured(1));
        else
            words.append(m.captured(2));
    }
    // Day and month start at 0 here, so a format that names neither leaves the date invalid and
    // makeValue fails.
    int day = 0, month = 0, year = -1, hour = 0, minute = 0, second = 0, msec = 0;
    bool pm = false, am = false;
    qsizetype n = 0;
    auto nextNumber = [&](int &out) {
        if (n >= numbers.size())
            return false;
        bool ok = false;
        out = numbers[n++].toInt(&ok);
        return ok;
    };
    for (Field f : fields) {
        bool ok = true;
        int v = 0;
        switch (f) {
        case Field::Day: ok = nextNumber(day); break;
        case Field::Month: ok = nextNumber(month); break;
        case Field::Year2:
        case Field::Year4:
            ok = nextNumber(v);
            // This uses the same fifty-year window as fullYear, keyed on the digits actually
            // written, so "2024" under a yy format stays 2024.
            if (ok && numbers[n - 1].size() <= 2) {
                // Two digits: the year within fifty years of now.
                v += currentYear / 100 * 100;
                if (v > currentYear + 50)
                    v -= 100;
                else if (v <= currentYear - 50)
                    v += 100;
            }
            year = v;
            break;
        case Field::Hour: ok = nextNumber(hour); break;
        case Field::Minute: ok = nextNumber(minute); break;
        case Field::Second: ok = nextNumber(second); break;
        case Field::Msec: ok = nextNumber(msec); break;
        case Field::MonthName:
            month = 0;
            for (const QString &w : words) {
                // k % 12 maps a name from either block of twelve to the same month; the first word
                // that matches any name decides.
                for (qsizetype k = 0; k < formats.monthNames.size() && month == 0; ++k)
                    if (!formats.monthNames[k].isEmpty()
                        && w.compare(formats.monthNames[k], Qt::CaseInsensitive) == 0)
                        month = int(k % 12) + 1;
                if (month)
                    break;
            }
            ok = month != 0;
            break;
        case Field::AmPm: {
            // Words lose their punctuation above ("nachm." reads "nachm").
            const QString pmWord = bare(formats.pm), amWord = bare(formats.am);
            // Every word is checked, and a text can set both flags, in which case makeValue
            // applies PM. This field never fails; with no marker the hour is read as written.
            for (const QString &w : words) {
                if ((!pmWord.isEmpty() && w.compare(pmWord, Qt::CaseInsensitive) == 0)
                    || w.compare(u"pm", Qt::CaseInsensitive) == 0 || w.compare(u"p", Qt::CaseInsensitive) == 0)
                    pm = true;
                else if ((!amWord.isEmpty() && w.compare(amWord, Qt::CaseInsensitive) == 0)
                         || w.compare(u"am", Qt::CaseInsensitive) == 0 || w.compare(u"a", Qt::CaseInsensitive) == 0)
                    am = true;
            }
            break;
        }
        case Field::DayName:
            break;
        }
        if (!ok)
            return false;
    }
    return makeValue(year, month, day, hour, minute, second, msec, am, pm, value);
}

bool ParseFilter(const QString &filter, const DateFormats &formats, int currentYear, double &from, double &to)
{
    // Only the form [Start|End] < or > 'date' is matched; the rest of the filter, such as AND, is
    // not read.
    static const QRegularExpression rx(QStringLiteral("\\[(Start|End)\\]\\s*([<>])\\s*'([^']*)'"),
                                       QRegularExpression::CaseInsensitiveOption);
    bool haveFrom = false, haveTo = false;
    for (auto it = rx.globalMatch(filter); it.hasNext();) {
        const auto m = it.next();
        double v = 0;
        if (!ParseDateTime(m.captured(3), formats, currentYear, v))
            return false;
        const bool start = m.captured(1).compare(u"Start", Qt::CaseInsensitive) == 0;
        // "[Start] < d" gives the upper bound and "[End] > d" the lower one. Other pairings are
        // ignored, and a later match replaces an earlier one.
        if (start && m.captured(2) == u"<") {
            to = v;
            haveTo = true;
        } else if (!start && m.captured(2) == u">") {
            from = v;
            haveFrom = true;
        }
    }
    // Both bounds are needed and must be in order; any date that fails to parse has already
    // returned false.
    return haveFrom && haveTo && from < to;
}

QString JoinFields(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields) {
        bool quote = false;
        for (QChar c : f)
            if (c.unicode() <= 32 || c == u',' || c == u'"')
                quote = true;
        if (quote) {
            QString q = f;
            q.replace(u'"', QStringLiteral("\"\""));
            out.append(u'"' + q + u'"');
        } else {
            out.append(f);
        }
    }
    return out.join(u',');
}

QString NumberText(double value)
{
    // Seventeen significant digits let the text read back to the same double; 0.1 is written as
    // 0.10000000000000001.
    return QString::number(value, 'g', 17);
}

} // namespace otl
