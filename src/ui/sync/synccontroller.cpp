/*
 * Runs sync jobs one at a time on a worker QThread: a scheduled or manual run, a server probe, or
 * a link. Their results go to the layers dialog, the calendar and a status label. start() records
 * the job kind, a shared Result and a cancel flag. The thread's finished signal is queued to this
 * object and lands in jobFinished. jobFinished frees the thread, handles the result by job kind,
 * then replays any unlink or run that arrived meanwhile. Both the periodic timer and the
 * single-shot retry timer call TimerTimer, and Shutdown stops both and waits for the worker.
 */
#include "ui/sync/synccontroller.h"

#include "core/app/opencalendar.h"
#include "core/datetime/formatsettings.h"
#include "core/db/sqlitedb.h"
#include "core/settings/settingsvalues.h"
#include "core/store/exportrows.h"
#include "core/store/layerlist.h"
#include "core/store/synclinks.h"
#include "core/store/userprompt.h"

#include <QLabel>
#include <QStatusBar>
#include <QThread>
#include <algorithm>
#include <utility>

namespace {

// The shortest wait before an offline layer is tried again, whatever the
// back-off asks: a retry is never a busy loop.
constexpr int MinRetryMs = 10 * 1000;
// Caps a probe's request time-out; a smaller configured time-out is kept, as probeRequested takes
// the minimum.
constexpr int ProbeTimeoutMs = 15000;

// Notes and tasks of a layer, read on the worker's own connection.
void countLayer(const QString &dataFile, int layerId, int &notes, int &tasks)
{
    // Zeroed first, so a file that fails to open reports an empty layer.
    notes = tasks = 0;
    SqliteDatabase db;
    // A failed open leaves both counts at zero; the probe itself still counts as a success.
    if (!db.open(dataFile, SqliteDatabase::Mode::ReadOnly))
        return;
    // Every day a note can have.
    TExportRows rows(db, {layerId}, -1.0e7, 1.0e7);
    // Negative counts from the row reader become 0.
    notes = std::max(0, rows.NoteCount());
    tasks = std::max(0, rows.TaskCount());
}

// Wraps each name in double quotes and joins them with comma and space: {A, B} gives "A", "B"; an
// empty list gives an empty string.
QString quoted(const QStringList &names)
{
    QStringList out;
    for (const QString &name : names)
        out << QLatin1Char('"') + name + QLatin1Char('"');
    return out.join(QStringLiteral(", "));
}

} // namespace

// Filled by the worker and read by jobFinished after the thread has ended. It is shared between
// the thread's lambda and the controller, and each job fills only its own fields: probe and
// counts, or result and outcome, plus linkedLayerId for a link.
struct TSyncController::Result
{
    SyncService::TProbe probe;
    int layerNotes = 0;
    int layerTasks = 0;
    TResult result;
    TSyncOutcome outcome;
    int linkedLayerId = 0;
};

// Jobs are handed the data file's path, taken once here from the calendar's database, rather than
// the open database.
TSyncController::TSyncController(Environment env, QObject *parent)
    : QObject(parent), m_env(std::move(env)), m_dataFile(m_env.calendar->database().path())
{
    m_timer.setObjectName(QStringLiteral("SyncTimer"));
    m_retry.setObjectName(QStringLiteral("SyncRetryTimer"));
    // Fires once per scheduling; scheduleRetry starts it again after each outcome with an
    // unreachable layer.
    m_retry.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TSyncController::TimerTimer);
    // Both timers lead to a run that respects back-off.
    connect(&m_retry, &QTimer::timeout, this, &TSyncController::TimerTimer);

    TLayersForm *form = m_env.layersForm;
    m_linkForm = new TSyncLinkForm(form);
    connect(m_linkForm, &TSyncLinkForm::checkRequested, this, &TSyncController::probeRequested);
    // Cancel only sets the flag, which the probe does not pass to the service, so the probe ends
    // at its time-out and jobFinished then drops its result.
    connect(m_linkForm, &TSyncLinkForm::checkCancelled, this, [this] {
        if (m_cancel)
            *m_cancel = true;
    });
    connect(form, &TLayersForm::linkLayerRequested, this, &TSyncController::LinkLayer);
    connect(form, &TLayersForm::unlinkLayerRequested, this, &TSyncController::UnlinkLayer);
    // The dialog asks this provider for each layer's sync text; the destructor clears it.
    form->setSyncStateProvider([this](int layerId) { return LayerState(layerId); });

    // Without a status bar m_status stays null and showStatus does nothing.
    if (m_env.statusBar) {
        m_status = new QLabel(m_env.statusBar);
        m_status->setObjectName(QStringLiteral("pnlSyncStatus"));
        m_status->setAccessibleName(QStringLiteral("Sync status"));
        // Stays hidden until a non-empty status arrives.
        m_status->hide();
        m_env.statusBar->addPermanentWidget(m_status);
    }
}

