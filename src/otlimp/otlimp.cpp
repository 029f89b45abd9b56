// The external-calendar provider: answers Selvane's calls with the
// appointments and tasks of iCalendar sources. The sources are read once per
// pass, on the first request after PrepareDLL(1).

#include "otlimp/otlimpapi.h"

#include "otlimp/filtertext.h"
#include "otlimp/icalcalendar.h"
#include "otlimp/secretstore.h"
#include "otlimp/sourcereader.h"

#include <QDate>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <memory>

namespace {

struct Provider
{
    QMutex mutex;
    otl::SourceReader reader; // kept between passes: it remembers ETags
    std::unique_ptr<otl::IcalCalendar> calendar;
    int available = 0;
};

Provider &provider()
{
    static Provider p;
    return p;
}

QString text(const char16_t *s)
{
    return s ? QString::fromUtf16(s) : QString();
}

// A host struct from an older host may be shorter: fields past its size are
// taken as empty.
template<typename T>
T field(const SelvaneOtlHost *host, T SelvaneOtlHost::*member, T fallback)
{
    const auto offset = reinterpret_cast<std::size_t>(&(static_cast<SelvaneOtlHost *>(nullptr)->*member));
    if (!host || std::size_t(host->structSize) < offset + sizeof(T))
        return fallback;
    return host->*member;
}

int send(SelvaneOtlHost *host, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    auto fn = field(host, &SelvaneOtlHost::send, static_cast<int (*)(void *, unsigned, uintptr_t, intptr_t)>(nullptr));
    return fn ? fn(host->context, message, wParam, lParam) : 0;
}

void sendLine(SelvaneOtlHost *host, const QString &line, intptr_t kind)
{
    send(host, SelvaneOtlLine, reinterpret_cast<uintptr_t>(line.utf16()), kind);
}

// Reads the sources unless this pass has read them already.
otl::IcalCalendar &calendarFor(Provider &p, SelvaneOtlHost *host)
{
    if (p.calendar)
        return *p.calendar;
    p.calendar = std::make_unique<otl::IcalCalendar>();
    const QStringList sources = text(field(host, &SelvaneOtlHost::sources, static_cast<const char16_t *>(nullptr)))
                                    .split(u'\n', Qt::SkipEmptyParts);
    const int timeout = field(host, &SelvaneOtlHost::networkTimeoutMs, 0);
    const volatile int *cancel = field(host, &SelvaneOtlHost::cancel, static_cast<const volatile int *>(nullptr));
    p.available = 0;
    for (const otl::SourceReader::Outcome &o : p.reader.load(sources, *p.calendar, timeout, cancel)) {
        if (o.ok) {
            ++p.available;
            continue;
        }
        send(host, SelvaneOtlSourceFailed, reinterpret_cast<uintptr_t>(o.source.utf16()),
             reinterpret_cast<intptr_t>(o.error.utf16()));
    }
    return *p.calendar;
}

otl::DateFormats formatsOf(const SelvaneOtlHost *host)
{
    otl::DateFormats f;
    const QString date = text(field(host, &SelvaneOtlHost::shortDateFormat, static_cast<const char16_t *>(nullptr)));
    const QString time = text(field(host, &SelvaneOtlHost::shortTimeFormat, static_cast<const char16_t *>(nullptr)));
    if (!date.isEmpty())
        f.shortDate = date;
    if (!time.isEmpty())
        f.shortTime = time;
    f.am = text(field(host, &SelvaneOtlHost::amString, static_cast<const char16_t *>(nullptr)));
    f.pm = text(field(host, &SelvaneOtlHost::pmString, static_cast<const char16_t *>(nullptr)));
    f.monthNames = text(field(host, &SelvaneOtlHost::monthNames, static_cast<const char16_t *>(nullptr)))
                       .split(u'\n');
    return f;
}

} // namespace

extern "C" {

Q_DECL_EXPORT int PrepareDLL(int begin)
{
    Provider &p = provider();
    QMutexLocker lock(&p.mutex);
    // Both the start and the end of a pass forget what the last pass read.
    p.calendar.reset();
    (void)begin;
    return 1;
}

Q_DECL_EXPORT int ImportAppointments(SelvaneOtlHost *host, const char16_t *filter)
{
    Provider &p = provider();
    QMutexLocker lock(&p.mutex);
    double from = 0, to = 0;
    if (!otl::ParseFilter(text(filter), formatsOf(host), QDate::currentDate().year(), from, to))
        return 0;
    for (const otl::Appointment &a : calendarFor(p, host).appointments(from, to)) {
        // Field 2 carries where the occurrence comes from, so the host knows
        // it again on the next pass whatever else changed.
        const QString line = otl::JoinFields({a.subject, a.body, a.identity, QString(), QString(),
                                              a.allDay ? QStringLiteral("1") : QStringLiteral("0"),
                                              otl::NumberText(a.start), otl::NumberText(a.end)});
        sendLine(host, line, SelvaneOtlLineAppointment);
    }
    return 1;
}

Q_DECL_EXPORT int ImportTasks(SelvaneOtlHost *host)
{
    Provider &p = provider();
    QMutexLocker lock(&p.mutex);
    for (const otl::Task &t : calendarFor(p, host).tasks()) {
        const QString line = otl::JoinFields(
            {t.subject, otl::NumberText(t.start), t.done ? QStringLiteral("1") : QStringLiteral("0"), t.source});
        sendLine(host, line, SelvaneOtlLineTask);
    }
    return 1;
}

Q_DECL_EXPORT int SourcesAvailable(SelvaneOtlHost *host)
{
    Provider &p = provider();
    QMutexLocker lock(&p.mutex);
    // A fresh look, outside any pass.
    p.calendar.reset();
    calendarFor(p, host);
    const int available = p.available;
    p.calendar.reset();
    return available;
}

Q_DECL_EXPORT int StorePassword(const char16_t *key, const char16_t *password, SelvaneOtlStoreDoneFn done,
                                void *context)
{
    const QString k = text(key);
    if (k.isEmpty())
        return 0;
    otl::SecretStore::instance().Write(k, text(password), [done, context](const QString &error) {
        if (done)
            done(context, error.isEmpty() ? nullptr : reinterpret_cast<const char16_t *>(error.utf16()));
    });
    return 1;
}

} // extern "C"
