/*
 * Reads what an export needs from the calendar file: the notes of the chosen layers that start
 * within the day range, those notes' alarms, the tasks of those layers, and the file's repeat
 * exceptions. notesInDays and ofLayers build the shared layer condition and bind the ids in order,
 * and the count, alarm and cursor reads are built on top of them. The layer-bound reads return
 * zero or nothing when no layer is chosen, without asking the database. A failed step sets
 * m_failed for the caller to check, while the cursors keep their own failure flag.
 */
#include "core/store/exportrows.h"

#include "core/store/repeatexceptions.h"

#include <QStringList>

namespace {

// Gives count question marks joined by commas, for example 3 gives "?,?,?".
QString placeholders(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

// Column indexes follow the SELECT list in Notes(), from 0 for Subject to 7 for GUID, so the two
// must change together.
void readNote(const SqliteStatement &q, TExportNoteRow &n)
{
    n.subject = q.columnText(0);
    n.text = q.columnText(1);
    n.alarmId = q.columnInt(2);
    n.repeatId = q.columnInt(3);
    n.allDay = StoredBooleanToBool(q.columnText(4));
    n.start = StoredTextToDateTime(q.columnText(5));
    n.end = StoredTextToDateTime(q.columnText(6));
    n.guid = q.columnText(7);
}

// Follows the SELECT list in Tasks(), where the task's StartDateTime is read as its creation time.
void readTask(const SqliteStatement &q, TExportTaskRow &t)
{
    t.subject = q.columnText(0);
    t.created = StoredTextToDateTime(q.columnText(1));
    t.done = StoredBooleanToBool(q.columnText(2));
}

} // namespace

TExportRows::TExportRows(SqliteDatabase &db, QList<int> layerIds, TDateTime firstDay, TDateTime lastDay)
    : m_db(db), m_layerIds(std::move(layerIds)), m_firstDay(firstDay), m_lastDay(lastDay)
{}

// "Layer_ID IN (?,...)" with the day condition on StartDateTime; binds the
// layers first, then the two day texts.
SqliteStatement TExportRows::notesInDays(const QString &head, const QString &tail)
{
    SqliteStatement q = m_db.prepare(head + QStringLiteral(" WHERE Layer_ID IN (") + placeholders(m_layerIds.size())
                                     + QStringLiteral(") AND StartDateTime >= ? AND StartDateTime < ?") + tail);
    // Parameters are numbered from 1 in the order their placeholders appear, so the layer ids come
    // first and the two day texts take the next two numbers.
    int i = 1;
    for (int id : std::as_const(m_layerIds))
        q.bind(i++, id);
    q.bind(i++, DateToStoredDayText(DateOf(m_firstDay)));
    // The upper bound is the day after lastDay and is exclusive, so the last day counts whole. For
    // example, first day D and last day D+2 give StartDateTime >= D and < D+3, which keeps a note
    // at any time on D+2.
    q.bind(i++, DateToStoredDayText(DateOf(m_lastDay) + 1));
    return q;
}

SqliteStatement TExportRows::ofLayers(const QString &head, const QString &tail)
{
    SqliteStatement q = m_db.prepare(head + QStringLiteral(" WHERE Layer_ID IN (") + placeholders(m_layerIds.size())
                                     + QStringLiteral(")") + tail);
    int i = 1;
    for (int id : std::as_const(m_layerIds))
        q.bind(i++, id);
    return q;
}

// With no layers the count is 0 and the database is not asked. A step that gives no row counts as
// a failure: it returns -1 and marks the read failed.
int TExportRows::NoteCount()
{
    if (m_layerIds.isEmpty())
        return 0;
    SqliteStatement q = notesInDays(QStringLiteral("SELECT COUNT(*) FROM NOTES"));
    if (q.step() != SqliteStatement::Step::Row) {
        m_failed = true;
        return -1;
    }
    return q.columnInt(0);
}

int TExportRows::TaskCount()
{
    if (m_layerIds.isEmpty())
        return 0;
    SqliteStatement q = ofLayers(QStringLiteral("SELECT COUNT(*) FROM TASKS"));
    if (q.step() != SqliteStatement::Step::Row) {
        m_failed = true;
        return -1;
    }
    return q.columnInt(0);
}

// A layer with no row gives an empty text without marking a failure; only an Error step does.
QString TExportRows::LayerGuid(int layerId)
{
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT GUID FROM LAYERS WHERE ID = ?"));
    q.bind(1, layerId);
    const SqliteStatement::Step step = q.step();
    if (step == SqliteStatement::Step::Error)
        m_failed = true;
    return step == SqliteStatement::Step::Row ? q.columnText(0) : QString();
}

QHash<int, TExportAlarmRow> TExportRows::AlarmsOfNotes()
{
    QHash<int, TExportAlarmRow> alarms;
    if (m_layerIds.isEmpty())
        return alarms;
    // The head leaves the subquery open and notesInDays adds its WHERE inside it, so the tail's
    // ")" closes it. The layer and day filter therefore applies to the notes, and the alarm's own
    // time does not matter.
    SqliteStatement q = notesInDays(
        QStringLiteral("SELECT ID, StartDateTime, LastActivated, SnoozeValue, SnoozeType, WAVFile, PlayWAV FROM ALARMS "
                       "WHERE ID IN (SELECT Alarm_ID FROM NOTES"),
        QStringLiteral(")"));
    SqliteStatement::Step step;
    while ((step = q.step()) == SqliteStatement::Step::Row) {
        TExportAlarmRow a;
        a.alarmTime = StoredTextToDateTime(q.columnText(1));
        a.lastActivated = StoredTextToDateTime(q.columnText(2));
        a.snoozeValue = q.columnInt(3);
        a.snoozeType = q.columnInt(4);
        a.soundFile = q.columnText(5);
        a.playSound = StoredBooleanToBool(q.columnText(6));
        // Keyed by alarm ID, and IN yields each alarm once even when several notes share it.
        alarms.insert(q.columnInt(0), a);
    }
    if (step == SqliteStatement::Step::Error)
        m_failed = true;
    return alarms;
}

// With no layers this is an empty cursor: next() is false at once and failed() stays false.
TRowCursor<TExportNoteRow> TExportRows::Notes()
{
    if (m_layerIds.isEmpty())
        return {};
    return {notesInDays(QStringLiteral("SELECT Subject, Text, Alarm_ID, Repeat_ID, AllDay, StartDateTime, "
                                       "EndDateTime, GUID FROM NOTES"),
                        QStringLiteral(" ORDER BY ID")),
            readNote};
}

TRowCursor<TExportTaskRow> TExportRows::Tasks()
{
    if (m_layerIds.isEmpty())
        return {};
    return {ofLayers(QStringLiteral("SELECT Subject, StartDateTime, Done FROM TASKS"), QStringLiteral(" ORDER BY ID")),
            readTask};
}

// A file without the REPEAT_EXCEPTIONS table gives empty results. The join n finds the replacement
// note only when Note_ID is above 0, and the join s finds the series' note through its rule.
// Ordering by rule, then day, then ID puts the rows of one day next to each other, with the lowest
// ID first.
TExportExceptions TExportRows::Exceptions()
{
    TExportExceptions out;
    if (!TRepeatExceptions(m_db).present())
        return out;
    SqliteStatement q = m_db.prepare(QStringLiteral(
        "SELECT e.Repeat_ID, e.OriginalDay, n.GUID, s.GUID FROM REPEAT_EXCEPTIONS e "
        "LEFT JOIN NOTES n ON e.Note_ID > 0 AND n.ID = e.Note_ID LEFT JOIN REPEAT r ON r.ID = e.Repeat_ID "
        "LEFT JOIN NOTES s ON s.ID = r.Note_ID ORDER BY e.Repeat_ID, e.OriginalDay, e.ID"));
    SqliteStatement::Step step;
    while ((step = q.step()) == SqliteStatement::Step::Row) {
        // Cut to its day, so two rows of the same day at different times fall together.
        const TDateTime day = DateOf(StoredTextToDateTime(q.columnText(1)));
        const QString replacement = q.columnText(2);
        // operator[] creates the rule's list on its first row.
        std::vector<TExportExceptions::Day> &days = out.ofRule[q.columnInt(0)];
        // One occurrence a day: a second row of the day adds nothing.
        if (!days.empty() && days.back().day == day)
            continue;
        days.push_back({day, replacement});
        // Both GUIDs must be known. A later row with the same replacement GUID replaces the
        // earlier entry, since QHash::insert overwrites.
        if (!replacement.isEmpty() && !q.columnText(3).isEmpty())
            out.byReplacement.insert(replacement, {q.columnText(3), day});
    }
    if (step == SqliteStatement::Step::Error)
        m_failed = true;
    return out;
}
