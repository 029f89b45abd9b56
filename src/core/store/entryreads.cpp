/*
 * Reads notes and alarms for the day lists. Notes and Alarms build a WHERE from an optional layer
 * list and day window. EntryFilter numbers its parameters, bindFilter binds them in the same
 * order, and the statement goes to a cursor whose Next fills one row per step. Note, Alarm and
 * Text each keep one prepared member statement and reset it after every call. Bulk note rows carry
 * no alarm times; AlarmTimes gives those for lookup.
 */
#include "core/store/entryreads.h"

namespace {

// Columns of a note entry. The text only stands in for a blank subject, so
// it is read only then.
#define BLANK_SUBJECT_TEXT(prefix)                                                                                     \
    "CASE WHEN trim(ifnull(" prefix "Subject, ''), ' ' || char(9, 10, 11, 12, 13)) = '' THEN " prefix "Text END"
// BLANK_SUBJECT_TEXT yields NULL unless the subject is empty or made only of space, tab, newline,
// vertical tab, form feed or carriage return; readRow uses that NULL to clear hasBlankSubjectText.
// Columns: 0 ID, 1 Subject, 2 blank-subject text, 3 Layer_ID, 4 Alarm_ID, 5 Repeat_ID, 6 AllDay, 7
// start, 8 end.
#define NOTE_COLUMNS                                                                                                   \
    "SELECT N.ID, N.Subject, " BLANK_SUBJECT_TEXT("N.") ", N.Layer_ID, N.Alarm_ID, N.Repeat_ID, N.AllDay, "            \
                                                        "N.StartDateTime, N.EndDateTime"
// One note: with its alarm's due time and last activation (NULL for a note
// without alarm).
const QString NoteColumns =
    QStringLiteral(NOTE_COLUMNS ", A.StartDateTime, A.LastActivated, A.ID "
                                "FROM NOTES N LEFT JOIN ALARMS A ON N.Alarm_ID <> 0 AND A.ID = N.Alarm_ID");
// Many notes: the few alarms are read first and looked up, rather than
// joined to every note.
const QString BulkNoteColumns = QStringLiteral(NOTE_COLUMNS " FROM NOTES N");
#undef NOTE_COLUMNS
// Only alarms with Note_ID 0. Because of this fixed WHERE, callers append further conditions with
// AND. Columns: 0 ID, 1 Subject, 2 blank-subject text, 3 Layer_ID, 4 Repeat_ID, 5 StartDateTime, 6
// LastActivated.
const QString AlarmColumns =
    QStringLiteral("SELECT ID, Subject, " BLANK_SUBJECT_TEXT("") ", Layer_ID, Repeat_ID, StartDateTime, LastActivated "
                                                                 "FROM ALARMS WHERE Note_ID = 0");
#undef BLANK_SUBJECT_TEXT

// Gives `count` comma-separated question marks: 3 gives "?, ?, ?" and 0 gives an empty string.
QString placeholders(qsizetype count)
{
    QString s;
    s.reserve(count * 3);
    for (qsizetype i = 0; i < count; ++i)
        s += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return s;
}

TDateTime dateAt(const SqliteStatement &q, int col)
{
    return StoredTextToDateTime(q.columnUtf8(col));
}

void readRow(const SqliteStatement &q, TNoteEntryRow &row)
{
    row.id = q.columnInt(0);
    row.subject = q.columnText(1);
    row.hasBlankSubjectText = !q.isNull(2);
    row.blankSubjectText = row.hasBlankSubjectText ? q.columnText(2) : QString();
    row.layerId = q.columnInt(3);
    row.alarmId = q.columnInt(4);
    row.repeatId = q.columnInt(5);
    row.allDay = StoredBooleanToBool(q.columnUtf8(6));
    row.start = dateAt(q, 7);
    row.end = dateAt(q, 8);
    // Bulk and single reads share this; only Note fills the alarm times afterwards.
    row.hasAlarmTimes = false;
    row.alarmTime = row.lastActivated = 0;
}

void readRow(const SqliteStatement &q, TAlarmEntryRow &row)
{
    row.id = q.columnInt(0);
    row.subject = q.columnText(1);
    row.hasBlankSubjectText = !q.isNull(2);
    row.blankSubjectText = row.hasBlankSubjectText ? q.columnText(2) : QString();
    row.layerId = q.columnInt(3);
    row.repeatId = q.columnInt(4);
    row.start = dateAt(q, 5);
    row.lastActivated = dateAt(q, 6);
}

// The parts of a bulk read's WHERE: the layers as ?1..?n, then the days as
// ?n+1 and ?n+2.
struct EntryFilter
{
    QString layers; // "?, ?, ..." or empty for every layer
    QString days;   // the condition on the days of `table`, or empty

    EntryFilter(const QList<int> &layerIds, const TEntryDays *range, const QString &table)
    {
        if (!layerIds.isEmpty())
            layers = placeholders(layerIds.size());
        if (!range)
            return;
        // Day parameters are numbered after the layers: with layers 4 and 7, a is 3 and b is 4. An
        // entry matches when it starts in [first, end), or when its repeat rule starts before end
        // and either ends by a count or ends on or after first.
        const int a = static_cast<int>(layerIds.size()) + 1, b = a + 1;
        days = QStringLiteral("(%3.StartDateTime >= ?%1 AND %3.StartDateTime < ?%2 OR %3.Repeat_ID <> 0 AND "
                              "EXISTS (SELECT 1 FROM REPEAT R WHERE R.ID = %3.Repeat_ID AND "
                              "R.StartDateTime < ?%2 AND (R.EndOccurences <> 0 OR R.EndDateTime >= ?%1)))")
                   .arg(a)
                   .arg(b)
                   .arg(table);
    }
};

void bindFilter(SqliteStatement &q, const QList<int> &layerIds, const TEntryDays *days)
{
    // Binds positions in the order EntryFilter numbered them, so both calls need the same layerIds
    // and the same choice of days.
    for (qsizetype i = 0; i < layerIds.size(); ++i)
        q.bind(static_cast<int>(i + 1), layerIds[i]);
    if (!days)
        return;
    const int a = static_cast<int>(layerIds.size()) + 1;
    q.bind(a, DateTimeToStoredText(days->first));
    q.bind(a + 1, DateTimeToStoredText(days->end));
}

} // namespace

