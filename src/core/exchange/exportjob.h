#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"
#include "core/db/result.h"
#include "core/exchange/exchangedata.h"
#include "core/exchange/indexsection.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <atomic>
#include <functional>

class SqliteDatabase;
class TRepeatDatesTableList;

// What an export writes: the notes (with their alarms and rules) whose start
// lies in the interval and the tasks of the chosen layers, as an exchange
// file, as CSV (notes only) or as iCalendar.
struct TExportOptions
{
    enum Format { Csv = 0, Exchange = 1, Ical = 2 };
    Format format = Exchange;
    bool notes = true;
    bool tasks = true;
    QString fileName;
    TDateTime startDate = 0; // first day included
    TDateTime endDate = 0;   // last day included
    QList<int> layerIds;
    // iCalendar: the zone whose wall-clock times the notes keep.
    QTimeZone zone = QTimeZone::systemTimeZone();
};

// Selects the rows with bound values and writes the file beside its target
// first, renaming it over the target only when every byte was written, so a
// failed export leaves no half-written file and the old file intact.
class TExportJob
{
public:
    using Progress = std::function<void(int position)>;

    TExportJob(SqliteDatabase &db, const TFormatSettings &fs, TDateTime today);

    struct Counts
    {
        int notes = 0;
        int tasks = 0;
        bool failed = false; // a count could not be read
    };
    // Rows the export would take (notes in the interval, tasks regardless
    // of it); both 0 means "Nothing to Export".
    Counts Count(const TExportOptions &options);
    // The progress maximum: twice the notes and tasks for an exchange file
    // (index and document), the notes for CSV, the notes and tasks for iCalendar.
    static int ProgressMaximum(const TExportOptions &options, const Counts &counts);

    // Writes the file. `ruleDates` gives the days of each rule for the extra
    // CSV rows of recurring notes (none without it). A row that cannot be
    // read, or `cancel` set on the way, fails the export before the file is
    // touched.
    TResult Run(const TExportOptions &options, const TRepeatDatesTableList *ruleDates = nullptr,
                const Progress &progress = {}, const std::atomic_bool *cancel = nullptr);

    // "The data file <path> cannot be read: <reason>".
    static QString ReadFailureText(const QString &dataFile, const QString &reason);
    // What the connection's failure reporter caught so far ("" when
    // nothing), for the owner of the reporter: a read the job does not see
    // fail (the rules) fails the export as well.
    void setReadFailure(std::function<QString()> failure) { m_readFailure = std::move(failure); }

    // The interval the export dialog opens with, and the command line takes
    // when none is given: 1 January seven years back to 1 January eight
    // years ahead of `today`'s year. Bounded, because a CSV file holds
    // every occurrence of an endless series within the interval.
    static void DefaultInterval(TDateTime today, TDateTime &startDate, TDateTime &endDate);

    // The name as saved: the format's extension replaces another one or is
    // appended ("data.txt" and "data" give "data.slv").
    static QString WithFormatExtension(const QString &fileName, TExportOptions::Format format);
    // The proposed file name: the only layer's name, else "SLVExport".
    static QString ProposedFileName(const QString &onlyLayerName, TExportOptions::Format format);
    // ".csv", ".slv" or ".ics".
    static QString ExtensionOf(TExportOptions::Format format);
    // The format of a file name by its extension; false when it is none of them.
    static bool FormatOfFileName(const QString &fileName, TExportOptions::Format &format);

    // Characters of the exchange file's index kept in memory before they go
    // to sorted temporary files (tests lower it to show the files at work).
    void setIndexMemoryChars(qsizetype chars) { m_indexMemoryChars = chars; }

private:
    // The layer's GUID when one layer is exported, else none.
    QString layerGuid(const TExportOptions &options);
    // The chosen rows one at a time, as the exchange format takes them: a
    // note with its alarm and rule (`rule` null without one), then the tasks.
    using NoteSink = std::function<void(const TExchangeNote &note, const TRepeatRule *rule)>;
    using TaskSink = std::function<void(const TExchangeTask &task)>;
    void forEachRow(const TExportOptions &options, const NoteSink &onNote, const TaskSink &onTask);
    // The exchange, CSV and iCalendar files, written as the rows are read.
    TResult writeExchange(const TExportOptions &options, const Progress &progress, int &position);
    TResult writeCsv(const TExportOptions &options, const TRepeatDatesTableList *ruleDates, const Progress &progress,
                     int &position);
    TResult writeIcal(const TExportOptions &options, const Progress &progress, int &position);
    // Whether the file may replace its target: nothing failed to read and no
    // cancel came. The failure to report otherwise.
    TResult complete(const TExportOptions &options) const;

    bool stopped() const;

    SqliteDatabase &m_db;
    TFormatSettings m_fs;
    TDateTime m_today;
    const std::atomic_bool *m_cancel = nullptr;
    bool m_readFailed = false;
    std::function<QString()> m_readFailure;
    qsizetype m_indexMemoryChars = TIndexSectionWriter::DefaultMemoryChars;
};
