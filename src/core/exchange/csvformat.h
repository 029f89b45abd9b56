#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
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
    int line = 0;      // the file line the record starts on, from 1
    int lineCount = 1; // file lines the record used
    // False when "Start Date" or "End Date" holds no readable date: such a
    // record is reported, never stored with a made-up date.
    bool datesRead = true;
};

// The date and time texts of a record. The writer uses the user's short date
// and long time formats whenever the reader below gives the same day and
// minute back; otherwise (month names, two-digit years outside their
// century, marks the time reader cannot place) it writes yyyy-mm-dd or a
// 24-hour hh:nn, which the reader takes first.
QString DateText(TDateTime day, const TFormatSettings &fs);
QString TimeText(TDateTime time, const TFormatSettings &fs);
// Nothing when the text holds no date.
std::optional<TDateTime> ReadDate(const QString &text, const TFormatSettings &fs);
// Hour and minute; 00:00 when the text holds no time.
TDateTime ReadTime(const QString &text, const TFormatSettings &fs);

// The records of a file: the header's columns are found by name (a
// missing column other than "Subject" reads as empty), records spanning
// several lines are joined with CR LF as long as they have fewer fields
// than the header, and an incomplete record at the end is dropped. An empty
// "End Date" is the start's day; a start or end date that cannot be read
// clears `datesRead`. False
// when the file has fewer than two lines or no "Subject" column.
bool ReadRecords(const QStringList &lines, const TFormatSettings &fs, std::vector<Record> &records);

// The fields of one note: all-day notes get the times 9:00 and 9:30.
QStringList NoteFields(const QString &subject, const QString &text, TDateTime start, TDateTime end,
                       bool allDay, const TFormatSettings &fs);

} // namespace CsvFormat
