/*
 * Drives export and import between the open calendar and exchange files. Export runs on the GUI
 * thread: btnExportClick counts what the export form selects, asks for a file name, then runs
 * TExportService while letting the shared progress form repaint. Import runs in two worker
 * threads, one after the other. ImportExecute loads the file into a TImportContent, previewLoaded
 * shows it in the import form, and startImport runs ImportService, with progress posted back
 * through queued calls. The busy state marks the running job and jobEnded reports each job's end;
 * m_worker holds the latest thread so the destructor can wait for it.
 */
#include "ui/exchange/exchangecontroller.h"

#include "core/app/busystate.h"
#include "core/app/opencalendar.h"
#include "core/app/productinfo.h"
#include "core/exchange/exportservice.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"
#include "ui/app/prompt.h"
#include "ui/exchange/exportform.h"
#include "ui/exchange/importform.h"
#include "ui/exchange/progressform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QThread>

namespace {
// The first entry lists all three extensions, so the open dialog shows every supported file by
// default.
const QString ImportFilter = QStringLiteral("All Supported Files (*.slv *.csv *.ics);;SLV Export File (*.slv);;"
                                           "Comma Separated Values (*.csv);;iCalendar File (*.ics)");

// Exchange, like any value not matched above, falls through to the SLV filter.
QString exportFilter(TExportOptions::Format format)
{
    switch (format) {
    case TExportOptions::Csv: return QStringLiteral("Comma Separated Values (*.csv)");
    case TExportOptions::Ical: return QStringLiteral("iCalendar File (*.ics)");
    case TExportOptions::Exchange: break;
    }
    return QStringLiteral("SLV Export File (*.slv)");
}
}

TExchangeController::TExchangeController(Environment env, QObject *parent)
    : QObject(parent), m_env(std::move(env)),
      m_progress(std::make_unique<TProgressForm>(m_env.statusBar, m_env.captionPanel))
{
    // File-name prompts can be supplied through Environment, and a file dialog is used only when
    // none is given. Overwrite confirmation is off here because btnExportClick asks itself, after
    // the name gets its extension.
    if (!m_env.saveFileName) {
        m_env.saveFileName = [this](const QString &proposed, const QString &filter) {
            return QFileDialog::getSaveFileName(m_exportForm, QStringLiteral("Export"), proposed, filter, nullptr,
                                                QFileDialog::DontConfirmOverwrite);
        };
    }
    if (!m_env.openFileName) {
        m_env.openFileName = [this](const QString &filter) {
            return QFileDialog::getOpenFileName(m_env.window, QStringLiteral("Import"), QString(), filter);
        };
    }
    m_exportForm = new TExportForm(m_env.window);
    m_importForm = new TImportForm(m_env.window);
    // The export form starts with the default interval computed from today.
    TDateTime start = 0, end = 0;
    TExportJob::DefaultInterval(m_env.calendar->clock().today(), start, end);
    m_exportForm->SetDates(start, end);
    connect(m_exportForm, &TExportForm::exportRequested, this, &TExchangeController::btnExportClick);
}

TExchangeController::~TExchangeController()
{
    // Blocks until the most recently started worker has finished.
    if (m_worker)
        m_worker->wait();
}

void TExchangeController::setProgress(int position, int maximum)
{
    // SetMaximum is called only when the maximum actually changes.
    if (maximum != m_progress->maximum())
        m_progress->SetMaximum(maximum);
    m_progress->SetPosition(position);
}

// ------------------------------------------------------------------ export

void TExchangeController::ExportExecute()
{
    TLayerList *layers = m_env.calendar->layers();
    if (!layers)
        return;
    m_exportForm->Prepare(layers->items());
    m_exportForm->exec();
}

