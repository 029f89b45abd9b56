#pragma once

#include "core/store/calendarchange.h"
#include "core/exchange/importjob.h"

#include <QString>
#include <atomic>
#include <functional>

// What an import is to do, once its file was read (ImportJob::Load).
struct TImportRequest
{
    // The calendar's data file. The import opens a connection of its own on
    // it, so its transaction holds only the import's statements whatever
    // else runs meanwhile.
    QString dataFile;
    // Where a missing data file is made from, and then the file is brought
    // to the current layout (the command line, which may run before the
    // window ever did). Empty: the file must exist (the window has it open).
    QString templateFile;
    // The file being imported: a new layer is named after it.
    QString fileName;
    // Into a new layer named after the file, else into an existing layer:
    // the one named `targetLayerName` when that is not empty, otherwise
    // options.targetLayerId. options.newLayerName is set by the service.
    bool newLayer = false;
    QString targetLayerName;
    TImportOptions options;
};

struct TImportServiceResult
{
    TResult result;
    TImportOutcome outcome;
    // The layer imported into, as stored (a new layer's name as made).
    QString layerName;
    // What the open calendar follows: the layer written into in
    // layersRewritten, a new layer in layers.added, the tasks added. A
    // failed import wrote nothing; a new layer it had made went with it
    // (layers.removed), so a reader that saw it lets it go.
    TCalendarChange change;
};

// The steps of an import, written once for the window and the command line:
// open the worker's own connection, name a new layer (or find the target
// and refuse the external layer, which only mirrors its source), run the
// job with progress and cancel, and say what changed. Runs on the calling
// thread, which should be a worker's: the window stays responsive.
namespace ImportService {

TImportServiceResult Run(const TImportRequest &request, const TImportContent &content,
                         const std::function<void(int position, int maximum)> &progress = {},
                         const std::atomic_bool *cancel = nullptr);

} // namespace ImportService
