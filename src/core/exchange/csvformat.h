#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The comma-separated text of CSV files, both ways, and the note records
// they carry.
namespace CsvFormat {

// The header the writer puts first.
QStringList HeaderNames();

// Joins fields with ","; a field holding a blank, a control character, a
// comma or a double quote is quoted, its double quotes doubled.
QString JoinFields(const QStringList &fields);
// Splits one record: blanks and control characters before a field are
// skipped; a quoted field runs to its closing quote ("" stands for one);
// a bare field ends at a comma, blank or control character; a comma at the
// very end adds an empty field.
QStringList SplitFields(QStringView text);

// Lines of a file, split at CR LF, CR or LF. UTF-8; a file that is not
// valid UTF-8 is read as Latin-1.
QStringList SplitLines(const QByteArray &file);

// One note as a CSV record carries it.
struct Record
{
    QString subject;
    TDateTime start = 0;
    TDateTime end = 0;
    bool allDay = false;
    QString description;
    // Raw fields, for the preview line.
    QStringList fields;
    int lineCount = 1; // file lines the record used
};

// The records of a file: the header's columns are found by name (a
// missing column other than "Subject" reads as empty), records spanning
// several lines are joined with CR LF as long as they have fewer fields
// than the header, and an incomplete record at the end is dropped. False
// when the file has fewer than two lines or no "Subject" column.
bool ReadRecords(const QStringList &lines, const TFormatSettings &fs, std::vector<Record> &records);

// The fields of one note: all-day notes get the times 9:00 and 9:30.
QStringList NoteFields(const QString &subject, const QString &text, TDateTime start, TDateTime end,
                       bool allDay, const TFormatSettings &fs);

} // namespace CsvFormat