void TExchangeController::btnExportClick()
{
    TBusyState &busy = m_env.calendar->busy();
    // A request is ignored while an export is already marked as the busy activity.
    if (busy.Activity() == TBusyState::ActivityExport)
        return;
    TExportOptions o = m_exportForm->Options();
    TExportService exporter(*m_env.formats, m_env.calendar->clock().today());
    TExportJob::Counts counts;
    TResult result = exporter.Open(m_env.calendar->database().path(), false);
    // Counting runs only if the data file opened. Either failure shows its error and stops before
    // any file prompt.
    if (result)
        result = exporter.Count(o, counts);
    if (!result) {
        m_env.prompt->Warning(ProductInfo::Name(), result.error());
        return;
    }
    // When nothing is selected in either notes or tasks, no file name is asked for.
    if (counts.notes == 0 && counts.tasks == 0) {
        m_env.prompt->Warning(ProductInfo::Name(), QStringLiteral("Nothing to Export"));
        return;
    }
    const QString chosen = m_env.saveFileName(TExportJob::ProposedFileName(m_exportForm->OnlyLayerName(), o.format),
                                              exportFilter(o.format));
    if (chosen.isEmpty())
        return;
    // The overwrite question uses the name returned by WithFormatExtension, which is the name the
    // export writes to.
    o.fileName = TExportJob::WithFormatExtension(chosen, o.format);
    if (QFileInfo::exists(o.fileName) &&
        !m_env.prompt->Question(ProductInfo::Name(), QStringLiteral("File already exists. Do You want to replace it?")))
        return;

    m_progress->SetCaption(o.format == TExportOptions::Csv    ? QStringLiteral("Export CSV")
                           : o.format == TExportOptions::Ical ? QStringLiteral("Export iCalendar")
                                                              : QStringLiteral("Export SLV"));
    m_progress->SetMinimum(0);
    m_progress->SetPosition(0);
    m_progress->SetMaximum(TExportJob::ProgressMaximum(o, counts));
    m_progress->Show();
    busy.SetActivity(TBusyState::ActivityExport);
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    // The window's rule days are worked out already.
    const TRepeatDatesTableList *ruleDates =
        m_env.calendar->calendarData() ? &m_env.calendar->calendarData()->repeatDates() : nullptr;
    // The callback runs on this thread inside Run. processEvents runs at most about every 100 ms,
    // so the bar repaints while user input stays queued.
    result = exporter.Run(o, ruleDates, [&](int position) {
        m_progress->SetPosition(position);
        // The export runs on this thread: let the bar repaint now and then.
        if (sinceRepaint.elapsed() > 100) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceRepaint.restart();
        }
    });
    // The bar is filled whether or not the export succeeded, before the result message.
    m_progress->SetPosition(m_progress->maximum());
    if (result)
        m_env.prompt->Information(ProductInfo::Name(), QStringLiteral("SLV Data exported successfully."));
    else
        m_env.prompt->Warning(ProductInfo::Name(), result.error());
    m_progress->Close();
    emit jobEnded(TBusyState::ActivityExport);
}

// ------------------------------------------------------------------ import

void TExchangeController::ImportExecute()
{
    const QString fileName = m_env.openFileName(ImportFilter);
    // An empty name (the prompt cancelled) or a file that no longer exists ends the import with no
    // message.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    // Clears the previous preview before loading.
    m_importForm->SetPreview({}, {});
    TBusyState &busy = m_env.calendar->busy();
    busy.SetActivity(TBusyState::ActivityImport);
    auto content = std::make_shared<TImportContent>();
    auto result = std::make_shared<TResult>();
    // The formats are copied by value for the worker. content and result are shared pointers held
    // by both the worker and the finished handler.
    const TFormatSettings formats = *m_env.formats;
    QThread *worker = QThread::create([fileName, formats, content, result] {
        *result = ImportJob::Load(fileName, formats, *content);
    });
    m_worker = worker;
    // finished is delivered on this object's thread, so previewLoaded runs on the GUI thread after
    // the load, and deleteLater disposes of the thread object.
    connect(worker, &QThread::finished, this, [this, worker, fileName, content, result] {
        worker->deleteLater();
        previewLoaded(fileName, *result, content);
    });
    worker->start();
}

