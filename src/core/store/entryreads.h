#pragma once

#include "core/datetime/datetime.h"
#include "core/db/sqlitedb.h"
#include "core/store/entryref.h"

#include <QList>
#include <QString>
#include <optional>
#include <unordered_map>
#include <utility>

// A NOTES row as the day lists load it.
struct TNoteEntryRow
{
    int id = 0;
    QString subject;
    // The row's text, read only when the subject is blank to SQLite's trim
    // (it then stands in for the subject); null otherwise.
    QString blankSubjectText;
    bool hasBlankSubjectText = false;
    int layerId = 0;
    int alarmId = 0;
    int repeatId = 0;
    bool allDay = false;
    TDateTime start = 0;
    TDateTime end = 0;
    // Due time and last activation of the note's alarm; read with the row
    // only by TEntryReads::Note (a bulk read looks them up in AlarmTimes).
    bool hasAlarmTimes = false;
    TDateTime alarmTime = 0;
    TDateTime lastActivated = 0;
};

// An ALARMS row without a note, as the day lists load it.
struct TAlarmEntryRow
{
    int id = 0;
    QString subject;
    QString blankSubjectText; // as for a note
    bool hasBlankSubjectText = false;
    int layerId = 0;
    int repeatId = 0;
    TDateTime start = 0;
    TDateTime lastActivated = 0;
};

// The days an entry read may be limited to: [first, end), whole days.
struct TEntryDays
{
    TDateTime first = 0;
    TDateTime end = 0;
};

// A large read of entries: rows are decoded one at a time into the
// caller's row, so nothing is held or copied twice. A statement that fails
// counts as returning no rows.
template <class Row> class TEntryCursor
{
public:
    TEntryCursor() = default;
    explicit TEntryCursor(SqliteStatement &&q) : m_q(std::move(q)) {}
    // Fills `row` with the next row; false at the end.
    bool Next(Row &row);

private:
    SqliteStatement m_q;
};

using TNoteEntryCursor = TEntryCursor<TNoteEntryRow>;
using TAlarmEntryCursor = TEntryCursor<TAlarmEntryRow>;
extern template class TEntryCursor<TNoteEntryRow>;
extern template class TEntryCursor<TAlarmEntryRow>;

// What the calendar data list reads of the calendar file: the entries of
// layers, the alarms' times, which layers are visible, an entry's text. The
// statements of single-row reads are prepared once and kept.
class TEntryReads
{
public:
    explicit TEntryReads(SqliteDatabase &db) : m_db(db) {}
    TEntryReads(const TEntryReads &) = delete;
    TEntryReads &operator=(const TEntryReads &) = delete;

    // Ids of the layers whose Visible reads true, ascending.
    QList<int> VisibleLayerIds() const;

    // Due time and last activation of every ALARMS row, by id.
    using AlarmTimesById = std::unordered_map<int, std::pair<TDateTime, TDateTime>>;
    AlarmTimesById AlarmTimes() const;

    // The notes, and the alarms without a note, of those layers (every layer
    // when the list is empty) in ID order, without the alarm times. With
    // `days`: only the entries starting on those days and those whose rule
    // may reach them (a rule ending by count counts as open, its end may not
    // be written yet).
    TNoteEntryCursor Notes(const QList<int> &layerIds, const TEntryDays *days = nullptr) const;
    TAlarmEntryCursor Alarms(const QList<int> &layerIds, const TEntryDays *days = nullptr) const;

    // One note with its alarm's times; one alarm without a note.
    std::optional<TNoteEntryRow> Note(int id) const;
    std::optional<TAlarmEntryRow> Alarm(int id) const;

    // The Text column of a note or alarm, empty when the row is missing.
    QString Text(int id, EntryKind kind) const;

private:
    SqliteDatabase &m_db;
    mutable SqliteStatement m_noteById;
    mutable SqliteStatement m_alarmById;
    mutable SqliteStatement m_noteText;
    mutable SqliteStatement m_alarmText;
};