TSyncController::~TSyncController()
{
    // Stops the timers and waits for a running worker before the members it uses go away.
    Shutdown();
    // The dialog outlives this controller by a moment.
    m_env.layersForm->setSyncStateProvider({});
}

void TSyncController::SetPeriodMinutes(int minutes)
{
    // 0 turns periodic runs off. For example, -5 clamps to 0 and stops the timer, and a value
    // above MaxSyncMinutes runs at the maximum.
    m_periodMinutes = std::clamp(minutes, 0, ProgramSettings::MaxSyncMinutes);
    if (m_periodMinutes == 0 || m_shutdown) {
        m_timer.stop();
        return;
    }
    // Restarting resets the countdown; 15 minutes gives 900000 ms.
    m_timer.start(m_periodMinutes * 60 * 1000);
}

bool TSyncController::anyLinked() const
{
    TLayerList *layers = m_env.calendar->layers();
    if (!layers)
        return false;
    // A run only starts when at least one layer is synced.
    for (const TLayerItem &item : layers->items())
        if (layers->Capabilities(item.id).synced)
            return true;
    return false;
}

void TSyncController::RefreshExecute()
{
    runRequested(true);
}

void TSyncController::TimerTimer()
{
    runRequested(false);
}

void TSyncController::runRequested(bool ignoreBackOff)
{
    // Without an open calendar or a synced layer the request is dropped, not queued.
    if (m_shutdown || !m_env.calendar->IsOpen() || !anyLinked())
        return;
    // Only one job runs at a time: a request made meanwhile is remembered once, and any forced
    // request (Refresh) during the wait makes the replayed run forced too.
    if (isRunning()) {
        m_runWaiting = true;
        m_runWaitingIgnoresBackOff = m_runWaitingIgnoresBackOff || ignoreBackOff;
        return;
    }
    // This run supersedes a pending back-off retry; its outcome schedules a new retry if one is
    // needed.
    m_retry.stop();
    TSyncOptions options = m_env.options;
    options.clock = m_env.clock;
    options.ignoreBackOff = ignoreBackOff;
    const QString dataFile = m_dataFile;
    const TSyncSecrets secrets = m_env.secrets;
    // Stored in m_cancel so Shutdown or an unlink can stop this run. The lambda's copy keeps the
    // flag alive for the thread, which passes it to the service as a raw pointer.
    std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    start(Job::Run, [dataFile, secrets, options, cancel](Result &r) {
        r.result = SyncService::Run(dataFile, 0, secrets, r.outcome, cancel.get(), options);
    });
}

