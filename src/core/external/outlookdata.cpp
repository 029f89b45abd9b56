/*
 * Computes the values an external-calendar pass relies on: its date window, stable keys and GUIDs
 * for the provider's occurrences, the clipping of an occurrence to one day, and the list of source
 * files kept in the settings. Identity, OccurrenceKey, SourceTag and MirrorGuid build on one
 * another, so a mirrored note's GUID depends on the source, UID or subject, occurrence and day
 * only, and its first group can be checked against a source's tag.
 */
#include "core/external/outlookdata.h"

#include "core/datetime/datetime.h"
#include "core/datetime/texthelpers.h"
#include "core/settings/settingsstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>
#include <cmath>

namespace OutlookData {

namespace {

// One millisecond as a fraction of a day, the unit TDateTime counts in.
constexpr TDateTime OneMs = 1.0 / MsPerDay;

TDateTime addMonths(TDateTime value, int months)
{
    // QDate::addMonths keeps the day, or takes the month's last day.
    const QDateTime dt = ToQDateTime(value);
    return FromQDateTime(QDateTime(dt.date().addMonths(months), dt.time()));
}

} // namespace

int Window::dayCount() const
{
    // The day numbers are rounded to absorb floating error: a start on 3 February and an end on 10
    // February give 7 + 1 = 8 days.
    return int(std::llround(DateOf(end) - DateOf(start))) + 1;
}

Window DateWindow(TDateTime now, int prevSetting, int nextSetting)
{
    const DateTimeParts p = DecodeDateTime(now);
    // Re-encoding without seconds truncates now to the minute.
    const TDateTime minute = EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute);
    Window w;
    switch (prevSetting) {
    case 1: w.start = minute - 14; break;
    case 2: w.start = minute - 21; break;
    case 3: w.start = addMonths(minute, -1); break;
    // Any prevSetting other than 1 to 3 falls back to one week; nextSetting likewise outside 1 to
    // 5.
    default: w.start = minute - 7; break;
    }
    switch (nextSetting) {
    case 1: w.end = minute + 14; break;
    case 2: w.end = minute + 21; break;
    case 3: w.end = addMonths(minute, 1); break;
    case 4: w.end = addMonths(minute, 2); break;
    case 5: w.end = addMonths(minute, 3); break;
    default: w.end = minute + 7; break;
    }
    return w;
}

QString OccurrenceKey(const QString &recurrenceId)
{
    const QString r = recurrenceId.trimmed();
    // Text is trimmed first, so padded and unpadded forms of one RECURRENCE-ID give the same key.
    if (r.size() == 8) {
        const QDate date = QDate::fromString(r, QStringLiteral("yyyyMMdd"));
        if (date.isValid())
            return QStringLiteral("D") + QString::number(date.toJulianDay());
    } else if (r.size() == 16 && r.endsWith(u'Z')) {
        const QDateTime at(QDate::fromString(r.left(8), QStringLiteral("yyyyMMdd")),
                           QTime::fromString(r.mid(9, 6), QStringLiteral("HHmmss")), QTimeZone::utc());
        // The 'T' at position 8 is checked only after parsing; a 16-character value without it, or
        // with an invalid date or time, is kept as it is.
        if (at.isValid() && r.at(8) == u'T')
            return QStringLiteral("T") + QString::number(at.toMSecsSinceEpoch());
    }
    return r;
}

QString Appointment::identity() const
{
    // Without a UID the subject tells events of one source apart.
    return source + u'\n' + (uid.isEmpty() ? QStringLiteral("S:") + subject : uid) + u'\n'
           + OccurrenceKey(recurrenceId.isEmpty() ? QString::number(start, 'f', 8) : recurrenceId);
}

void ClipToDay(const Appointment &a, TDateTime day, TDateTime &start, TDateTime &end)
{
    start = a.start;
    end = a.end;
    // An all-day entry ending at midnight would otherwise reach into the next day.
    if (a.allDay && TimeOf(end) == 0)
        end = ShiftDateTime(end, -OneMs);
    // Compared on the straight line: before 1900 the raw values run backwards within a day.
    const TDateTime lastMs = ShiftDateTime(day + 1, -OneMs);
    if (LinearDays(start) < LinearDays(day))
        start = day;
    if (LinearDays(end) > LinearDays(lastMs))
        end = lastMs;
    // An entry lying wholly after the day ends up with start and end both at the day's last
    // millisecond.
    if (LinearDays(end) < LinearDays(start))
        end = start;
}

QString MatchKey(const QString &subject)
{
    return CutToStorageLength(subject, 255).toLower();
}

QString SourceTag(const QString &sourceName)
{
    // The first 4 bytes of the SHA-1 of the UTF-8 name, as 8 upper-case hex digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(sourceName.toUtf8(), QCryptographicHash::Sha1).left(4).toHex().toUpper());
}

QString SourceTagOfGuid(const QString &guid)
{
    // Skips the opening brace and takes the 8 hex digits of the first group, which MirrorGuid sets
    // to the source tag.
    return guid.mid(1, 8).toUpper();
}

QString MirrorGuid(const Appointment &a, TDateTime day)
{
    static const QUuid space(QStringLiteral("{3b1f6f52-0c1e-4d8a-9a57-5d2f0e7c9a11}"));
    // A name-based version 5 UUID from a fixed namespace, so the same identity and rounded day
    // number always give the same id.
    const QUuid id = QUuid::createUuidV5(space, a.identity() + u'\n' + QString::number(qint64(std::llround(day))));
    QByteArray bytes = id.toRfc4122();
    // The first 4 bytes are overwritten with the source tag, and the result is printed with braces
    // in upper case so SourceTagOfGuid can read the tag back.
    bytes.replace(0, 4, QByteArray::fromHex(SourceTag(a.sourceName()).toLatin1()));
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithBraces).toUpper();
}

QStringList DefaultSources()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // Falls back to the XDG default data folder when the variable is unset or empty.
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return {data + QStringLiteral("/evolution/calendar/system/calendar.ics"),
            data + QStringLiteral("/evolution/tasks/system/tasks.ics")};
}

QStringList ReadSources(const SettingsStore &settings)
{
    const QString name = QString::fromLatin1(SourcesSetting);
    if (!settings.Contains(name))
        return DefaultSources();
    // A setting that is present but empty gives an empty list rather than the defaults.
    return settings.ReadText(name, QString()).split(u'\n', Qt::SkipEmptyParts);
}

bool WriteSources(SettingsStore &settings, const QStringList &sources)
{
    return settings.WriteText(QString::fromLatin1(SourcesSetting), sources.join(u'\n'));
}

} // namespace OutlookData
