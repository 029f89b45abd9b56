#include "otlimp/filtertext.h"

#include "otlimp/icalcalendar.h"

#include <QDate>
#include <QRegularExpression>

namespace otl {

namespace {

enum class Field { Day, Month, MonthName, Year2, Year4, Hour, Minute, Second, Msec, AmPm, DayName };

// The fields of a format in their order. A month token right after an hour
// token is the minutes, as in the host's formatter.
QList<Field> fieldsOf(const QString &format)
{
    QList<Field> fields;
    const QString f = format.toLower();
    bool afterHour = false;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype close = f.indexOf(c, i + 1);
            i = close < 0 ? f.size() : close + 1;
            continue;
        }
        if (f.mid(i, 5) == u"am/pm" || f.mid(i, 4) == u"ampm" || f.mid(i, 3) == u"a/p") {
            fields.append(Field::AmPm);
            i += f.mid(i, 5) == u"am/pm" ? 5 : f.mid(i, 4) == u"ampm" ? 4 : 3;
            continue;
        }
        qsizetype run = 1;
        while (i + run < f.size() && f[i + run] == c)
            ++run;
        switch (c.unicode()) {
        case 'd':
            fields.append(run <= 2 ? Field::Day : Field::DayName);
            break;
        case 'm':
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

} // namespace

bool ParseDateTime(const QString &text, const DateFormats &formats, int currentYear, double &value)
{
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
    if (pm && hour < 12)
        hour += 12;
    else if (am && hour == 12)
        hour = 0;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return false;
    value = ToDayValue(date) + time.msecsSinceStartOfDay() / 86400000.0;
    return true;
}

bool ParseFilter(const QString &filter, const DateFormats &formats, int currentYear, double &from, double &to)
{
    static const QRegularExpression rx(QStringLiteral("\\[(Start|End)\\]\\s*([<>])\\s*'([^']*)'"),
                                       QRegularExpression::CaseInsensitiveOption);
    bool haveFrom = false, haveTo = false;
    for (auto it = rx.globalMatch(filter); it.hasNext();) {
        const auto m = it.next();
        double v = 0;
        if (!ParseDateTime(m.captured(3), formats, currentYear, v))
            return false;
        const bool start = m.captured(1).compare(u"Start", Qt::CaseInsensitive) == 0;
        if (start && m.captured(2) == u"<") {
            to = v;
            haveTo = true;
        } else if (!start && m.captured(2) == u">") {
            from = v;
            haveFrom = true;
        }
    }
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
    return QString::number(value, 'g', 17);
}

} // namespace otl
