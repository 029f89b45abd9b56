#pragma once

#include "core/exchange/exchangedata.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;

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

// Occurrences of one event written at most, unless the caller asks otherwise.
constexpr int DefaultMaxOccurrences = 10000;

// A document of a few notes and tasks (one note for sync, a test).
QByteArray Write(const TExchangeDocument &doc, const QTimeZone &zone, const QDateTime &stamp);

// Writes a calendar component by component, so a file of any size costs
// the memory of one note: the header and the zone's VTIMEZONE (Begin), then
// one VEVENT or VTODO at a time, then the end. Each call is false once the
// device refused a write. A note that replaces an occurrence is written with
// its series' UID and RECURRENCE-ID when the series came before it, else as
// a note of its own (the series, when it follows, then takes the occurrence
// out with an EXDATE); a replaced occurrence whose note never comes is the
// caller's to leave out of `exceptions` (or to write as removed).
class TWriter
{
public:
    TWriter(QIODevice &out, const QTimeZone &zone, const QDateTime &stamp);
    ~TWriter();
    TWriter(const TWriter &) = delete;
    TWriter &operator=(const TWriter &) = delete;

    // `timed`: notes with times may follow, which need the zone's definition.
    bool Begin(bool timed);
    bool WriteNote(const TExchangeNote &note);
    bool WriteTask(const TExchangeTask &task);
    bool End();

private:
    friend QByteArray Write(const TExchangeDocument &doc, const QTimeZone &zone, const QDateTime &stamp);
    struct State;
    bool put(const QByteArray &bytes);
    QIODevice &m_out;
    std::unique_ptr<State> m_state;
    bool m_ok = true;
};

// A repeating event whose rule has no equal among ours.
struct TExpandableSeries
{
    // The first occurrence's note; every occurrence copies it at its own
    // start, with the same length and the same alarm offset.
    TExchangeNote model;
    QString uid;
    // The starts (the user's wall-clock times) within [from, to), ascending,
    // at most `cap`; `capped` tells that the walk stopped at the cap (or at
    // its step limit) before `to`.
    std::function<std::vector<TDateTime>(TDateTime from, TDateTime to, size_t cap, bool *capped)> starts;
    // A rule repeats hourly, by the minute or by the second.
    bool subDaily = false;
    // More RDATE values than were kept (TReadOptions::maxRdates).
    bool rdatesCut = false;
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

// How a stream is read. Components are read one at a time: an event
// without a rule (or a mapped one, or an override) and a to-do go to the
// sink as soon as they are read. A repeating event may have overrides
// (RECURRENCE-ID) later in the file that take occurrences out of it, so it
// is held to the end of the file unless the caller knows it has none.
struct TReadOptions
{
    enum Holding {
        HoldAll,   // every repeating event waits for the end (small documents)
        HoldKnown, // only those whose UID is in `overrideUids` (from an earlier pass)
        HoldNone,  // none: each uses the overrides read before it (counting, previews)
    };
    Holding holding = HoldAll;
    const QSet<QString> *overrideUids = nullptr;
    // What is held at once at most: repeating events, and the occurrences
    // taken out of them (overrides, EXDATE and RDATE values); a file that
    // needs more fails with a message.
    int maxHeldSeries = 20000;
    int maxHeldValues = 500000;
    // RDATE values kept of one event; the rest mark the series cut.
    int maxRdates = DefaultMaxOccurrences;
    // A content line (unfolded) and the nesting of components.
    qsizetype maxLineChars = 4 * 1024 * 1024;
    int maxDepth = 16;
};

struct TReadSink
{
    // Each returns false to stop the reading (a cancel, a failed write).
    std::function<bool(TExchangeNote &&)> note;
    std::function<bool(TExpandableSeries &&)> series;
    std::function<bool(TExchangeTask &&)> task;
};

struct TReadReport
{
    // Events with no subject, no text and no date: skipped.
    int emptyEvents = 0;
    // The UIDs that have overrides (RECURRENCE-ID) in the file.
    QSet<QString> overrideUids;
    // Components read (events and to-dos, also the skipped ones).
    int components = 0;
    // The sink stopped the reading.
    bool stopped = false;
    // Events whose repeat rule could not be read (imported without it), the
    // first MaxUnreadableRules of them.
    std::vector<TUnreadableRule> unreadableRules;
    static constexpr size_t MaxUnreadableRules = 1000;
};

// Reads a calendar from `in`, component by component. Fails with a reason
// when it holds no calendar, an event without a valid start (and with a
// text), an overlong line, too deep a nesting or more to hold than allowed;
// what the sink got before stays with the caller.
bool ReadStream(QIODevice &in, const QTimeZone &zone, const TReadOptions &options, const TReadSink &sink,
                TReadReport &report, QString &error);

// Reads the file's bytes. Fails with a reason when they hold no calendar or
// an event without a valid start; nothing is read then.
bool Read(const QByteArray &bytes, const QTimeZone &zone, TIcalContent &content, QString &error);

// The notes of a series' occurrences from 1 January of `firstYear` to
// 31 December of `lastYear`, at most `maxOccurrences` of them, each with a
// GUID made from the event's UID and its start, so importing the same file
// again finds them. `cut` tells that the series has occurrences within the
// years beyond the last one given (or RDATE values that were not kept).
std::vector<TExchangeNote> Expand(const TExpandableSeries &series, int firstYear, int lastYear,
                                  int maxOccurrences = DefaultMaxOccurrences, bool *cut = nullptr);

// The note GUID for an event's UID: the UID itself when it is a GUID,
// otherwise a name-based one made from it (and from `detail`, which tells
// apart the occurrences of one event).
QString GuidForUid(const QString &uid, const QString &detail = QString());

} // namespace IcalFormat
