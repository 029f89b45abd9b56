#pragma once

#include "core/datetime/formatsettings.h"
#include "core/db/result.h"
#include "core/external/outlookdata.h"
#include "core/external/outlooklibrary.h"

#include <QStringList>
#include <atomic>
#include <functional>

class SqliteDatabase;

// One import pass of the external calendar layer, run on the worker's own
// connection: a first import (mode 0) writes the provider's appointments
// of every day of the window as notes and its tasks as tasks; a refresh
// (modes 1 and 2) keeps what still matches, inserts what is new and deletes
// what the provider no longer has. Nothing is deleted when a source failed,
// the provider is missing or refused a request, or the database failed: a
// failing source never empties the mirror.
struct TOutlookPassRequest
{
    enum Mode { FirstImport = 0, TimerRefresh = 1, RefreshCommand = 2 };
    int mode = FirstImport;
    int layerId = 0;
    OutlookData::Window window;
    QStringList sources;
    TFormatSettings formats;
    int networkTimeoutMs = 0;
};

struct TOutlookPassOutcome
{
    int notesAdded = 0;
    int notesDeleted = 0;
    int tasksAdded = 0;
    int tasksDeleted = 0;
    bool providerMissing = false;
    // Sources the provider could not read, with the reason.
    QStringList failedSources;
    // Set when the database failed; the failed step was rolled back.
    TResult result;
    bool deletionsSkipped = false;
};

namespace OutlookPass {

// `progress` gets (position, maximum) as the pass goes on; `cancel`, when
// set, ends the pass between days (what was written stays, nothing is
// deleted).
TOutlookPassOutcome Run(SqliteDatabase &db, const TOutlookFunctions &functions, TOutlookMessages &messages,
                        const TOutlookPassRequest &request,
                        const std::function<void(int position, int maximum)> &progress = {},
                        const std::atomic_bool *cancel = nullptr);

} // namespace OutlookPass
