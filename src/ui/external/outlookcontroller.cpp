#include "ui/external/outlookcontroller.h"

#include "core/app/busystate.h"
#include "core/app/opencalendar.h"
#include "core/app/productinfo.h"
#include "core/external/outlookdata.h"
#include "core/store/layerlist.h"
#include "ui/app/prompt.h"
#include "ui/dialogs/layersform.h"
#include "ui/dialogs/settingsform.h"
#include "ui/exchange/progressform.h"
#include "ui/external/outlooksourcesedit.h"

#include <QLabel>
#include <QListWidget>
#include <QToolButton>

TOutlookController::TOutlookController(Environment env, QObject *parent)
    : QObject(parent), m_env(std::move(env)),
      m_progress(std::make_unique<TProgressForm>(m_env.statusBar, m_env.captionPanel))
{
    TOpenCalendar &calendar = *m_env.calendar;
    m_worker = std::make_unique<TOutlookImportThread>(calendar.database().path(),
                                                      TOutlookLibrary::Candidates(m_env.resourceFolder));
    connect(m_worker.get(), &TOutlookImportThread::progress, this, &TOutlookController::setProgress,
            Qt::QueuedConnection);
    connect(m_worker.get(), &TOutlookImportThread::passCompleted, this, &TOutlookController::passCompleted,
            Qt::QueuedConnection);

    TLayersForm *form = m_env.layersForm;
    connect(form, &TLayersForm::addOutlookLayerRequested, this, &TOutlookController::btnAddOutlookLayerClick);
    connect(&form->outlookRefreshTimer(), &QTimer::timeout, this, &TOutlookController::OutlookTimerTimer);
    // The Outlook layer cannot be marked for removal while a pass writes to
    // it: the removal waits for the pass's end.
    form->state().setOutlookRemovalCheck([this](int) {
        if (!isPassRunning())
            return true;
        m_env.calendar->busy().SetPendingAction(TBusyState::PendingRemoveLayer);
        return false;
    });
    TLayerList &layers = *calendar.layers();
    layers.setOutlookLayerHandler([this](int id) { outlookLayerChanged(id); });
    connect(&calendar.busy(), &TBusyState::activityChanged, this, [this](int activity) {
        if (activity == TBusyState::ActivityIdle && outlookLayerId() != 0 && !isPassRunning())
            m_env.layersForm->outlookRefreshTimer().start();
    });
    outlookLayerChanged(layers.outlookLayerId());
}

TOutlookController::~TOutlookController()
{
    if (TLayerList *layers = m_env.calendar->layers())
        layers->setOutlookLayerHandler({});
    // The worker ends (a running pass stops at its next day) before the
    // database it writes to goes.
    m_worker.reset();
}

void TOutlookController::setProviderFunctions(const TOutlookFunctions &functions)
{
    m_givenFunctions = functions;
    m_worker->setFunctions(functions);
}

int TOutlookController::outlookLayerId() const
{
    TLayerList *layers = m_env.calendar->layers();
    return layers ? layers->outlookLayerId() : 0;
}

bool TOutlookController::isPassRunning() const
{
    return m_worker->isPassRunning() || m_env.calendar->busy().Activity() == TBusyState::ActivityOutlookImport
        || m_env.calendar->busy().Activity() == TBusyState::ActivityOutlookRefresh;
}

// The timer runs while there is an Outlook layer.
void TOutlookController::outlookLayerChanged(int id)
{
    QTimer &timer = m_env.layersForm->outlookRefreshTimer();
    if (id != 0 && !isPassRunning())
        timer.start();
    else if (id == 0)
        timer.stop();
}

const TOutlookFunctions &TOutlookController::checkFunctions()
{
    if (m_givenFunctions)
        return *m_givenFunctions;
    if (!m_checkLibrary) {
        m_checkLibrary = std::make_unique<TOutlookLibrary>();
        m_checkLibrary->Load(TOutlookLibrary::Candidates(m_env.resourceFolder));
    }
    return m_checkLibrary->functions();
}

QString TOutlookController::NotRunningText(const QStringList &failedSources)
{
    QString text = QStringLiteral("Cannot enable Outlook support because no calendar source can be read.\n");
    if (failedSources.isEmpty())
        text += QStringLiteral("No calendar source is set up.\n");
    for (const QString &failure : failedSources)
        text += failure + QStringLiteral("\n");
    return text + QStringLiteral("Please check the sources in the settings and try again.");
}

void TOutlookController::btnAddOutlookLayerClick()
{
    TLayersForm *form = m_env.layersForm;
    TLayerList &layers = *m_env.calendar->layers();
    const int existing = layers.outlookLayerId();
    if (existing != 0) {
        // Pressed again after the layer was removed in this opening: it
        // comes back.
        form->state().RestoreRemovedLayer(existing);
        form->ShowLayerList(existing);
        form->UpdateOutlookButton();
        return;
    }
    if (!m_env.calendar->busy().IsFree() || m_worker->isPassRunning())
        return;
    // Reading the sources may wait on a server: the worker does it while
    // the window goes on.
    TOutlookPassRequest request;
    request.mode = TOutlookPassRequest::CheckSources;
    request.sources = OutlookData::ReadSources(*m_env.settings);
    m_mode = request.mode;
    m_cancelled = false;
    showProgress(1);
    m_env.calendar->busy().SetActivity(TBusyState::ActivityOutlookImport);
    if (!m_worker->Resume(request)) {
        closeProgress();
        emit jobEnded(TBusyState::ActivityOutlookImport);
    }
}