template <class Row> bool TEntryCursor<Row>::Next(Row &row)
{
    if (m_q.step() != SqliteStatement::Step::Row)
        return false;
    readRow(m_q, row);
    return true;
}

// Next is defined in this file, so only these two row types get it, instantiated here.
template class TEntryCursor<TNoteEntryRow>;
template class TEntryCursor<TAlarmEntryRow>;

QList<int> TEntryReads::VisibleLayerIds() const
{
    QList<int> ids;
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT ID, Visible FROM LAYERS ORDER BY ID"));
    while (q.step() == SqliteStatement::Step::Row) {
        // Visible is stored as text; a layer counts only when StoredBoolToBool reads it as true.
        if (StoredBoolToBool(q.columnText(1)))
            ids.append(q.columnInt(0));
    }
    return ids;
}

TEntryReads::AlarmTimesById TEntryReads::AlarmTimes() const
{
    AlarmTimesById times;
    SqliteStatement q = m_db.prepare(QStringLiteral("SELECT ID, StartDateTime, LastActivated FROM ALARMS"));
    // Covers every alarm, with or without a note, keyed by its ID.
    while (q.step() == SqliteStatement::Step::Row)
        times.emplace(q.columnInt(0), std::make_pair(dateAt(q, 1), dateAt(q, 2)));
    return times;
}

TNoteEntryCursor TEntryReads::Notes(const QList<int> &layerIds, const TEntryDays *days) const
{
    const EntryFilter filter(layerIds, days, QStringLiteral("N"));
    QStringList where;
    if (!filter.layers.isEmpty())
        where.append(QStringLiteral("N.Layer_ID IN (%1)").arg(filter.layers));
    if (!filter.days.isEmpty())
        where.append(filter.days);
    SqliteStatement q = m_db.prepare(
        BulkNoteColumns + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QLatin1String(" AND ")))
        + QStringLiteral(" ORDER BY N.ID"));
    bindFilter(q, layerIds, days);
    return TNoteEntryCursor(std::move(q));
}

TAlarmEntryCursor TEntryReads::Alarms(const QList<int> &layerIds, const TEntryDays *days) const
{
    const EntryFilter filter(layerIds, days, QStringLiteral("ALARMS"));
    SqliteStatement q = m_db.prepare(
        AlarmColumns
        + (filter.layers.isEmpty() ? QString() : QStringLiteral(" AND Layer_ID IN (%1)").arg(filter.layers))
        + (filter.days.isEmpty() ? QString() : QStringLiteral(" AND ") + filter.days) + QStringLiteral(" ORDER BY ID"));
    bindFilter(q, layerIds, days);
    return TAlarmEntryCursor(std::move(q));
}

std::optional<TNoteEntryRow> TEntryReads::Note(int id) const
{
    if (!m_noteById.isValid())
        m_noteById = m_db.prepare(NoteColumns + QStringLiteral(" WHERE N.ID = ?"));
    m_noteById.bind(1, id);
    std::optional<TNoteEntryRow> row;
    if (m_noteById.step() == SqliteStatement::Step::Row) {
        row.emplace();
        readRow(m_noteById, *row);
        // Column 11 is A.ID from the LEFT JOIN. It is NULL when Alarm_ID names no ALARMS row, and
        // then the alarm times stay 0.
        if (row->alarmId != 0 && !m_noteById.isNull(11)) {
            row->hasAlarmTimes = true;
            row->alarmTime = dateAt(m_noteById, 9);
            row->lastActivated = dateAt(m_noteById, 10);
        }
    }
    // Reset even after a miss, so the cached statement can take the next id.
    m_noteById.reset();
    return row;
}

std::optional<TAlarmEntryRow> TEntryReads::Alarm(int id) const
{
    if (!m_alarmById.isValid())
        m_alarmById = m_db.prepare(AlarmColumns + QStringLiteral(" AND ID = ?"));
    m_alarmById.bind(1, id);
    std::optional<TAlarmEntryRow> row;
    if (m_alarmById.step() == SqliteStatement::Step::Row) {
        row.emplace();
        readRow(m_alarmById, *row);
    }
    m_alarmById.reset();
    return row;
}

QString TEntryReads::Text(int id, EntryKind kind) const
{
    const bool note = kind == EntryKind::Note;
    // Two cached statements, one per table, chosen by kind; a missing id gives an empty text.
    SqliteStatement &q = note ? m_noteText : m_alarmText;
    if (!q.isValid())
        q = m_db.prepare(note ? QStringLiteral("SELECT Text FROM NOTES WHERE ID = ?")
                              : QStringLiteral("SELECT Text FROM ALARMS WHERE ID = ?"));
    q.bind(1, id);
    QString text;
    if (q.step() == SqliteStatement::Step::Row)
        text = q.columnText(0);
    q.reset();
    return text;
}
