#pragma once

#include "core/external/outlookdata.h"
#include "otlimp/otlimpapi.h"

#include <QLibrary>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The provider's calls, taken from the table libselvane-otlimp.so returns
// or handed in directly by tests. A missing call is null.
struct TOutlookFunctions
{
    int (*PrepareDLL)(int begin) = nullptr;
    int (*ImportAppointments)(const SelvaneOtlHost *host, double from, double to) = nullptr;
    int (*ImportTasks)(const SelvaneOtlHost *host) = nullptr;
    int (*SourcesAvailable)(const SelvaneOtlHost *host) = nullptr;
    int (*StorePassword)(const char16_t *key, const char16_t *password, SelvaneOtlStoreDoneFn done,
                         void *context) = nullptr;
    // Why there are no calls: no provider was found, or the one found was
    // refused. Empty when the calls were handed in.
    QString problem;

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

    // The calls of a provider's table. A table of another major version, or
    // one too short for this version's calls, is refused: false, with the
    // reason (naming `path`) in `error`. Members past the table's size stay
    // null.
    static bool Accept(const SelvaneOtlProvider *table, const QString &path, TOutlookFunctions &functions,
                       QString &error);

    TOutlookLibrary() = default;
    ~TOutlookLibrary();
    TOutlookLibrary(const TOutlookLibrary &) = delete;
    TOutlookLibrary &operator=(const TOutlookLibrary &) = delete;

    // Loads the first candidate that loads and is accepted; false when none
    // is (the functions stay null, their `problem` says why: a refused
    // provider before one that was not found).
    bool Load(const QStringList &candidates);
    void Unload();
    const TOutlookFunctions &functions() const { return m_functions; }
    QString errorString() const { return m_functions.problem; }

private:
    QLibrary m_library;
    TOutlookFunctions m_functions;
};

// What the provider reports while one of its calls runs, gathered from
// whatever thread the call runs on and read after it returned.
class TOutlookReceiver
{
public:
    // Progress from the provider: a start with a count and positions.
    // Called on the provider's thread.
    std::function<void(int count)> progressStarted;
    std::function<void(int position)> progressPosition;

    std::vector<OutlookData::Appointment> appointments() const;
    std::vector<OutlookData::Task> tasks() const;
    // "source (reason)" for each source that could not be read, and the
    // sources' names alone.
    QStringList failedSources() const;
    QStringList failedSourceNames() const;
    void ClearAppointments();
    void ClearTasks();
    void ClearFailures();

    // The host struct's callbacks; their context is a TOutlookReceiver.
    static void OnProgressStarted(void *context, int count);
    static void OnProgressPosition(void *context, int position);
    static void OnAppointment(void *context, const SelvaneOtlAppointment *appointment);
    static void OnTask(void *context, const SelvaneOtlTask *task);
    static void OnSourceFailed(void *context, const char16_t *source, const char16_t *reason);

private:
    mutable QMutex m_mutex;
    std::vector<OutlookData::Appointment> m_appointments;
    std::vector<OutlookData::Task> m_tasks;
    QStringList m_failures;
    QStringList m_failedNames;
};

// The host struct with the texts it points to, kept alive together.
class TOutlookHost
{
public:
    TOutlookHost(TOutlookReceiver &receiver, const QStringList &sources, int networkTimeoutMs = 0,
                 const volatile int *cancel = nullptr);
    TOutlookHost(const TOutlookHost &) = delete;
    TOutlookHost &operator=(const TOutlookHost &) = delete;
    const SelvaneOtlHost *get() const { return &m_host; }

private:
    QString m_sources;
    SelvaneOtlHost m_host{};
};
