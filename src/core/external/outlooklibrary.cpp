/*
 * Finds, loads and checks the calendar provider library, and gathers what the provider reports
 * back. Load tries each path from Candidates in turn, resolves the entry point and hands the
 * returned table to Accept. Accept checks the table's major version and size, then copies out each
 * call that fits inside the table's stated size. TOutlookReceiver's static callbacks find their
 * receiver through the host struct's context pointer and convert the provider's UTF-16 records
 * under the receiver's mutex, keeping them until a caller reads or clears them. TOutlookHost fills
 * that host struct and owns the joined source text its pointer refers to.
 */
#include "core/external/outlooklibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>

#include <cmath>
#include <cstddef>

namespace {

// A null pointer from the provider becomes an empty QString; a non-null pointer is read up to its
// null terminator.
QString text(const char16_t *s)
{
    return s ? QString::fromUtf16(s) : QString();
}

// The table up to the last call this version needs.
constexpr std::size_t RequiredTableSize = offsetof(SelvaneOtlProvider, StorePassword) + sizeof(void *);

// Returns the table's member only when the table's own size field covers it, so a shorter table
// yields null rather than a read past its end. The end is the member's offset plus its size: with
// 8-byte pointers, a member at offset 40 needs size >= 48.
template <typename F> F call(const SelvaneOtlProvider *table, F SelvaneOtlProvider::*member)
{
    const std::size_t end =
        std::size_t(reinterpret_cast<const char *>(&(table->*member)) - reinterpret_cast<const char *>(table))
        + sizeof(F);
    return table->size >= end ? table->*member : nullptr;
}

} // namespace

// The order sets priority, because Load takes the first candidate that loads and is accepted.
// removeDuplicates keeps the first occurrence, so a path that appears twice keeps its earlier
// place. An empty program folder or resource folder adds no entry.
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

// Clears functions first so that every refusal leaves all calls null. The version packs the major
// in the upper 16 bits and the minor in the lower 16, so 0x00020003 reads as 2.3. Only the major
// must match; any minor passes once the size reaches StorePassword's slot.
bool TOutlookLibrary::Accept(const SelvaneOtlProvider *table, const QString &path, TOutlookFunctions &functions,
                             QString &error)
{
    functions = {};
    if (!table) {
        error = QStringLiteral("The calendar provider %1 gave no table of calls.").arg(path);
        return false;
    }
    const unsigned major = table->version >> 16, minor = table->version & 0xFFFFu;
    if (major != SELVANE_OTL_VERSION_MAJOR) {
        error = QStringLiteral("The calendar provider %1 speaks interface version %2.%3, but this version of "
                               "Selvane needs interface version %4. Install the provider that came with this "
                               "Selvane.")
                    .arg(path)
                    .arg(major)
                    .arg(minor)
                    .arg(SELVANE_OTL_VERSION_MAJOR);
        return false;
    }
    if (table->size < RequiredTableSize) {
        error = QStringLiteral("The calendar provider %1 gave an incomplete table of calls (%2 of %3 bytes).")
                    .arg(path)
                    .arg(table->size)
                    .arg(RequiredTableSize);
        return false;
    }
    // Each call goes through call(), so a null entry stays null; complete() later decides whether
    // a pass can run with these calls.
    functions.PrepareDLL = call(table, &SelvaneOtlProvider::PrepareDLL);
    functions.ImportAppointments = call(table, &SelvaneOtlProvider::ImportAppointments);
    functions.ImportTasks = call(table, &SelvaneOtlProvider::ImportTasks);
    functions.SourcesAvailable = call(table, &SelvaneOtlProvider::SourcesAvailable);
    functions.StorePassword = call(table, &SelvaneOtlProvider::StorePassword);
    error.clear();
    return true;
}

TOutlookLibrary::~TOutlookLibrary()
{
    Unload();
}

// Unloads first so a failed load never leaves the previous provider's calls in place. notFound is
// overwritten by each failed load, so it holds the last loader error, while refused keeps only the
// first refusal.
bool TOutlookLibrary::Load(const QStringList &candidates)
{
    Unload();
    QString notFound, refused;
    for (const QString &path : candidates) {
        m_library.setFileName(path);
        // The provider's libraries keep per-thread data whose clean-up runs
        // when a thread ends: their code must stay mapped after Unload.
        m_library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!m_library.load()) {
            notFound = QStringLiteral("The calendar provider cannot be loaded: ") + m_library.errorString();
            continue;
        }
        // A library without the entry point, or one whose table Accept refuses, is unloaded before
        // the next candidate is tried.
        const auto entry = reinterpret_cast<SelvaneOtlEntryFn>(m_library.resolve(SELVANE_OTL_ENTRY_POINT));
        QString error;
        if (!entry) {
            error = QStringLiteral("The calendar provider %1 is not one this version of Selvane can use: it has no "
                                   "%2.")
                        .arg(path, QStringLiteral(SELVANE_OTL_ENTRY_POINT));
        } else if (TOutlookFunctions functions; Accept(entry(), path, functions, error)) {
            m_functions = functions;
            return true;
        }
        if (refused.isEmpty())
            refused = error;
        m_library.unload();
    }
    m_functions = {};
    // A refusal outranks a load error, since it names a provider that was found.
    m_functions.problem = refused.isEmpty() ? notFound : refused;
    return false;
}

