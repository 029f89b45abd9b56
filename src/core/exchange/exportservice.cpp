/*
 * Opens a data file for reading and runs exports on it through TExportJob. A shared string keeps
 * the first message the connection's failure reporter sends. Open, Count and Run turn a non-empty
 * string into a read failure, and each job gets a lambda reading the same string, so a failure
 * anywhere on the connection fails the export. For CSV without given rule days, the service
 * expands every rule once and keeps the result for later runs.
 */
#include "core/exchange/exportservice.h"

#include "core/recurrence/repeatdatestablelist.h"
#include "core/store/layerlist.h"
#include "core/store/zodiacdb.h"

#include <QDir>
#include <QFileInfo>

TExportService::TExportService(const TFormatSettings &fs, TDateTime today)
    : m_db(std::make_unique<ZodiacDB>()), m_fs(fs), m_today(today), m_failure(std::make_shared<QString>())
{}

// The rule days and the layers read through the connection go before it.
TExportService::~TExportService()
{
    m_ruleDates.reset();
    m_layers.reset();
    m_db->Close();
}

TResult TExportService::Open(const QString &dataFile, bool checkStructure, const QString &templateFile)
{
    SqliteDatabase &connection = m_db->connection();
    std::shared_ptr<QString> failure = m_failure;
    // Only the first message is kept; later ones do not overwrite it.
    auto collect = [failure](const QString &message) {
        if (failure->isEmpty())
            *failure = message;
    };
    connection.setFailureReporter(collect);
    TResult opened = m_db->OpenForReading(dataFile, checkStructure);
    // The fallback is tried only when a template is given.
    if (!opened && !templateFile.isEmpty()) {
        // The window's own open makes or completes the file and reports a
        // damaged one with its message; what it meets on the way is its own.
        connection.setFailureReporter({});
        // The parent folder is made first, so a missing folder does not keep the open from
        // creating the file.
        QDir().mkpath(QFileInfo(dataFile).path());
        opened = m_db->Open(dataFile, templateFile);
        if (opened)
            opened = m_db->CheckSchema();
        m_failure->clear();
        connection.setFailureReporter(collect);
    }
    if (!opened)
        return opened;
    m_layers = std::make_unique<TLayerList>(connection);
    m_layers->LoadLayerList();
    // Failures while loading the layer list reach the shared string and are reported here.
    return readFailure();
}

TResult TExportService::readFailure() const
{
    if (m_failure->isEmpty())
        return {};
    return TResult::Failure(TExportJob::ReadFailureText(m_db->path(), *m_failure));
}

TResult TExportService::Count(const TExportOptions &options, TExportJob::Counts &counts)
{
    counts = TExportJob(m_db->connection(), m_fs, m_today).Count(options);
    // A reported failure is checked before the job's own count flag, whose reason comes from the
    // connection's last error.
    if (const TResult failed = readFailure(); !failed)
        return failed;
    if (counts.failed)
        return TResult::Failure(TExportJob::ReadFailureText(m_db->path(), m_db->connection().lastError()));
    return {};
}

TResult TExportService::Run(const TExportOptions &options, const TRepeatDatesTableList *ruleDates,
                            const TExportJob::Progress &progress, const std::atomic_bool *cancel)
{
    // The rule days are expanded on first use and reused by later CSV runs.
    if (options.format == TExportOptions::Csv && !ruleDates) {
        if (!m_ruleDates) {
            m_ruleDates = std::make_unique<TRepeatDatesTableList>(m_db->connection());
            m_ruleDates->ExpandAll();
        }
        ruleDates = m_ruleDates.get();
    }
    // A failure while expanding the rules stops the export here, before any file is touched.
    if (const TResult failed = readFailure(); !failed)
        return failed;
    TExportJob job(m_db->connection(), m_fs, m_today);
    std::shared_ptr<QString> failure = m_failure;
    job.setReadFailure([failure] { return *failure; });
    return job.Run(options, ruleDates, progress, cancel);
}
