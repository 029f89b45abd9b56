#pragma once

#include "core/db/result.h"
#include "core/external/outlookdata.h"
#include "core/external/outlooklibrary.h"

#include <QStringList>
#include <atomic>
#include <functional>

class SqliteDatabase;

// One import pass of the external calendar layer, run on the worker's own
// connection. It first reads everything the provider has for the window
// (the network wait holds no lock on the database), then writes the
// difference in one short transaction (MirrorStore). Each day of each occurrence is one
// note whose GUID comes from where it comes from (source, UID, occurrence,
// day), so a pass finds it again: a changed event is updated in place, a new
// one inserted, and a refresh (modes 1 and 2) deletes what is gone. A pass
// over unchanged sources writes nothing. A failed source gets nothing
// inserted and nothing deleted; nothing at all is deleted when the provider
// is missing, refused a request or the pass was cancelled, so a failing
// source never empties or doubles the mirror.
struct TOutlookPassRequest
{
    // CheckSources only asks which sources can be read ("Add Outlook
    // Layer"), on the worker, writing nothing.
    enum Mode { FirstImport = 0, TimerRefresh = 1, RefreshCommand = 2, CheckSources = 3 };
    int mode = FirstImport;
    int layerId = 0;
    OutlookData::Window window;
    QStringList sources;
    int networkTimeoutMs = 0;
    // Non-zero ends the provider's network waits at once (see SelvaneOtlHost).
    const volatile int *abortFlag = nullptr;
};

struct TOutlookPassOutcome
{
    int notesAdded = 0;
    int notesUpdated = 0;
    int notesDeleted = 0;
    int tasksAdded = 0;
    int tasksDeleted = 0;
    bool providerMissing = false;
    // Why the provider is missing (not found, or refused), when it was
    // looked for.
    QString providerProblem;
    // CheckSources: how many sources could be read.
    int sourcesAvailable = 0;
    bool cancelled = false;
    // Sources the provider could not read, with the reason.
    QStringList failedSources;
    // Set when the database failed; the failed step was rolled back.
    TResult result;
    bool deletionsSkipped = false;
};

namespace OutlookPass {

// `progress` gets (position, maximum) as the pass goes on; `cancel`, when
// set, ends the pass between days, before anything is written.
TOutlookPassOutcome Run(SqliteDatabase &db, const TOutlookFunctions &functions, TOutlookReceiver &receiver,
                        const TOutlookPassRequest &request,
                        const std::function<void(int position, int maximum)> &progress = {},
                        const std::atomic_bool *cancel = nullptr);

} // namespace OutlookPass
