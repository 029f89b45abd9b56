/*
 * Runs the sync subcommand from the command line. It reads the --layer option and turns a layer
 * name into its id through a read-only look at the data file. A password from the environment
 * replaces the secret store. The work goes to SyncService::Run with back-off ignored. The outcome
 * decides the printed line and the exit code, and a reload is asked for whenever data changed.
 */
#include "core/sync/synccommand.h"

#include "core/db/sqlitedb.h"
#include "core/store/layerlist.h"

#include <QDir>
#include <QTextStream>

namespace SyncCommand {

namespace {

// The layer's id by name (any letter case), 0 when there is none.
int layerNamed(const QString &dataFile, const QString &name, QString &error)
{
    // Read-only: this connection only looks the name up, and it goes out of scope before the sync
    // opens the same file for writing.
    SqliteDatabase db;
    if (const TResult opened = db.open(dataFile, SqliteDatabase::Mode::ReadOnly); !opened) {
        error = QStringLiteral("The data file %1 cannot be opened: %2").arg(dataFile, opened.error());
        return 0;
    }
    const int id = TLayerList(db).LayerIdByName(name);
    if (id == 0)
        error = QStringLiteral("There is no layer named \"%1\".").arg(name);
    return id;
}

} // namespace

int Run(const QStringList &arguments, const Environment &env, QTextStream &out, QTextStream &err)
{
    QString layerName;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // A trailing "--layer" with no value fails this test and falls through to the
        // unknown-option error below.
        if (a == QLatin1String("--layer") && i + 1 < arguments.size()) {
            layerName = arguments[++i];
        } else if (a.startsWith(QLatin1String("--layer="))) {
            // Eight is the length of "--layer=", so "--layer=Work" gives "Work".
            layerName = a.mid(8);
        } else {
            err << QStringLiteral("selvane: unknown option \"%1\" for sync. Try selvane --help.").arg(a) << Qt::endl;
            return 1;
        }
    }
    const QString dataFile = QDir(env.dataFolder).filePath(QStringLiteral("data.zdb"));
    // Zero stands for every linked layer.
    int layerId = 0;
    if (!layerName.isEmpty()) {
        QString error;
        layerId = layerNamed(dataFile, layerName, error);
        if (layerId == 0) {
            err << QStringLiteral("selvane: ") << error << Qt::endl;
            return 1;
        }
    }
    TSyncSecrets secrets = env.secrets;
    // Scripts and tests hand the password over the environment.
    const QByteArray fromEnvironment = qgetenv("SELVANE_SYNC_PASSWORD");
    // isNull rather than isEmpty: a variable set to an empty string still replaces the secret
    // store, with an empty password.
    if (!fromEnvironment.isNull())
        secrets.read = [password = QString::fromUtf8(fromEnvironment)](const QString &, QString *) {
            return password;
        };
    TSyncOptions options = env.options;
    options.ignoreBackOff = true; // asked for now: run now
    TSyncOutcome outcome;
    if (const TResult ran = SyncService::Run(dataFile, layerId, secrets, outcome, nullptr, options); !ran) {
        err << QStringLiteral("selvane: ") << ran.error() << Qt::endl;
        return 1;
    }
    // Checked before the error: a run where one layer failed can still have written another
    // layer's changes.
    if (!outcome.change.isEmpty() && env.notifyReload)
        env.notifyReload();
    if (!outcome.ok()) {
        err << QStringLiteral("selvane: ") << outcome.Summary() << Qt::endl;
        return 1;
    }
    out << outcome.Summary() << Qt::endl;
    return 0;
}

} // namespace SyncCommand
