#pragma once

// The calls between Selvane and its external-calendar provider, the plugin
// libselvane-otlimp.so. Plain C types, so either side can be built apart
// from the other. The plugin exports one function, selvane_otl_provider,
// which returns its table of calls; the host checks the table's major
// version before it calls anything and refuses a table of another major
// version. A later minor version only appends members: each side reads
// what the other's `size` says is there.
//
// One pass of the host:
//   PrepareDLL(1)
//   ImportTasks(host)                          every task of every source
//   ImportAppointments(host, D, D + 1)         once for each day D of the window
//   PrepareDLL(0)
// While a call runs, the provider reports through the host's callbacks, on
// the calling thread, before the call returns.
//
// Dates are Selvane's date-time values: days since 30 December 1899 00:00
// local time, the fraction being the time of day. Texts are zero-terminated
// UTF-16 and stay valid only during the call or callback they are passed to.

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#define SELVANE_OTL_VERSION_MAJOR 2
#define SELVANE_OTL_VERSION_MINOR 0
#define SELVANE_OTL_VERSION ((SELVANE_OTL_VERSION_MAJOR << 16) | SELVANE_OTL_VERSION_MINOR)
// The one symbol the plugin exports.
#define SELVANE_OTL_ENTRY_POINT "selvane_otl_provider"

#ifdef __cplusplus
extern "C" {
#endif

// One occurrence of an event.
typedef struct SelvaneOtlAppointment
{
    // The source's name as the user knows it (a path, or an address without
    // its password).
    const char16_t *source;
    // The event's UID; empty when it has none.
    const char16_t *uid;
    // The occurrence's RECURRENCE-ID in iCalendar form: "20260210" for a
    // date, "20260210T090000Z" (UTC) for a time. An event that does not
    // repeat gives its start. Never empty.
    const char16_t *recurrenceId;
    const char16_t *subject;
    const char16_t *body;
    int allDay;
    double start;
    double end;
} SelvaneOtlAppointment;

typedef struct SelvaneOtlTask
{
    const char16_t *source;
    const char16_t *uid;
    const char16_t *subject;
    // Its start, due date or creation; 0 when it has none.
    double start;
    int done;
} SelvaneOtlTask;

// What the host hands to each call: where to report, which sources to read.
typedef struct SelvaneOtlHost
{
    uint32_t size; // sizeof(SelvaneOtlHost) as the host knows it
    void *context; // passed back to every callback
    // Progress of a long call: a start with a count n (the display's maximum
    // becomes 2 n), then positions.
    void (*progressStarted)(void *context, int count);
    void (*progressPosition)(void *context, int position);
    void (*appointment)(void *context, const SelvaneOtlAppointment *appointment);
    void (*task)(void *context, const SelvaneOtlTask *task);
    // A source that could not be read, and why. The host must not take that
    // source's entries as gone.
    void (*sourceFailed)(void *context, const char16_t *source, const char16_t *reason);
    // Sources, one a line: a file, a folder of .ics files, or an http(s)://
    // or webcal:// address.
    const char16_t *sources;
    // Time-out of one network request, in milliseconds (0: the default).
    int networkTimeoutMs;
    // Non-zero while the host wants the running call to end soon (the user
    // cancelled, the program ends): network waits stop at once. May be null.
    const volatile int *cancel;
} SelvaneOtlHost;

typedef void (*SelvaneOtlStoreDoneFn)(void *context, const char16_t *error);

// The provider's calls. Each returns non-zero when it did what was asked.
typedef struct SelvaneOtlProvider
{
    uint32_t version; // SELVANE_OTL_VERSION the plugin was built with
    uint32_t size;    // sizeof(SelvaneOtlProvider) as the plugin knows it
    // 1 before a pass's requests, 0 after them: each forgets what the last
    // pass read.
    int (*PrepareDLL)(int begin);
    // The occurrences overlapping [from, to).
    int (*ImportAppointments)(const SelvaneOtlHost *host, double from, double to);
    int (*ImportTasks)(const SelvaneOtlHost *host);
    // How many sources can be read now (>= 0), outside any pass.
    int (*SourcesAvailable)(const SelvaneOtlHost *host);
    // Keeps a network source's password in the desktop's secret store under
    // `key`; `done` gets null or the reason it failed, on the provider's
    // thread.
    int (*StorePassword)(const char16_t *key, const char16_t *password, SelvaneOtlStoreDoneFn done, void *context);
} SelvaneOtlProvider;

typedef const SelvaneOtlProvider *(*SelvaneOtlEntryFn)(void);

#ifdef __cplusplus
}
#endif
