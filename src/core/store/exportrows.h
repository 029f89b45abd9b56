#pragma once

#include "core/datetime/datetime.h"
#include "core/db/sqlitedb.h"

#include <QHash>
#include <QList>
#include <QString>
#include <vector>

// A NOTES row as an export writes it.
struct TExportNoteRow
{
    QString subject, text, guid;
    int alarmId = 0, repeatId = 0;
    bool allDay = false;
    TDateTime start = 0, end = 0;
};

// The ALARMS columns an exported note takes with it.
struct TExportAlarmRow
{
    TDateTime alarmTime = 0;
    TDateTime lastActivated = 0;
    int snoozeValue = 0;
    int snoozeType = 0;
    QString soundFile;
    bool playSound = false;
};

struct TExportTaskRow
{
    QString subject;
    TDateTime created = 0;
    bool done = false;
};

// The occurrences taken out of the file's series, for the notes an export
// writes: by rule, each day with the GUID of the note in its place (empty
// for a removed one), ascending; and by the GUID of a replacement note, the
// series' note GUID and the day it stands in for.
struct TExportExceptions
{
    struct Day
    {
        TDateTime day = 0;
        QString replacementGuid;
    };
    struct Replaced
    {
        QString seriesGuid;
        TDateTime day = 0;
    };
    QHash<int, std::vector<Day>> ofRule;
    QHash<QString, Replaced> byReplacement;
};

// Rows of one query, read one at a time: memory stays one row whatever the
// size of the table. next() is false at the end and after a failed step
// (failed() tells them apart).
template <class Row> class TRowCursor
{
public:
    using Reader = void (*)(const SqliteStatement &q, Row &row);
    // No rows at all.
    TRowCursor() = default;
    TRowCursor(SqliteStatement q, Reader read) : m_q(std::move(q)), m_read(read) {}

    bool next(Row &row)
    {
        if (!m_read)
            return false;
        const SqliteStatement::Step step = m_q.step();
        if (step == SqliteStatement::Step::Error)
            m_failed = true;
        if (step != SqliteStatement::Step::Row)
            return false;
        m_read(m_q, row);
        return true;
    }
    bool failed() const { return m_failed; }

private:
    SqliteStatement m_q;
    Reader m_read = nullptr;
    bool m_failed = false;
};

// What an export reads: the notes of the chosen layers whose start lies
// within the days (first and last included), their alarms, and the tasks of
// those layers. Only reads: the connection may refuse every change. Every
// value is bound; the layers become "IN (?, ...)" over bound ids.
class TExportRows
{
public:
    TExportRows(SqliteDatabase &db, QList<int> layerIds, TDateTime firstDay, TDateTime lastDay);

    // Counts of the notes within the days and of the tasks; -1 when the
    // count failed.
    int NoteCount();
    int TaskCount();
    // The GUID text of a layer, empty when there is none.
    QString LayerGuid(int layerId);
    // The alarms of the notes within the days, by alarm ID, wherever the
    // alarm's own time lies.
    QHash<int, TExportAlarmRow> AlarmsOfNotes();
    // The notes within the days, and the tasks, in ID order.
    TRowCursor<TExportNoteRow> Notes();
    TRowCursor<TExportTaskRow> Tasks();
    // Every exception of the file in one read (none for a file without the
    // table); as many entries as exceptions, whatever the size of NOTES.
    TExportExceptions Exceptions();

    // A read of one of these failed (its statement is reported on the
    // connection as any failure is).
    bool failed() const { return m_failed; }

private:
    SqliteStatement notesInDays(const QString &head, const QString &tail = QString());
    SqliteStatement ofLayers(const QString &head, const QString &tail = QString());

    SqliteDatabase &m_db;
    QList<int> m_layerIds;
    TDateTime m_firstDay, m_lastDay;
    bool m_failed = false;
};
