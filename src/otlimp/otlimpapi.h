#pragma once

// The calls between Selvane and its external-calendar provider, the plugin
// libselvane-otlimp.so. Plain C types only: the host loads the plugin with
// QLibrary and finds the functions by name.
//
//   int PrepareDLL(int begin)                              1 before a pass's requests, 0 after
//   int ImportAppointments(SelvaneOtlHost *host, const char16_t *filter)
//   int ImportTasks(SelvaneOtlHost *host)
//   int SourcesAvailable(SelvaneOtlHost *host)             sources that could be read (>= 0)
//   int StorePassword(const char16_t *key, const char16_t *password, SelvaneOtlStoreDoneFn done, void *context)
//       keeps a network source's password in the desktop's secret store;
//       `done` gets null or the reason it failed, on the provider's thread
//
// Appointment lines carry in field 2 where the occurrence comes from (the
// source's name, the event's UID and its RECURRENCE-ID or start, one a
// line); task lines carry the source's name in field 3.
//
// While a call runs, the plugin reports through host->send, which stands for
// the main window's messages; the host answers each with 1.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    // WParam: a count n. Progress caption "Importing Outlook data", maximum 2 n.
    SelvaneOtlProgressStart = 2135,
    // LParam 0: WParam is a progress position. LParam 1: WParam points to an
    // appointment line; LParam 2: to a task line (zero-terminated UTF-16).
    SelvaneOtlLine = 2136,
    // WParam and LParam point to texts whose lines replace the appointment
    // and the task lines.
    SelvaneOtlReplaceLines = 2137,
    // WParam points to a source's name, LParam to the reason it could not be
    // read. A pass with a failed source must not treat that source's entries
    // as gone.
    SelvaneOtlSourceFailed = 2138,
};

enum {
    SelvaneOtlLineProgress = 0,
    SelvaneOtlLineAppointment = 1,
    SelvaneOtlLineTask = 2,
};

// What the host tells the plugin: where to call back, which sources to read
// and how the dates in the filter texts are written. Texts are zero-terminated
// UTF-16 and stay valid during the call they are passed to.
typedef struct SelvaneOtlHost
{
    int structSize; // sizeof(SelvaneOtlHost) as the host knows it
    void *context;
    int (*send)(void *context, unsigned message, uintptr_t wParam, intptr_t lParam);
    // Sources, one a line: a file, a folder of .ics files, or an http(s)://
    // or webcal:// URL.
    const char16_t *sources;
    // The user's short date and time formats in Selvane's tokens (d dd m mm
    // mmm mmmm yy yyyy h hh n nn s ss am/pm a/p ampm) and the AM/PM texts.
    const char16_t *shortDateFormat;
    const char16_t *shortTimeFormat;
    const char16_t *amString;
    const char16_t *pmString;
    // Twelve short then twelve long month names, one a line.
    const char16_t *monthNames;
    // Time-out of one network request, in milliseconds (0: the default).
    int networkTimeoutMs;
    // Non-zero while the host wants the running call to end soon (the user
    // cancelled, the program ends): network waits stop at once. May be null.
    const volatile int *cancel;
} SelvaneOtlHost;

typedef int (*SelvaneOtlPrepareFn)(int begin);
typedef int (*SelvaneOtlImportAppointmentsFn)(SelvaneOtlHost *host, const char16_t *filter);
typedef int (*SelvaneOtlImportTasksFn)(SelvaneOtlHost *host);
typedef int (*SelvaneOtlSourcesAvailableFn)(SelvaneOtlHost *host);
typedef void (*SelvaneOtlStoreDoneFn)(void *context, const char16_t *error);
typedef int (*SelvaneOtlStorePasswordFn)(const char16_t *key, const char16_t *password, SelvaneOtlStoreDoneFn done,
                                         void *context);

#ifdef __cplusplus
}
#endif