bool TSyncController::start(Job job, std::function<void(Result &)> work)
{
    // Returns false without starting when shut down or busy; the callers here ignore the result.
    if (m_shutdown || isRunning())
        return false;
    // Makes sure jobFinished and Shutdown always find a flag.
    if (!m_cancel)
        m_cancel = std::make_shared<std::atomic_bool>(false);
    auto result = std::make_shared<Result>();
    m_result = result;
    m_job = job;
    m_thread = QThread::create([work = std::move(work), result] { work(*result); });
    m_thread->setObjectName(QStringLiteral("SyncWorker"));
    // Queued, so jobFinished runs on this object's thread once the worker has ended.
    connect(m_thread, &QThread::finished, this, &TSyncController::jobFinished, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void TSyncController::jobFinished()
{
    // Ignores a signal that comes while no thread exists or it still runs; the thread must have
    // stopped before it is deleted.
    if (!m_thread || m_thread->isRunning())
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const Job job = m_job;
    m_job = Job::None;
    // All job state is cleared before the result is handled, so the handlers and the replays below
    // can start a new job.
    const std::shared_ptr<Result> result = std::move(m_result);
    // Read before the reset: a cancelled probe's result is dropped below.
    const bool cancelled = m_cancel && *m_cancel;
    m_cancel.reset();
    // After Shutdown the result is discarded unseen.
    if (m_shutdown || !result)
        return;

    switch (job) {
    case Job::Probe:
        if (!cancelled)
            probeFinished(result->probe, result->layerNotes, result->layerTasks);
        break;
    case Job::Link:
        // A failed link shows a message box but still passes on its outcome, with no linked layer,
        // so whatever it wrote reaches the views.
        if (!result->result)
            m_env.prompt->ShowMessage(UserPrompt::Icon::Warning, UserPrompt::ApplicationTitle(),
                                      result->result.error());
        outcomeArrived(result->outcome, result->result ? result->linkedLayerId : 0);
        // Cleared before linkFinished, so LayerState no longer reports this layer as linking.
        m_linkLayerId = 0;
        emit linkFinished(result->result, result->linkedLayerId);
        break;
    case Job::Run:
        // A failed run shows only in the status line.
        if (!result->result)
            showStatus(QStringLiteral("Sync: ") + result->result.error());
        outcomeArrived(result->outcome, 0);
        break;
    case Job::None: break;
    }

    // What waited for the job.
    const QList<int> unlink = std::exchange(m_unlinkWaiting, {});
    for (int layerId : unlink)
        UnlinkLayer(layerId);
    // The waiting run starts last, after the unlinks, and its force flag is reset for the next
    // wait.
    if (m_runWaiting) {
        m_runWaiting = false;
        runRequested(std::exchange(m_runWaitingIgnoresBackOff, false));
    }
}

// What a run or a link wrote reaches the views; the dialog, when open,
// reloads its layers when it closes, as with the external layer's passes.
void TSyncController::outcomeArrived(const TSyncOutcome &outcome, int linkedLayerId)
{
    TLayersForm *form = m_env.layersForm;
    // Records a per-layer last-sync line for LayerState. Each line is built from a one-layer
    // outcome, so its text speaks only of that layer; skipped layers keep their old line.
    for (const TSyncOutcome::Layer &layer : outcome.layers) {
        if (layer.skipped)
            continue;
        TSyncOutcome one;
        one.layers.push_back(layer);
        // The status line without its "Sync: ".
        const QString line = StatusText(one, *m_env.formats).mid(6);
        m_lastResult.insert(layer.layerId, FormatDateTime(QStringLiteral("ddddd t"), m_env.clock->now(), *m_env.formats)
                                               + QStringLiteral(": ") + line);
    }
    if (m_env.calendar->IsOpen()) {
        // With the dialog open, its layer list is reloaded from the file and layers with downloads
        // are marked for reload, instead of the change being announced.
        if (form->isVisible()) {
            TLayerList &layers = *m_env.calendar->layers();
            layers.LoadLayerList();
            for (const TSyncOutcome::Layer &layer : outcome.layers)
                if (layer.downloaded > 0)
                    form->state().AddReloadTarget(layer.layerId);
            if (linkedLayerId != 0) {
                // A layer made by this opening and now linked stays, also on
                // Cancel; a downloaded one is new to the dialog.
                if (form->state().CreatedInThisOpening(linkedLayerId))
                    form->state().KeepLayer(linkedLayerId);
                else
                    form->state().AddReloadTarget(linkedLayerId);
            }
            // Selects the newly linked layer, otherwise keeps the dialog's current selection.
            form->ShowLayerList(linkedLayerId != 0 ? linkedLayerId : form->selectedLayerId());
        } else if (!outcome.change.isEmpty()) {
            // With the dialog closed, the outcome's change goes to the calendar's listeners.
            m_env.calendar->Announce(outcome.change);
        }
    }
    form->UpdateSyncStates();
    // An outcome with no layers leaves the previous status text in place.
    if (!outcome.layers.empty())
        showStatus(StatusText(outcome, *m_env.formats));
    // Runs after every outcome, so each run or link decides the next retry.
    scheduleRetry(outcome);
    emit runFinished(outcome);
}

// An unreachable server is tried again when its back-off has passed, also
// with the timer off: the changes queued meanwhile go up then.
void TSyncController::scheduleRetry(const TSyncOutcome &outcome)
{
    TDateTime next = 0;
    // Finds the earliest retryAt among unreachable layers; 0 means none.
    for (const TSyncOutcome::Layer &layer : outcome.layers)
        if (layer.unreachable && layer.retryAt > 0 && (next == 0 || layer.retryAt < next))
            next = layer.retryAt;
    if (next == 0 || m_shutdown)
        return;
    const TDateTime now = m_env.clock->now();
    // Converts days to milliseconds, with a floor of 10 s for a retry that is already due or near.
    // For example, next - now = 0.5 day gives 43200000 ms before the cap below.
    const double ms = std::max<double>(MinRetryMs, (next - now) * MsPerDay);
    // The cap at MaxSyncMinutes also keeps the value within int.
    m_retry.start(int(std::min(ms, double(ProgramSettings::MaxSyncMinutes) * 60 * 1000)));
}

QString TSyncController::StatusText(const TSyncOutcome &outcome, const TFormatSettings &formats)
{
    QString text = QStringLiteral("Sync: ") + outcome.Summary();
    const QStringList conflicts = outcome.conflicts();
    // With one conflict the text ends "as a conflict copy: "A"."; with two it ends "as conflict
    // copies: "A", "B".".
    if (!conflicts.isEmpty())
        text += QStringLiteral(" Kept beside the server's version as %1: %2.")
                    .arg(conflicts.size() == 1 ? QStringLiteral("a conflict copy") : QStringLiteral("conflict copies"),
                         quoted(conflicts));
    TDateTime retry = 0;
    int pending = 0;
    bool offline = false;
    // Pending changes are summed over unreachable layers only, and the earliest of their retry
    // times is shown.
    for (const TSyncOutcome::Layer &layer : outcome.layers) {
        if (!layer.unreachable)
            continue;
        offline = true;
        pending += layer.pending;
        if (layer.retryAt > 0 && (retry == 0 || layer.retryAt < retry))
            retry = layer.retryAt;
    }
    if (offline) {
        text += QStringLiteral(" Offline: ");
        // For example, 3 pending changes with a retry time give " Offline: 3 changes wait, next
        // try at <time>."
        text += pending == 1 ? QStringLiteral("1 change waits") : QStringLiteral("%1 changes wait").arg(pending);
        if (retry > 0)
            text += QStringLiteral(", next try at ") + FormatDateTime(QStringLiteral("t"), retry, formats);
        text += QLatin1Char('.');
    }
    return text;
}

void TSyncController::showStatus(const QString &text)
{
    if (!m_status)
        return;
    m_status->setText(text);
    m_status->setToolTip(text);
    // Empty text hides the label.
    m_status->setVisible(!text.isEmpty());
}

QLabel *TSyncController::statusLabel() const
{
    // Null when the controller was built without a status bar.
    return m_status.data();
}

QString TSyncController::statusText() const
{
    return m_status ? m_status->text() : QString();
}

TLayersForm::SyncState TSyncController::LayerState(int layerId) const
{
    TLayersForm::SyncState state;
    TLayerList *layers = m_env.calendar->layers();
    // A missing layer list or layer 0 gives the default state.
    if (!layers || layerId == 0)
        return state;
    const TLayerCapabilities caps = layers->Capabilities(layerId);
    // A layer fed by sources can never be linked, and its text says so.
    if (caps.fedBySources) {
        state.text = QStringLiteral("The Outlook layer shows its sources and cannot be linked to a server.");
        return state;
    }
    state.linked = caps.synced;
    // While a link job for this layer runs, the text shows progress; linked still comes from the
    // capabilities.
    if (m_job == Job::Link && layerId == m_linkLayerId) {
        state.text = QStringLiteral("Linking to the calendar server...");
        return state;
    }
    if (!state.linked)
        return state;
    const std::optional<SyncLinks::Link> link = SyncLinks::FindLink(m_env.calendar->database().connection(), layerId);
    state.text = link ? QStringLiteral("Linked to %1%2.")
                            .arg(link->url, link->user.isEmpty() ? QString() : QStringLiteral(" as ") + link->user)
                      : QStringLiteral("Linked to a calendar server.");
    // This session's last run says most; the file keeps the one before.
    QString last = m_lastResult.value(layerId);
    // Falls back to the link row's stored result only when this session has no line for the layer.
    if (last.isEmpty() && link && link->lastRun > 0 && !link->lastResult.isEmpty())
        last = FormatDateTime(QStringLiteral("ddddd t"), link->lastRun, *m_env.formats) + QStringLiteral(": ")
               + link->lastResult;
    if (!last.isEmpty())
        state.text += QStringLiteral("\nLast sync: ") + last;
    return state;
}

// ------------------------------------------------------------------ linking

void TSyncController::LinkLayer(int layerId)
{
    TLayerList *layers = m_env.calendar->layers();
    if (!layers || m_shutdown || layerId == 0)
        return;
    const TLayerCapabilities caps = layers->Capabilities(layerId);
    // Only user-editable, unsourced, unlinked layers can be linked; any other layer returns
    // silently.
    if (!caps.userEditable() || caps.fedBySources || caps.synced)
        return;
    m_linkLayerId = layerId;
    m_linkForm->Prepare(layers->LayerNameById(layerId));
    // exec() is modal: probes run through checkRequested while it is open, and on Accept the last
    // probed entry starts the link job.
    if (m_linkForm->exec() == QDialog::Accepted)
        linkAccepted();
    // The entry, with its password, is dropped however the dialog ends.
    m_linkEntry = {};
}

void TSyncController::probeRequested(const TSyncLinkForm::Entry &entry)
{
    if (isRunning()) {
        // A run of the timer is under way: the check waits for it.
        SyncService::TProbe busy;
        busy.error = QStringLiteral("A sync is running; please press Link again in a moment.");
        probeFinished(busy, 0, 0);
        return;
    }
    // Kept for linkAccepted; a later probe replaces it.
    m_linkEntry = entry;
    TSyncOptions options = m_env.options;
    options.clock = m_env.clock;
    // The check cannot be cancelled: a server that does not answer holds
    // the worker (and Exit) no longer than this.
    options.timeoutMs = std::min(options.timeoutMs, ProbeTimeoutMs);
    const QString dataFile = m_dataFile;
    const int layerId = m_linkLayerId;
    // A fresh flag lets the form's Cancel mark this check so that its result is dropped, though
    // the service never sees the flag.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    start(Job::Probe, [entry, options, dataFile, layerId](Result &r) {
        r.probe = SyncService::Probe(entry.url, entry.user, entry.password, options);
        // Layer counts are read only after the server has answered without error.
        if (r.probe.error.isEmpty())
            countLayer(dataFile, layerId, r.layerNotes, r.layerTasks);
    });
}