// Clears the calls before unloading so no pointer into the library outlives it.
void TOutlookLibrary::Unload()
{
    m_functions = {};
    if (m_library.isLoaded())
        m_library.unload();
}

// Each getter returns a copy taken under the mutex, so the caller can use it while the provider
// goes on adding from its own thread.
std::vector<OutlookData::Appointment> TOutlookReceiver::appointments() const
{
    QMutexLocker lock(&m_mutex);
    return m_appointments;
}

std::vector<OutlookData::Task> TOutlookReceiver::tasks() const
{
    QMutexLocker lock(&m_mutex);
    return m_tasks;
}

QStringList TOutlookReceiver::failedSources() const
{
    QMutexLocker lock(&m_mutex);
    return m_failures;
}

QStringList TOutlookReceiver::failedSourceNames() const
{
    QMutexLocker lock(&m_mutex);
    return m_failedNames;
}

void TOutlookReceiver::ClearAppointments()
{
    QMutexLocker lock(&m_mutex);
    m_appointments.clear();
}

void TOutlookReceiver::ClearTasks()
{
    QMutexLocker lock(&m_mutex);
    m_tasks.clear();
}

void TOutlookReceiver::ClearFailures()
{
    QMutexLocker lock(&m_mutex);
    m_failures.clear();
    m_failedNames.clear();
}

// The context is the pointer placed in the host struct; a null context or an unset std::function
// drops the report.
void TOutlookReceiver::OnProgressStarted(void *context, int count)
{
    auto *r = static_cast<TOutlookReceiver *>(context);
    if (r && r->progressStarted)
        r->progressStarted(count);
}

void TOutlookReceiver::OnProgressPosition(void *context, int position)
{
    auto *r = static_cast<TOutlookReceiver *>(context);
    if (r && r->progressPosition)
        r->progressPosition(position);
}

void TOutlookReceiver::OnAppointment(void *context, const SelvaneOtlAppointment *a)
{
    auto *r = static_cast<TOutlookReceiver *>(context);
    // An occurrence without a usable time cannot be placed on a day.
    if (!r || !a || !std::isfinite(a->start) || !std::isfinite(a->end))
        return;
    // Null text fields become empty strings through text(), and any non-zero allDay counts as
    // true. The record is built before the lock is taken, so the mutex is held only for the push.
    OutlookData::Appointment out;
    out.subject = text(a->subject);
    out.body = text(a->body);
    out.allDay = a->allDay != 0;
    out.start = a->start;
    out.end = a->end;
    out.source = text(a->source);
    out.uid = text(a->uid);
    out.recurrenceId = text(a->recurrenceId);
    QMutexLocker lock(&r->m_mutex);
    r->m_appointments.push_back(std::move(out));
}

// A task needs only a finite start; a NaN or infinite start drops it.
void TOutlookReceiver::OnTask(void *context, const SelvaneOtlTask *t)
{
    auto *r = static_cast<TOutlookReceiver *>(context);
    if (!r || !t || !std::isfinite(t->start))
        return;
    OutlookData::Task out;
    out.subject = text(t->subject);
    out.start = t->start;
    out.done = t->done != 0;
    out.source = text(t->source);
    out.uid = text(t->uid);
    QMutexLocker lock(&r->m_mutex);
    r->m_tasks.push_back(std::move(out));
}

// A failure is recorded even when the source name is null, giving an empty name. With source
// "Mail" and reason "timeout" the failures list gets "Mail (timeout)" and the names list gets
// "Mail".
void TOutlookReceiver::OnSourceFailed(void *context, const char16_t *source, const char16_t *reason)
{
    auto *r = static_cast<TOutlookReceiver *>(context);
    if (!r)
        return;
    const QString name = text(source);
    const QString why = text(reason);
    QMutexLocker lock(&r->m_mutex);
    r->m_failures.append(why.isEmpty() ? name : name + QStringLiteral(" (") + why + QStringLiteral(")"));
    r->m_failedNames.append(name);
}

// Sources travel as one newline-joined string. Its utf16() pointer stays valid only while
// m_sources lives unchanged, which is why the string is a member and copying is deleted. size
// tells the provider how large this host struct is.
TOutlookHost::TOutlookHost(TOutlookReceiver &receiver, const QStringList &sources, int networkTimeoutMs,
                           const volatile int *cancel)
    : m_sources(sources.join(u'\n'))
{
    m_host.size = uint32_t(sizeof(SelvaneOtlHost));
    m_host.context = &receiver;
    m_host.progressStarted = &TOutlookReceiver::OnProgressStarted;
    m_host.progressPosition = &TOutlookReceiver::OnProgressPosition;
    m_host.appointment = &TOutlookReceiver::OnAppointment;
    m_host.task = &TOutlookReceiver::OnTask;
    m_host.sourceFailed = &TOutlookReceiver::OnSourceFailed;
    m_host.sources = reinterpret_cast<const char16_t *>(m_sources.utf16());
    m_host.networkTimeoutMs = networkTimeoutMs;
    m_host.cancel = cancel;
}
