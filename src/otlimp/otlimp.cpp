// The external-calendar provider: answers Selvane's calls with the
// appointments and tasks of iCalendar sources. The sources are read once per
// pass, on the first request after PrepareDLL(1).

#include "otlimp/otlimpapi.h"

#include "otlimp/icalcalendar.h"
#include "otlimp/secretstore.h"
#include "otlimp/sourcereader.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <cstddef>
#include <memory>

namespace {

// State shared by every exported call; all of them lock `mutex` except StorePassword.
struct Provider
{
    QMutex mutex;
    otl::SourceReader reader; // kept between passes: it remembers ETags
    std::unique_ptr<otl::IcalCalendar> calendar;
    // The number of sources that loaded successfully on the last read.
    int available = 0;
};

Provider &provider()
{
    // A function-local static, created on the first call.
    static Provider p;
    return p;
}

QString text(const char16_t *s)
{
    return s ? QString::fromUtf16(s) : QString();
}

const char16_t *u16(const QString &s)
{
    // The pointer is valid only while `s` lives; callbacks receive pointers into strings that
    // exist only for the duration of the call.
    return reinterpret_cast<const char16_t *>(s.utf16());
}

// A host struct from an older host may be shorter: members past its size
// are taken as absent.
template<typename T>
T field(const SelvaneOtlHost *host, T SelvaneOtlHost::*member, T fallback)
{
    // A default-constructed probe measures the member's offset. For example, a member at offset 24
    // of 8 bytes needs host->size of at least 32.
    static const SelvaneOtlHost probe{};
    const auto offset =
        std::size_t(reinterpret_cast<const char *>(&(probe.*member)) - reinterpret_cast<const char *>(&probe));
    if (!host || host->size < offset + sizeof(T))
        return fallback;
    return host->*member;
}

// Reads the sources unless this pass has read them already.
otl::IcalCalendar &calendarFor(Provider &p, const SelvaneOtlHost *host)
{
    // Within one pass, later requests reuse what the first one read.
    if (p.calendar)
        return *p.calendar;
    p.calendar = std::make_unique<otl::IcalCalendar>();
    // Sources are separated by newlines, and empty lines are dropped.
    const QStringList sources = text(field(host, &SelvaneOtlHost::sources, static_cast<const char16_t *>(nullptr)))
                                    .split(u'\n', Qt::SkipEmptyParts);
    const int timeout = field(host, &SelvaneOtlHost::networkTimeoutMs, 0);
    const volatile int *cancel = field(host, &SelvaneOtlHost::cancel, static_cast<const volatile int *>(nullptr));
    const auto failed = field(host, &SelvaneOtlHost::sourceFailed,
                              static_cast<void (*)(void *, const char16_t *, const char16_t *)>(nullptr));
    p.available = 0;
    // A failed source is reported with its name and error. `host` is non-null here, since `failed`
    // can only be set from a host.
    for (const otl::SourceReader::Outcome &o : p.reader.load(sources, *p.calendar, timeout, cancel)) {
        if (o.ok)
            ++p.available;
        else if (failed)
            failed(host->context, u16(o.source), u16(o.error));
    }
    return *p.calendar;
}

int PrepareDLL(int begin)
{
    Provider &p = provider();
    QMutexLocker lock(&p.mutex);
    // Both the start and the end of a pass forget what the last pass read.
    p.calendar.reset();
    (void)begin;
    // Always succeeds, whatever `begin` is.
    return 1;
}

int ImportAppointments(const SelvaneOtlHost *host, double from, double to)
{
    if (!(from < to)) // also refuses NaN
        return 0;
    Provider &p = provider();
    QMutexLocker lock(&p.mutex);
    const auto report = field(host, &SelvaneOtlHost::appointment,
                              static_cast<void (*)(void *, const SelvaneOtlAppointment *)>(nullptr));
    // The sources are read and the occurrences computed even without a callback; the loop then
    // just skips them.
    for (const otl::Appointment &a : calendarFor(p, host).appointments(from, to)) {
        if (!report)
            continue;
        // These pointers are valid only during `report`.
        const SelvaneOtlAppointment out{u16(a.source),  u16(a.uid),  u16(a.recurrenceId),
                                        u16(a.subject), u16(a.body), a.allDay ? 1 : 0,
                                        a.start,        a.end};
        report(host->context, &out);
    }
    return 1;
}

int ImportTasks(const SelvaneOtlHost *host)
{
    Provider &p = provider();
    QMutexLocker lock(&p.mutex);
    const auto report =
        field(host, &SelvaneOtlHost::task, static_cast<void (*)(void *, const SelvaneOtlTask *)>(nullptr));
    for (const otl::Task &t : calendarFor(p, host).tasks()) {
        if (!report)
            continue;
        const SelvaneOtlTask out{u16(t.source), u16(t.uid), u16(t.subject), t.start, t.done ? 1 : 0};
        report(host->context, &out);
    }
    return 1;
}

int SourcesAvailable(const SelvaneOtlHost *host)
{
    Provider &p = provider();
    QMutexLocker lock(&p.mutex);
    // A fresh look, outside any pass.
    p.calendar.reset();
    calendarFor(p, host);
    const int available = p.available;
    // Reset again so the next request reads the sources afresh.
    p.calendar.reset();
    return available;
}

int StorePassword(const char16_t *key, const char16_t *password, SelvaneOtlStoreDoneFn done, void *context)
{
    const QString k = text(key);
    // An empty key is refused with 0. Otherwise 1 is returned before the store finishes, and
    // `done` later receives null on success or the error text.
    if (k.isEmpty())
        return 0;
    otl::SecretStore::instance().Write(k, text(password), [done, context](const QString &error) {
        if (done)
            done(context, error.isEmpty() ? nullptr : u16(error));
    });
    return 1;
}

// Positional initialisation: the order must follow the members of SelvaneOtlProvider.
const SelvaneOtlProvider Calls = {
    SELVANE_OTL_VERSION, sizeof(SelvaneOtlProvider), &PrepareDLL,    &ImportAppointments,
    &ImportTasks,        &SourcesAvailable,          &StorePassword,
};

} // namespace

// The single C entry point through which the host finds the table of calls.
extern "C" Q_DECL_EXPORT const SelvaneOtlProvider *selvane_otl_provider(void)
{
    return &Calls;
}