void TSyncController::probeFinished(const SyncService::TProbe &probe, int notes, int tasks)
{
    TSyncLinkForm::Probe view;
    view.ok = probe.error.isEmpty();
    // An authentication failure replaces the service's error text.
    view.error = probe.authFailed ? QStringLiteral("The server refused the user name or password.") : probe.error;
    view.layerNotes = notes;
    view.layerTasks = tasks;
    view.collectionItems = probe.items;
    const QString layerName = m_env.calendar->layers()->LayerNameById(m_linkLayerId);
    // The trimmed display name of the server's collection names a downloaded layer; a blank one
    // falls back to the layer's name. If the name is taken, " (server)" is appended once: "Home
    // (server)" taken gives "Home (server) (server)".
    view.newLayerName =
        probe.displayName.trimmed().isEmpty() ? layerName + QStringLiteral(" (server)") : probe.displayName.trimmed();
    if (m_env.calendar->layers()->indexOfName(view.newLayerName) >= 0)
        view.newLayerName += QStringLiteral(" (server)");
    m_linkForm->ShowProbe(view);
}

void TSyncController::linkAccepted()
{
    SyncService::TLinkRequest request;
    request.dataFile = m_dataFile;
    request.layerId = m_linkLayerId;
    request.url = m_linkEntry.url;
    request.user = m_linkEntry.user;
    request.password = m_linkEntry.password;
    // Only Download takes a new layer name from the form.
    switch (m_linkForm->choice()) {
    case TSyncLinkForm::Choice::Upload: request.mode = SyncService::LinkMode::UploadToEmpty; break;
    case TSyncLinkForm::Choice::Merge: request.mode = SyncService::LinkMode::Merge; break;
    case TSyncLinkForm::Choice::Download:
        request.mode = SyncService::LinkMode::DownloadIntoNewLayer;
        request.newLayerName = m_linkForm->newLayerName();
        break;
    }
    // The password travels on in the request and is cleared here.
    m_linkEntry = {};
    TSyncOptions options = m_env.options;
    options.clock = m_env.clock;
    // A link contacts the server at once, whatever the back-off.
    options.ignoreBackOff = true;
    const TSyncSecrets secrets = m_env.secrets;
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    showStatus(QStringLiteral("Sync: linking..."));
    start(Job::Link, [request, secrets, options, cancel](Result &r) {
        r.result = SyncService::Link(request, secrets, r.outcome, r.linkedLayerId, cancel.get(), options);
    });
    // Refreshes the dialog, so LayerState shows the linking text while the job runs.
    m_env.layersForm->UpdateSyncStates();
}

