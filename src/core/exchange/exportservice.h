#pragma once

#include "core/exchange/exportjob.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class TLayerList;
class TRepeatDatesTableList;
class ZodiacDB;

// The steps of an export, written once for the window and the command line:
// open the data file for reading on a connection of the export's own, count
// what the export would take, work out the days of the rules a CSV file
// lists (unless the caller has them), and write the file. The connection
// refuses every change: an export never writes the data file. A statement
// that fails on the way (a damaged page) fails the export before its file
// is touched, never a silently shorter copy.
class TExportService
{
public:
    TExportService(const TFormatSettings &fs, TDateTime today);
    ~TExportService();
    TExportService(const TExportService &) = delete;
    TExportService &operator=(const TExportService &) = delete;

    // Opens `dataFile` for reading. `checkStructure` checks every page first
    // (a caller without the window's own check at start). With a
    // `templateFile`, a data file the reading open cannot take (missing,
    // incomplete) is opened as the window would open it: made from the
    // template or completed, with its messages for a damaged file.
    TResult Open(const QString &dataFile, bool checkStructure, const QString &templateFile = QString());
    // The layers as the export's connection reads them.
    const TLayerList &layers() const { return *m_layers; }

    // What the export would take (notes in the interval, tasks regardless of
    // it); both 0 means "Nothing to Export".
    TResult Count(const TExportOptions &options, TExportJob::Counts &counts);
    // Writes the file. A CSV file lists the days of each recurring note's
    // rule from `ruleDates`, or from rules worked out here when it is null.
    TResult Run(const TExportOptions &options, const TRepeatDatesTableList *ruleDates = nullptr,
                const TExportJob::Progress &progress = {}, const std::atomic_bool *cancel = nullptr);

private:
    TResult readFailure() const;

    std::unique_ptr<ZodiacDB> m_db;
    std::unique_ptr<TLayerList> m_layers;
    std::unique_ptr<TRepeatDatesTableList> m_ruleDates;
    TFormatSettings m_fs;
    TDateTime m_today;
    // The first statement that failed on the connection, with its SQL.
    std::shared_ptr<QString> m_failure;
};