void TExchangeController::previewLoaded(const QString &fileName, TResult result,
                                        std::shared_ptr<TImportContent> content)
{
    // jobEnded for the load is emitted before the result is checked, so it is reported even when
    // loading failed.
    emit jobEnded(TBusyState::ActivityImport);
    if (!result) {
        m_env.prompt->Warning(ProductInfo::Name(), result.error());
        return;
    }
    // When an exit is pending, the preview is dropped and nothing is shown.
    if (m_env.calendar->busy().PendingAction() == TBusyState::PendingExit)
        return;
    m_importForm->SetPreview(content->NotePreview(*m_env.formats), content->TaskPreview());
    // Today's year sets the default expansion range for recurring series in the import form.
    int year = 0, month = 0, day = 0, firstYear = 0, lastYear = 0;
    DecodeDate(m_env.calendar->clock().today(), year, month, day);
    ImportJob::DefaultExpansionYears(year, firstYear, lastYear);
    m_importForm->SetExpansion(content->ical.series, firstYear, lastYear, content->ical.subDaily);
    TLayerList *layers = m_env.calendar->layers();
    if (!layers)
        return;
    m_importForm->SetLayers(layers->LayerComboItems());
    // Cancelling the import form ends here with nothing written.
    if (m_importForm->exec() != QDialog::Accepted)
        return;
    TImportRequest request;
    request.dataFile = m_env.calendar->database().path();
    request.fileName = fileName;
    request.newLayer = m_importForm->ImportAsNewLayer();
    request.options = m_importForm->Options();
    startImport(std::move(content), std::move(request));
}

void TExchangeController::startImport(std::shared_ptr<TImportContent> content, TImportRequest request)
{
    TBusyState &busy = m_env.calendar->busy();
    // The import starts only when the busy state is free.
    if (!busy.IsFree())
        return;
    m_progress->SetCaption(content->kind == TImportContent::Csv    ? QStringLiteral("Import CSV")
                           : content->kind == TImportContent::Ical ? QStringLiteral("Import iCalendar")
                                                                   : QStringLiteral("Import SLV"));
    m_progress->SetMinimum(0);
    m_progress->SetPosition(0);
    // The maximum stays 0 until the worker's first progress call sets the real one through
    // setProgress.
    m_progress->SetMaximum(0);
    m_progress->Show();
    busy.SetActivity(TBusyState::ActivityImport);

    auto done = std::make_shared<TImportServiceResult>();
    QThread *worker = QThread::create([this, content, request, done] {
        int shown = -1;
        // shown is the last posted position; it lives on the worker's stack and is touched only
        // there.
        auto progress = [this, &shown](int position, int maximum) {
            // About two hundred steps are enough for the bar.
            const int step = std::max(1, maximum / 200);
            if (position != maximum && shown >= 0 && position - shown < step)
                return;
            shown = position;
            // Queued, so setProgress runs on the GUI thread.
            QMetaObject::invokeMethod(this, [this, position, maximum] { setProgress(position, maximum); },
                                      Qt::QueuedConnection);
        };
        *done = ImportService::Run(request, *content, progress);
    });
    m_worker = worker;
    // As with the load, finished arrives on the GUI thread, so importFinished runs there.
    connect(worker, &QThread::finished, this, [this, worker, done] {
        worker->deleteLater();
        importFinished(*done);
    });
    worker->start();
}

void TExchangeController::importFinished(const TImportServiceResult &done)
{
    m_progress->SetPosition(m_progress->maximum());
    // Written on the worker's connection: the open calendar follows what
    // the import wrote, or lets go of a new layer that went with a failure.
    m_env.calendar->Announce(done.change);
    if (done.result) {
        emit imported(done.change);
        // Any remarks follow the success line after a blank line.
        const QString remarks = ImportJob::Remarks(done.outcome);
        m_env.prompt->Information(ProductInfo::Name(), remarks.isEmpty()
                                                           ? QStringLiteral("SLV data imported successfully.")
                                                           : QStringLiteral("SLV data imported successfully.\n\n") + remarks);
    } else {
        m_env.prompt->Warning(ProductInfo::Name(), done.result.error());
    }
    m_progress->Close();
    emit jobEnded(TBusyState::ActivityImport);
}
