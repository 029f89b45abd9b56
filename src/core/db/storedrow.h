#pragma once

#include "core/datetime/datetime.h"
#include "core/db/zodiacschema.h"

#include <QVariant>
#include <vector>

class SqliteStatement;

// One row of a user-database table, holding each column in its stored form.
// Setters turn program values into stored forms (date-time text, "True" and
// "False", VARCHAR texts within their limit); getters read stored forms back
// with the tolerant reading rules, so rows written by older versions or by
// hand read sensibly. A column never set is NULL.
//
// Column names are matched in any letter case; a name the table does not have
// is ignored by setters and reads as empty.
class StoredRow
{
public:
    explicit StoredRow(const TableDef &table);
    // The row for a table of the schema, by name in any case. A name that is
    // not one of the six is a programming error: it warns and gives a LAYERS
    // row; callers with names from outside check ZodiacSchema::FindTable.
    static StoredRow ForTable(QAnyStringView table);

    // The current row of a statement, taking every result column whose name
    // is a column of the table (SELECT * or a chosen list). Columns the
    // statement lacks stay NULL.
    static StoredRow FromStatement(const TableDef &table, const SqliteStatement &statement);
    // The same for many rows of one statement: the column positions are
    // matched once (ColumnMapping) and reused for every row.
    static std::vector<int> ColumnMapping(const TableDef &table, const SqliteStatement &statement);
    static StoredRow FromStatement(const TableDef &table, const SqliteStatement &statement,
                                   const std::vector<int> &mapping);

    const TableDef &table() const { return *m_table; }

    // 0 until the row is inserted or read.
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

    void setInteger(QAnyStringView column, int value);
    void setText(QAnyStringView column, const QString &value);
    void setDateTime(QAnyStringView column, TDateTime value);
    void setBoolean(QAnyStringView column, bool value);
    void setNull(QAnyStringView column);
    // A value exactly as it should be stored (already in stored form).
    void setStoredValue(QAnyStringView column, const QVariant &value);

    bool isNull(QAnyStringView column) const;
    int integer(QAnyStringView column) const;
    QString text(QAnyStringView column) const;
    TDateTime dateTime(QAnyStringView column) const;
    // The BOOLEAN rule, or the BOOL rule for a BOOL column.
    bool boolean(QAnyStringView column) const;
    QVariant storedValue(QAnyStringView column) const;

    // Columns changed by a setter since the row was built or read; an update
    // writes only these.
    bool isModified(int columnIndex) const { return m_modified.at(static_cast<size_t>(columnIndex)); }
    void clearModified();

    // Value by column position (0 is ID, always NULL here: the id is id()).
    const QVariant &valueAt(int columnIndex) const { return m_values.at(static_cast<size_t>(columnIndex)); }

    // A VARCHAR(n) text as stored: at most n characters, then at most n bytes
    // of UTF-8, cut only between whole characters.
    static QString CutToColumnLength(const QString &text, int length);
    // A subject (notes, alarms, tasks) as stored: the weighted storage cut,
    // then the column's limit.
    static QString StoredSubject(const QString &subject);

private:
    int indexOf(QAnyStringView column) const;
    void put(int index, const QVariant &value);

    const TableDef *m_table;
    int m_id = 0;
    std::vector<QVariant> m_values;
    std::vector<bool> m_modified;
};
