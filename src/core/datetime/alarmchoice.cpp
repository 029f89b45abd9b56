/*
 * Converts between the alarm box's item positions and alarm times. AlarmTimeFromChoice moves the
 * start back by one calendar field and normalises the result. AlarmChoiceFromTimes works the other
 * way: it applies each choice to the start and returns the first whose decoded time equals the
 * alarm. AlarmChoiceToTheMinute zeroes the seconds and milliseconds of both times before running
 * that search.
 */
#include "core/datetime/alarmchoice.h"

QStringList AlarmChoiceTexts()
{
    QStringList list;
    list.reserve(AlarmChoiceCount);
    for (const char *item : AlarmChoiceItems)
        list << QString::fromLatin1(item);
    return list;
}

TDateTime AlarmTimeFromChoice(int index, TDateTime start)
{
    if (index <= 0 || index >= AlarmChoiceCount)
        return start;
    DateTimeParts p = DecodeDateTime(start);
    switch (index) {
    case 1: p.minute -= 5; break;
    case 2: p.minute -= 15; break;
    case 3: p.minute -= 30; break;
    case 4: p.hour -= 1; break;
    case 5: p.hour -= 2; break;
    case 6: p.hour -= 4; break;
    case 7: p.hour -= 12; break;
    case 8: p.day -= 1; break;
    case 9: p.day -= 3; break;
    case 10: p.month -= 1; break;
    case 11: p.year -= 1; break;
    default: break;
    }
    return NormalizeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec);
}

int AlarmChoiceToTheMinute(TDateTime alarm, TDateTime start)
{
    auto toTheMinute = [](TDateTime value) {
        DateTimeParts p = DecodeDateTime(value);
        p.second = 0;
        p.msec = 0;
        return EncodeDateTime(p);
    };
    return AlarmChoiceFromTimes(toTheMinute(alarm), toTheMinute(start));
}

int AlarmChoiceFromTimes(TDateTime alarm, TDateTime start)
{
    const DateTimeParts wanted = DecodeDateTime(alarm);
    // Equal times are choice 0 before any search, since choice 0 leaves the start unchanged.
    if (wanted == DecodeDateTime(start))
        return 0;
    // Every choice moves the start back, so an alarm after the start cannot match any of them.
    if (LinearDays(alarm) > LinearDays(start))
        return AlarmChoiceCount;
    // Decoded parts are compared, so a match must be exact to the millisecond.
    for (int i = 1; i < AlarmChoiceCount; ++i) {
        if (DecodeDateTime(AlarmTimeFromChoice(i, start)) == wanted)
            return i;
    }
    return AlarmChoiceCount;
}