void TSyncController::UnlinkLayer(int layerId)
{
    TLayerList *layers = m_env.calendar->layers();
    if (!layers || m_shutdown || !layers->Capabilities(layerId).synced)
        return;
    // A job may be writing to this layer, so the unlink is queued once and the job is asked to
    // stop; jobFinished replays the unlink afterwards.
    if (isRunning()) {
        // Ended after the job that may be writing to it.
        if (!m_unlinkWaiting.contains(layerId))
            m_unlinkWaiting.append(layerId);
        if (m_cancel)
            *m_cancel = true;
        return;
    }
    // Runs synchronously on this thread, since no job is running.
    const TResult result = SyncService::Unlink(m_dataFile, layerId);
    if (!result)
        m_env.prompt->ShowMessage(UserPrompt::Icon::Warning, UserPrompt::ApplicationTitle(), result.error());
    // The session's last result goes with the link.
    m_lastResult.remove(layerId);
    m_env.layersForm->UpdateSyncStates();
}

// ------------------------------------------------------------------ ending

void TSyncController::Shutdown()
{
    // Set first, so start, runRequested and jobFinished refuse further work.
    m_shutdown = true;
    m_timer.stop();
    m_retry.stop();
    if (m_cancel)
        *m_cancel = true;
    // Blocks until the worker returns. The thread is deleted here, so a queued finished signal
    // finds no thread in jobFinished and does nothing.
    if (m_thread) {
        // The service stops at its next request or network wait; a check of a
        // collection without a cancel ends at its time-out.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_job = Job::None;
}
