#pragma once

#include <QString>
#include <QStringList>

namespace otl {

// How the host writes dates and times: its short date and time formats in
// Selvane's tokens, the AM/PM texts and the month names (twelve short, then
// twelve long).
struct DateFormats
{
    QString shortDate = QStringLiteral("m/d/yyyy");
    QString shortTime = QStringLiteral("h:nn AM/PM");
    QString am = QStringLiteral("AM");
    QString pm = QStringLiteral("PM");
    QStringList monthNames;
};

// Reads one date and time written with "<short date> <short time>". Only
// the fields matter, not the separators: numbers are taken in the order the
// formats name them, month names and AM/PM where they appear. `currentYear`
// places two-digit years in the century around it.
bool ParseDateTime(const QString &text, const DateFormats &formats, int currentYear, double &value);

// Reads the host's filter "[Start] < 'E' AND [End] > 'S'" (either order):
// the appointments overlapping [S, E) are asked for.
bool ParseFilter(const QString &filter, const DateFormats &formats, int currentYear, double &from,
                 double &to);

// Comma text as Selvane's CSV files write it: fields holding a blank, a
// control character, a comma or a double quote are quoted, quotes doubled.
QString JoinFields(const QStringList &fields);
// A day value with '.' as decimal separator, exact to the millisecond.
QString NumberText(double value);

} // namespace otl