void TOutlookController::CancelPass()
{
    if (!m_worker->isPassRunning() || !m_showProgress)
        return;
    m_cancelled = true;
    m_worker->Cancel();
    if (m_mode == TOutlookPassRequest::CheckSources) {
        // The check may sit in a network wait: the window is given back now
        // and its answer is dropped when it comes.
        closeProgress();
        emit jobEnded(TBusyState::ActivityOutlookImport);
    }
}

void TOutlookController::showProgress(int maximum)
{
    m_showProgress = true;
    m_progress->SetCaption(ProgressCaption());
    m_progress->SetMinimum(0);
    m_progress->SetPosition(0);
    m_progress->SetMaximum(maximum);
    m_progress->Show();
    if (!m_cancelButton && m_env.statusBar) {
        m_cancelButton = new QToolButton(m_env.statusBar);
        m_cancelButton->setObjectName(QStringLiteral("btnCancelOutlookImport"));
        m_cancelButton->setText(QStringLiteral("Cancel"));
        m_cancelButton->setToolTip(QStringLiteral("Stop reading the Outlook layer's sources"));
        connect(m_cancelButton, &QToolButton::clicked, this, &TOutlookController::CancelPass);
        m_env.statusBar->addPermanentWidget(m_cancelButton);
    }
    if (m_cancelButton)
        m_cancelButton->show();
}

void TOutlookController::closeProgress()
{
    m_showProgress = false;
    m_progress->Close();
    if (m_cancelButton)
        m_cancelButton->hide();
}

void TOutlookController::checkCompleted(const TOutlookPassOutcome &outcome)
{
    if (m_cancelled) {
        m_cancelled = false;
        emit passFinished(outcome);
        return; // the window was given back when Cancel was pressed
    }
    closeProgress();
    TLayersForm *form = m_env.layersForm;
    TLayerList &layers = *m_env.calendar->layers();
    if (outcome.sourcesAvailable <= 0 || layers.outlookLayerId() != 0) {
        emit jobEnded(TBusyState::ActivityOutlookImport);
        if (layers.outlookLayerId() == 0) {
            // A provider that is missing or was refused says so first.
            QStringList failures = outcome.failedSources;
            if (!outcome.providerProblem.isEmpty())
                failures.prepend(outcome.providerProblem);
            m_env.prompt->Warning(ProductInfo::Name(), NotRunningText(failures));
            layers.LoadLayerList();
            form->ShowLayerList(0);
        }
        emit passFinished(outcome);
        return;
    }
    const int id = layers.AddLayer(TLayerList::OutlookName(), 1);
    layers.LoadLayerList();
    form->ShowLayerList(id);
    form->UpdateOutlookButton();
    if (id == 0 || !StartPass(TOutlookPassRequest::FirstImport))
        emit jobEnded(TBusyState::ActivityOutlookImport);
    emit passFinished(outcome);
}

// Refreshes wait for a better moment: without an Outlook layer, while it is
// hidden or while another job runs. Whether a source can be read is found
// out by the pass itself on the worker, not here: reading a network
// calendar must not hold up the window, and a pass whose sources all fail
// changes nothing.
bool TOutlookController::skipRefresh() const
{
    const int id = outlookLayerId();
    if (id == 0 || isPassRunning() || m_env.calendar->busy().Activity() != TBusyState::ActivityIdle)
        return true;
    TLayerList *layers = m_env.calendar->layers();
    return !layers || !layers->IsLayerVisible(id);
}

void TOutlookController::OutlookTimerTimer()
{
    if (m_env.layersForm->isVisible() || skipRefresh())
        return;
    StartPass(TOutlookPassRequest::TimerRefresh);
}

void TOutlookController::RefreshExecute()
{
    if (skipRefresh())
        return;
    StartPass(TOutlookPassRequest::RefreshCommand);
}

bool TOutlookController::StartPass(int mode)
{
    const int layerId = outlookLayerId();
    if (layerId == 0 || m_worker->isPassRunning())
        return false;
    m_env.layersForm->outlookRefreshTimer().stop();
    const ProgramSettings s = m_env.programSettings ? m_env.programSettings() : ProgramSettings();
    TOutlookPassRequest request;
    request.mode = mode;
    request.layerId = layerId;
    request.window = OutlookData::DateWindow(m_env.clock->now(), s.prevOTLNotes, s.nextOTLNotes);
    request.sources = OutlookData::ReadSources(*m_env.settings);
    m_mode = mode;
    m_cancelled = false;
    m_showProgress = false;
    if (mode != TOutlookPassRequest::TimerRefresh)
        showProgress(request.window.dayCount());
    m_env.calendar->busy().SetActivity(mode == TOutlookPassRequest::TimerRefresh
                                           ? TBusyState::ActivityOutlookRefresh
                                           : TBusyState::ActivityOutlookImport);
    if (!m_worker->Resume(request)) {
        closeProgress();
        emit jobEnded(m_env.calendar->busy().Activity());
        return false;
    }
    return true;
}

