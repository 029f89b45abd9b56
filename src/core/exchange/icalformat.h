#pragma once

#include "core/exchange/exchangedata.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <utility>
#include <vector>

// iCalendar files (RFC 5545), the format every other organiser speaks.
//
// Writing: a VEVENT per note (all-day notes as DATE values, our rule as an
// RRULE, the alarm as a DISPLAY VALARM) and a VTODO per task. Note times are
// wall-clock times of the user's zone; they are written with that zone's
// TZID and VTIMEZONE, as UTC when the zone is UTC, and floating when libical
// knows no definition of the zone.
//
// Reading: events become notes and to-dos tasks. A rule becomes one of ours
// only when ours produces exactly the same occurrences (checked by walking
// both); otherwise the event is kept as a series whose occurrences the import
// writes as notes of their own within the years the user chooses. An
// overridden occurrence (RECURRENCE-ID) is a note of its own: of a series
// with a rule of ours it is an exception of that series (the note replaces
// the occurrence), and so is an EXDATE or a cancelled override (the
// occurrence removed); a "this and all following" override
// (RANGE=THISANDFUTURE) ends the series the day before and starts a new one.
// Of an expanded series an override leaves a gap in it.
//
// Writing back: a series' removed occurrences are EXDATEs, a note that
// replaces an occurrence a VEVENT with the series' UID and RECURRENCE-ID.
namespace IcalFormat {

QByteArray Write(const TExchangeDocument &doc, const QTimeZone &zone, const QDateTime &stamp);

// A repeating event whose rule has no equal among ours.
struct TExpandableSeries
{
    // The first occurrence's note; every occurrence copies it at its own
    // start, with the same length and the same alarm offset.
    TExchangeNote model;
    QString uid;
    // The starts (the user's wall-clock times) within [from, to), ascending.
    std::function<std::vector<TDateTime>(TDateTime from, TDateTime to)> starts;
    // Occurrences given as periods (RDATE start/end or start/duration):
    // each keeps its own length instead of the model's. By start.
    std::vector<std::pair<TDateTime, TDateTime>> periods; // start, end
};

// An event whose repeat rule cannot be read: it is imported without it.
struct TUnreadableRule
{
    QString subject;
    QString rule; // the rule's text as the file has it
    friend bool operator==(const TUnreadableRule &, const TUnreadableRule &) = default;
};

struct TIcalContent
{
    TExchangeDocument doc;                 // notes and tasks as they are
    std::vector<TExpandableSeries> series; // expanded by the import
    std::vector<TUnreadableRule> unreadableRules;
};

// Reads the file's bytes. Fails with a reason when they hold no calendar or
// an event without a valid start; nothing is read then.
bool Read(const QByteArray &bytes, const QTimeZone &zone, TIcalContent &content, QString &error);

// The notes of a series' occurrences from 1 January of `firstYear` to
// 31 December of `lastYear`, each with a GUID made from the event's UID and
// its start, so importing the same file again finds them.
std::vector<TExchangeNote> Expand(const TExpandableSeries &series, int firstYear, int lastYear);

// The note GUID for an event's UID: the UID itself when it is a GUID,
// otherwise a name-based one made from it (and from `detail`, which tells
// apart the occurrences of one event).
QString GuidForUid(const QString &uid, const QString &detail = QString());

} // namespace IcalFormat
