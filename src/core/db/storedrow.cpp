/*
 * Holds one table row in stored form and converts between program values and stored values. Values
 * sit in m_values by column position, with position 0, the ID column, kept apart in m_id. Setters
 * go through put, which also marks the position in m_modified, and getters read through
 * storedValue. Names resolve through TableDef::columnIndex in any letter case; an unknown name
 * gives -1, which put and the getters ignore after a warning.
 */
#include "core/db/storedrow.h"

#include "core/datetime/texthelpers.h"
#include "core/db/sqlitedb.h"

#include <QDebug>
#include <cmath>
#include <limits>

StoredRow::StoredRow(const TableDef &table)
    : m_table(&table), m_values(table.columns.size()), m_modified(table.columns.size(), false)
{
}

StoredRow StoredRow::ForTable(QAnyStringView table)
{
    const TableDef *def = ZodiacSchema::FindTable(table);
    if (!def)
        qWarning() << "StoredRow: no table" << table.toString();
    // An unknown table name warns and falls back to the schema's first table.
    return StoredRow(def ? *def : ZodiacSchema::Tables().front());
}

std::vector<int> StoredRow::ColumnMapping(const TableDef &table, const SqliteStatement &statement)
{
    // One entry per result column: its position in the table, or -1 when the table has no such
    // column.
    std::vector<int> mapping(static_cast<size_t>(statement.columnCount()));
    for (size_t c = 0; c < mapping.size(); ++c)
        mapping[c] = table.columnIndex(statement.columnName(static_cast<int>(c)));
    return mapping;
}

StoredRow StoredRow::FromStatement(const TableDef &table, const SqliteStatement &statement)
{
    return FromStatement(table, statement, ColumnMapping(table, statement));
}

StoredRow StoredRow::FromStatement(const TableDef &table, const SqliteStatement &statement,
                                   const std::vector<int> &mapping)
{
    StoredRow row(table);
    for (size_t c = 0; c < mapping.size(); ++c) {
        const int i = mapping[c];
        if (i < 0)
            continue;
        // The ID column goes into m_id, and its slot in m_values stays NULL.
        if (table.columns[static_cast<size_t>(i)].kind == ColumnKind::Id)
            row.m_id = statement.columnInt(static_cast<int>(c));
        else
            row.m_values[static_cast<size_t>(i)] = statement.columnValue(static_cast<int>(c));
    }
    return row;
}

int StoredRow::indexOf(QAnyStringView column) const
{
    const int i = m_table->columnIndex(column);
    if (i < 0)
        qWarning() << "StoredRow: table" << m_table->name << "has no column" << column.toString();
    return i;
}

void StoredRow::put(int index, const QVariant &value)
{
    if (index <= 0) // unknown, or ID: the database assigns it
        return;
    m_values[static_cast<size_t>(index)] = value;
    // Setting a value, even the one already held, marks the column for the next update.
    m_modified[static_cast<size_t>(index)] = true;
}

void StoredRow::setInteger(QAnyStringView column, int value)
{
    put(indexOf(column), value);
}

void StoredRow::setText(QAnyStringView column, const QString &value)
{
    const int i = indexOf(column);
    if (i < 0)
        return;
    const ColumnDef &def = m_table->columns[static_cast<size_t>(i)];
    // Only Text columns are cut, and only to their declared length.
    put(i, def.kind == ColumnKind::Text ? CutToColumnLength(value, def.length) : value);
}

void StoredRow::setDateTime(QAnyStringView column, TDateTime value)
{
    put(indexOf(column), DateTimeToStoredText(value));
}

void StoredRow::setBoolean(QAnyStringView column, bool value)
{
    put(indexOf(column), BoolToStoredText(value));
}

void StoredRow::setNull(QAnyStringView column)
{
    put(indexOf(column), QVariant());
}

void StoredRow::setStoredValue(QAnyStringView column, const QVariant &value)
{
    put(indexOf(column), value);
}

void StoredRow::clearModified()
{
    std::fill(m_modified.begin(), m_modified.end(), false);
}

QVariant StoredRow::storedValue(QAnyStringView column) const
{
    const int i = indexOf(column);
    if (i < 0)
        return {};
    // Position 0 answers with m_id, since the ID is never held in m_values.
    if (i == 0)
        return m_id;
    return m_values[static_cast<size_t>(i)];
}

bool StoredRow::isNull(QAnyStringView column) const
{
    const QVariant v = storedValue(column);
    return !v.isValid() || v.isNull();
}

int StoredRow::integer(QAnyStringView column) const
{
    const QVariant v = storedValue(column);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return static_cast<int>(v.toLongLong());
    case QMetaType::Double: {
        // As SQLite's own integer reading: toward zero, clamped.
        const double d = v.toDouble();
        // Examples: 2.9 gives 2, -2.9 gives -2, 1e12 gives INT_MAX and NaN gives 0.
        if (std::isnan(d))
            return 0;
        if (d >= static_cast<double>(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        if (d <= static_cast<double>(std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        return static_cast<int>(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        // Surrounding spaces are allowed, so " 42 " gives 42, while "4x" does not convert and
        // gives 0.
        const int n = v.toString().trimmed().toInt(&ok);
        return ok ? n : 0;
    }
    default:
        return 0; // NULL
    }
}

QString StoredRow::text(QAnyStringView column) const
{
    const QVariant v = storedValue(column);
    // NULL reads as an empty string.
    return v.isNull() ? QString() : v.toString();
}

TDateTime StoredRow::dateTime(QAnyStringView column) const
{
    return StoredTextToDateTime(text(column));
}

bool StoredRow::boolean(QAnyStringView column) const
{
    const ColumnDef *def = m_table->column(column);
    if (!def)
        return false;
    const QString t = text(column);
    // A BOOL column and a BOOLEAN column are read by different rules.
    return def->kind == ColumnKind::Bool ? StoredBoolToBool(t) : StoredBooleanToBool(t);
}

QString StoredRow::CutToColumnLength(const QString &text, int length)
{
    // No UTF-16 unit takes more than three bytes in UTF-8: a text this
    // short fits without counting.
    if (length <= 0 || text.size() * 3 <= length)
        return text;
    // pos counts UTF-16 units, chars counts whole characters and bytes counts their UTF-8 size.
    qsizetype pos = 0;
    int chars = 0;
    int bytes = 0;
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        qsizetype units = 1;
        int utf8 = 3; // also a lone surrogate, written as U+FFFD
        // A surrogate pair is one character of four UTF-8 bytes.
        if (c.isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate()) {
            units = 2;
            utf8 = 4;
        } else if (c.unicode() < 0x80) {
            utf8 = 1;
        } else if (c.unicode() < 0x800) {
            utf8 = 2;
        }
        // Stops before the first character that would pass either limit. Example with length 5 and
        // "aéé€": a takes 1 byte, é brings it to 3, the second é to 5, and € would reach 8, so
        // "aéé" is kept.
        if (chars + 1 > length || bytes + utf8 > length)
            break;
        ++chars;
        bytes += utf8;
        pos += units;
    }
    // A text that needed no cut is returned as it came.
    return pos == text.size() ? text : text.left(pos);
}

QString StoredRow::StoredSubject(const QString &subject)
{
    // The column cut runs last, so the result stays within SubjectLength in both characters and
    // bytes, whatever the storage cut gave.
    return CutToColumnLength(CutToStorageLength(subject, ZodiacColumn::SubjectLength),
                             ZodiacColumn::SubjectLength);
}