void TOutlookController::setProgress(int position, int maximum)
{
    if (!m_showProgress)
        return;
    if (maximum != m_progress->maximum())
        m_progress->SetMaximum(maximum);
    m_progress->SetPosition(position);
}

void TOutlookController::passCompleted(const TOutlookPassOutcome &outcome)
{
    if (m_mode == TOutlookPassRequest::CheckSources) {
        checkCompleted(outcome);
        return;
    }
    m_cancelled = false;
    const bool shown = m_showProgress;
    if (shown)
        m_progress->SetPosition(m_progress->maximum());
    TLayersForm *form = m_env.layersForm;
    form->UpdateOutlookButton();
    const int layerId = outlookLayerId();
    // A pass that wrote nothing leaves the window's copies as they are: an
    // unchanged refresh costs the window nothing.
    const bool wrote =
        outcome.notesAdded + outcome.notesUpdated + outcome.notesDeleted + outcome.tasksAdded + outcome.tasksDeleted
        > 0;
    if (!wrote && m_mode != TOutlookPassRequest::FirstImport) {
    } else if (form->isVisible()) {
        // The dialog reloads the layer when it closes.
        if (layerId != 0)
            form->state().AddReloadTarget(layerId);
    } else if (m_env.calendar->IsOpen()) {
        emit dataChanged();
    }
    closeProgress();

    if (layerId != 0)
        form->outlookRefreshTimer().start();
    // Every pass ends like the silent refresh: whatever waited for it (the
    // Outlook layer's removal, export, import, exit) is carried out, also
    // after a pass with the progress display.
    emit jobEnded(TBusyState::ActivityOutlookRefresh);

    // The status bar says which source failed (after the shell showed what
    // waited there); the next good pass clears it.
    QString failure;
    if (!outcome.failedSources.isEmpty())
        failure = QStringLiteral("Outlook layer: cannot read ") + outcome.failedSources.join(QStringLiteral("; "));
    else if (!outcome.result)
        failure = QStringLiteral("Outlook layer: ") + outcome.result.error();
    else if (!outcome.providerProblem.isEmpty())
        failure = QStringLiteral("Outlook layer: ") + outcome.providerProblem;
    if (m_env.captionPanel) {
        if (!failure.isEmpty()) {
            m_env.captionPanel->setText(failure);
            m_env.captionPanel->setToolTip(failure);
        } else if (!m_failureText.isEmpty() && m_env.captionPanel->text() == m_failureText) {
            m_env.captionPanel->clear();
            m_env.captionPanel->setToolTip(QString());
        }
    }
    m_failureText = failure;
    if (!outcome.result && shown)
        m_env.prompt->Warning(ProductInfo::Name(), outcome.result.error());

    emit passFinished(outcome);
}

namespace {

void storeDone(void *context, const char16_t *error)
{
    auto *done = static_cast<TOutlookSourcesEdit::StoreDone *>(context);
    (*done)(error ? QString::fromUtf16(error) : QString());
    delete done;
}

} // namespace

void TOutlookController::AttachSourcesEdit(TSettingsForm *settingsForm)
{
    m_sourcesEdit = new TOutlookSourcesEdit(settingsForm);
    // Passwords are kept by the provider, on the one thread that talks to
    // the secret store.
    m_sourcesEdit->storePassword = [this](const QString &key, const QString &password,
                                          TOutlookSourcesEdit::StoreDone done) {
        const TOutlookFunctions &fn = checkFunctions();
        if (!fn.StorePassword) {
            // Why there is none: not found, or refused.
            done(fn.problem.isEmpty() ? QStringLiteral("the calendar provider is not installed") : fn.problem);
            return;
        }
        auto *context = new TOutlookSourcesEdit::StoreDone(std::move(done));
        if (!fn.StorePassword(reinterpret_cast<const char16_t *>(key.utf16()),
                              reinterpret_cast<const char16_t *>(password.utf16()), &storeDone, context)) {
            (*context)(QStringLiteral("the calendar provider refused it"));
            delete context;
        }
    };
    settingsForm->addOutlookWidget(m_sourcesEdit);
    connect(m_sourcesEdit, &TOutlookSourcesEdit::aboutToShow, this,
            [this] { m_sourcesEdit->setSources(OutlookData::ReadSources(*m_env.settings)); });
    connect(settingsForm, &QDialog::accepted, this,
            [this] { OutlookData::WriteSources(*m_env.settings, m_sourcesEdit->sources()); });
}

void TOutlookController::RemoveOutlookLayer()
{
    TLayersForm *form = m_env.layersForm;
    const int id = outlookLayerId();
    if (id == 0 || !form->isVisible())
        return;
    const int index = form->state().layers().indexOfId(id);
    if (index < 0)
        return;
    form->list()->setCurrentRow(index);
    form->btnRemoveLayerClick();
}
