#pragma once

#include "core/datetime/formatsettings.h"
#include "otlimp/otlimpapi.h"

#include <QLibrary>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

// The provider's three calls (and its availability check), looked up in
// libselvane-otlimp.so or handed in directly by tests. A missing function
// is null.
struct TOutlookFunctions
{
    SelvaneOtlPrepareFn PrepareDLL = nullptr;
    SelvaneOtlImportAppointmentsFn ImportAppointments = nullptr;
    SelvaneOtlImportTasksFn ImportTasks = nullptr;
    SelvaneOtlSourcesAvailableFn SourcesAvailable = nullptr;
    SelvaneOtlStorePasswordFn StorePassword = nullptr;

    bool complete() const { return PrepareDLL && ImportAppointments && ImportTasks; }
};

class TOutlookLibrary
{
public:
    static QString FileName() { return QStringLiteral("libselvane-otlimp.so"); }
    // Where the program looks for the provider: the module folder beside
    // the program's bin folder (build tree, any installed prefix), the
    // configured installation's module folder, then a resource folder that
    // carries its own.
    static QStringList Candidates(const QString &resourceFolder);

    TOutlookLibrary() = default;
    ~TOutlookLibrary();
    TOutlookLibrary(const TOutlookLibrary &) = delete;
    TOutlookLibrary &operator=(const TOutlookLibrary &) = delete;

    // Loads the first candidate that loads; false when none does (the
    // functions stay null).
    bool Load(const QStringList &candidates);
    void Unload();
    const TOutlookFunctions &functions() const { return m_functions; }
    QString errorString() const { return m_error; }

private:
    QLibrary m_library;
    TOutlookFunctions m_functions;
    QString m_error;
};

// What the provider reports while one of its calls runs: the messages 2135
// to 2138. The lists are filled from whatever thread the call runs on and
// read after it returned.
class TOutlookMessages
{
public:
    // Progress from the provider: a start with a count (2135) and positions
    // (2136 with LParam 0). Called on the provider's thread.
    std::function<void(int count)> progressStarted;
    std::function<void(int position)> progressPosition;

    int Handle(unsigned message, uintptr_t wParam, intptr_t lParam);

    QStringList appointmentLines() const;
    QStringList taskLines() const;
    // "source (reason)" for each source that could not be read, and the
    // sources' names alone.
    QStringList failedSources() const;
    QStringList failedSourceNames() const;
    void ClearAppointmentLines();
    void ClearTaskLines();
    void ClearFailures();

    // The callback the host struct carries; its context is a TOutlookMessages.
    static int Send(void *context, unsigned message, uintptr_t wParam, intptr_t lParam);

private:
    mutable QMutex m_mutex;
    QStringList m_appointments;
    QStringList m_tasks;
    QStringList m_failures;
    QStringList m_failedNames;
};

// The host struct with the texts it points to, kept alive together.
class TOutlookHost
{
public:
    TOutlookHost(TOutlookMessages &messages, const QStringList &sources, const TFormatSettings &fs,
                 int networkTimeoutMs = 0, const volatile int *cancel = nullptr);
    TOutlookHost(const TOutlookHost &) = delete;
    TOutlookHost &operator=(const TOutlookHost &) = delete;
    SelvaneOtlHost *get() { return &m_host; }

private:
    QString m_sources, m_date, m_time, m_am, m_pm, m_months;
    SelvaneOtlHost m_host{};
};
