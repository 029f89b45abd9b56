/*
 * Runs one import request from start to end. It opens the data file, and makes it from a template
 * when the request names one. It then settles the target layer in a copy of the options, hands the
 * content to ImportJob::Run, and turns the outcome into a calendar change. The layer can only be
 * chosen once the connection is open. If opening or choosing the layer fails, the request returns
 * at once, before any row is written.
 */
#include "core/exchange/importservice.h"

#include "core/store/importbatch.h"
#include "core/store/layerlist.h"
#include "core/store/zodiacdb.h"

#include <QDir>
#include <QFileInfo>

namespace ImportService {

namespace {

// Opens the data file for the import: made and brought up to date when the
// request names a template, else only opened (it must exist).
TResult openData(ZodiacDB &db, const TImportRequest &request)
{
    // Without a template the file is opened read-write as it stands, and its schema is not
    // checked.
    if (request.templateFile.isEmpty()) {
        if (const TResult opened = db.connection().open(request.dataFile, SqliteDatabase::Mode::ReadWrite); !opened)
            return TResult::Failure(
                QStringLiteral("The import failed and nothing was imported: %1").arg(db.connection().lastError()));
        return {};
    }
    // A new data file may need its folder, so the folder is made before Open.
    QDir().mkpath(QFileInfo(request.dataFile).path());
    if (const TResult opened = db.Open(request.dataFile, request.templateFile); !opened)
        return opened;
    return db.CheckSchema();
}

// Finds or names the layer the rows go into; refuses the external layer.
TResult chooseLayer(SqliteDatabase &db, const TImportRequest &request, TImportOptions &options, QString &layerName)
{
    // A new layer gets a name no stored layer has, and targetLayerId 0 leaves making the layer to
    // the job.
    if (request.newLayer) {
        options.newLayerName = ImportJob::NewLayerName(request.fileName, StoredLayerNames(db));
        options.targetLayerId = 0;
        layerName = options.newLayerName;
        return {};
    }
    options.newLayerName.clear();
    TLayerList layers(db);
    layers.LoadLayerList();
    if (!request.targetLayerName.isEmpty()) {
        const int index = layers.indexOfName(request.targetLayerName);
        if (index < 0)
            return TResult::Failure(QStringLiteral("There is no layer named \"%1\".").arg(request.targetLayerName));
        options.targetLayerId = layers.items()[static_cast<size_t>(index)].id;
        layerName = request.targetLayerName;
    } else {
        // With no name given, the id already in the options is kept and only its name is looked
        // up.
        layerName = layers.LayerNameById(options.targetLayerId);
    }
    // The external layer mirrors its source: a pass would undo what came in.
    if (options.targetLayerId != 0 && layers.Capabilities(options.targetLayerId).readOnlyMirror)
        return TResult::Failure(QStringLiteral("Nothing can be imported into the layer \"%1\".").arg(layerName));
    return {};
}

TCalendarChange changeOf(const TImportServiceResult &done, bool newLayer)
{
    TCalendarChange change;
    const int layerId = done.outcome.layerId;
    // On failure, a layer the import had made is reported removed, since the rollback undid it.
    if (!done.result) {
        if (newLayer && layerId != 0)
            change.layers.removed.append(layerId);
        return change;
    }
    if (newLayer)
        change.layers.added.append(layerId);
    // On success the target layer is marked rewritten, even when it is new.
    change.layersRewritten.append(layerId);
    change.tasks.added.reserve(static_cast<qsizetype>(done.outcome.taskIds.size()));
    for (const int id : done.outcome.taskIds)
        change.tasks.added.append(id);
    return change;
}

} // namespace

TImportServiceResult Run(const TImportRequest &request, const TImportContent &content,
                         const std::function<void(int, int)> &progress, const std::atomic_bool *cancel)
{
    TImportServiceResult done;
    ZodiacDB db;
    if (done.result = openData(db, request); !done.result)
        return done;
    TImportOptions options = request.options;
    if (done.result = chooseLayer(db.connection(), request, options, done.layerName); !done.result)
        return done;
    done.result = ImportJob::Run(db.connection(), content, options, done.outcome, progress, cancel);
    // changeOf runs after a failed job too, so the removal of a rolled-back layer reaches the
    // change.
    done.change = changeOf(done, request.newLayer);
    return done;
}

} // namespace ImportService
