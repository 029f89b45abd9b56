#include "core/external/outlooklibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>

namespace {

const char16_t *u16(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

QString fromU16(uintptr_t p)
{
    return p ? QString::fromUtf16(reinterpret_cast<const char16_t *>(p)) : QString();
}

} // namespace

QStringList TOutlookLibrary::Candidates(const QString &resourceFolder)
{
    QStringList out;
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (!programFolder.isEmpty())
        out.append(QDir::cleanPath(programFolder + QStringLiteral("/../" SELVANE_MODULE_SUBDIR "/") + FileName()));
    out.append(QStringLiteral(SELVANE_INSTALL_MODULEDIR "/") + FileName());
    if (!resourceFolder.isEmpty())
        out.append(QDir(resourceFolder).filePath(FileName()));
    out.removeDuplicates();
    return out;
}

TOutlookLibrary::~TOutlookLibrary()
{
    Unload();
}

bool TOutlookLibrary::Load(const QStringList &candidates)
{
    Unload();
    for (const QString &path : candidates) {
        m_library.setFileName(path);
        // The provider's libraries keep per-thread data whose clean-up runs
        // when a thread ends: their code must stay mapped after Unload.
        m_library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!m_library.load()) {
            m_error = m_library.errorString();
            continue;
        }
        m_functions.PrepareDLL = reinterpret_cast<SelvaneOtlPrepareFn>(m_library.resolve("PrepareDLL"));
        m_functions.ImportAppointments =
            reinterpret_cast<SelvaneOtlImportAppointmentsFn>(m_library.resolve("ImportAppointments"));
        m_functions.ImportTasks = reinterpret_cast<SelvaneOtlImportTasksFn>(m_library.resolve("ImportTasks"));
        m_functions.SourcesAvailable =
            reinterpret_cast<SelvaneOtlSourcesAvailableFn>(m_library.resolve("SourcesAvailable"));
        m_functions.StorePassword = reinterpret_cast<SelvaneOtlStorePasswordFn>(m_library.resolve("StorePassword"));
        m_error.clear();
        return true;
    }
    return false;
}

void TOutlookLibrary::Unload()
{
    m_functions = {};
    if (m_library.isLoaded())
        m_library.unload();
}

int TOutlookMessages::Handle(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case SelvaneOtlProgressStart:
        if (progressStarted)
            progressStarted(int(wParam));
        break;
    case SelvaneOtlLine:
        if (lParam == SelvaneOtlLineProgress) {
            if (progressPosition)
                progressPosition(int(wParam));
        } else if (lParam == SelvaneOtlLineAppointment) {
            QMutexLocker lock(&m_mutex);
            m_appointments.append(fromU16(wParam));
        } else if (lParam == SelvaneOtlLineTask) {
            QMutexLocker lock(&m_mutex);
            m_tasks.append(fromU16(wParam));
        }
        break;
    case SelvaneOtlReplaceLines: {
        QMutexLocker lock(&m_mutex);
        m_appointments = fromU16(wParam).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        m_tasks = fromU16(uintptr_t(lParam)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        break;
    }
    case SelvaneOtlSourceFailed: {
        QMutexLocker lock(&m_mutex);
        const QString source = fromU16(wParam);
        const QString reason = fromU16(uintptr_t(lParam));
        m_failures.append(reason.isEmpty() ? source : source + QStringLiteral(" (") + reason + QStringLiteral(")"));
        m_failedNames.append(source);
        break;
    }
    default:
        break;
    }
    return 1;
}

QStringList TOutlookMessages::appointmentLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_appointments;
}

QStringList TOutlookMessages::taskLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_tasks;
}

QStringList TOutlookMessages::failedSources() const
{
    QMutexLocker lock(&m_mutex);
    return m_failures;
}

QStringList TOutlookMessages::failedSourceNames() const
{
    QMutexLocker lock(&m_mutex);
    return m_failedNames;
}

void TOutlookMessages::ClearAppointmentLines()
{
    QMutexLocker lock(&m_mutex);
    m_appointments.clear();
}

void TOutlookMessages::ClearTaskLines()
{
    QMutexLocker lock(&m_mutex);
    m_tasks.clear();
}

void TOutlookMessages::ClearFailures()
{
    QMutexLocker lock(&m_mutex);
    m_failures.clear();
    m_failedNames.clear();
}

int TOutlookMessages::Send(void *context, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    return context ? static_cast<TOutlookMessages *>(context)->Handle(message, wParam, lParam) : 0;
}

TOutlookHost::TOutlookHost(TOutlookMessages &messages, const QStringList &sources, const TFormatSettings &fs,
                           int networkTimeoutMs, const volatile int *cancel)
    : m_sources(sources.join(u'\n')), m_date(fs.shortDateFormat), m_time(fs.shortTimeFormat), m_am(fs.amString),
      m_pm(fs.pmString)
{
    QStringList months;
    for (const QString &m : fs.shortMonthNames)
        months.append(m);
    for (const QString &m : fs.longMonthNames)
        months.append(m);
    m_months = months.join(u'\n');
    m_host.structSize = int(sizeof(SelvaneOtlHost));
    m_host.context = &messages;
    m_host.send = &TOutlookMessages::Send;
    m_host.sources = u16(m_sources);
    m_host.shortDateFormat = u16(m_date);
    m_host.shortTimeFormat = u16(m_time);
    m_host.amString = u16(m_am);
    m_host.pmString = u16(m_pm);
    m_host.monthNames = u16(m_months);
    m_host.networkTimeoutMs = networkTimeoutMs;
    m_host.cancel = cancel;
}
