/*
 * Fills the exchange dialogs for the screenshot run and hands each one to the caller's callbacks.
 * The export dialog is shown twice, the second time with the format combo at index 1. Then the
 * open calendar is exported into a temporary folder as an exchange file and as CSV, and each file
 * is read back and previewed in the import dialog. Finally the status-bar progress is set to 45 of
 * 120 and the whole main window is saved. The function returns early when there is no exchange
 * controller or layer list, or when the temporary folder cannot be made.
 */
#include "exchangescreenshots.h"

#include "core/app/opencalendar.h"
#include "core/datetime/formatsettings.h"
#include "core/exchange/exportjob.h"
#include "core/exchange/importjob.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"
#include "ui/app/mainform.h"
#include "ui/exchange/exchangecontroller.h"
#include "ui/exchange/exportform.h"
#include "ui/exchange/importform.h"
#include "ui/exchange/progressform.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {
// Writes every layer's notes and tasks of the coming years in `format` and
// reads the file back as the Import command does; false when either fails.
bool exportAndLoad(TOpenCalendar &calendar, const TFormatSettings &formats, TExportOptions::Format format,
                   const QString &fileName, TImportContent &content)
{
    const TDateTime today = calendar.clock().today();
    TExportOptions options;
    options.format = format;
    options.fileName = fileName;
    // The export covers from 366 days back to 3 × 366 days ahead.
    options.startDate = today - 366;
    options.endDate = today + 3 * 366;
    for (const TLayerItem &layer : calendar.layers()->items())
        options.layerIds.append(layer.id);
    TExportJob job(calendar.database().connection(), formats, today);
    // Repeat dates are passed only when calendar data is loaded; otherwise the job gets a null
    // pointer.
    const TRepeatDatesTableList *ruleDates =
        calendar.calendarData() ? &calendar.calendarData()->repeatDates() : nullptr;
    if (!job.Run(options, ruleDates))
        return false;
    return bool(ImportJob::Load(fileName, formats, content));
}
} // namespace

void SaveExchangeScreenshots(TMainForm &form, const std::function<void(QWidget *, const QString &)> &save,
                             const std::function<void(QWidget *, const QString &)> &showAndSave)
{
    TExchangeController *exchange = form.exchange();
    TOpenCalendar &calendar = form.calendar();
    TLayerList *layers = calendar.layers();
    if (!exchange || !layers)
        return;
    const TFormatSettings formats = TFormatSettings::system();

    TExportForm *exportForm = exchange->exportForm();
    exportForm->Prepare(layers->items());
    showAndSave(exportForm, QStringLiteral("dialog_export"));
    exportForm->comboFormat->setCurrentIndex(1);
    showAndSave(exportForm, QStringLiteral("dialog_export_csv"));

    // QTemporaryDir removes the folder and the exported files when it goes out of scope at the end
    // of this function.
    QTemporaryDir folder;
    if (!folder.isValid())
        return;
    TImportForm *importForm = exchange->importForm();
    // Shared by both previews: it fills the note and task previews, the recurrence expansion and
    // the layer choices from one loaded file.
    auto preview = [&](const TImportContent &content) {
        importForm->SetPreview(content.NotePreview(formats), content.TaskPreview());
        importForm->SetExpansion(content.ical.series, 0, 0, content.ical.subDaily);
        importForm->SetLayers(layers->LayerComboItems());
    };
    TImportContent exchangeFile;
    if (exportAndLoad(calendar, formats, TExportOptions::Exchange, folder.filePath(QStringLiteral("Sample.slv")),
                      exchangeFile)) {
        preview(exchangeFile);
        showAndSave(importForm, QStringLiteral("dialog_import"));
    }
    // A CSV file carries no tasks; into an existing layer, replacing duplicates.
    TImportContent csvFile;
    if (exportAndLoad(calendar, formats, TExportOptions::Csv, folder.filePath(QStringLiteral("Sample.csv")),
                      csvFile)) {
        preview(csvFile);
        importForm->rbOldLayer->click();
        // Picks the second layer in the combo when there is more than one, otherwise the only one.
        importForm->cmbLayer->setCurrentIndex(importForm->cmbLayer->count() > 1 ? 1 : 0);
        importForm->rbDupReplace->click();
        showAndSave(importForm, QStringLiteral("dialog_import_csv"));
    }

    TProgressForm &progress = exchange->progress();
    progress.SetCaption(QStringLiteral("Import SLV"));
    progress.SetMinimum(0);
    progress.SetMaximum(120);
    progress.SetPosition(45);
    progress.Show();
    // The progress shows in the status bar, so the main window itself is saved with save() rather
    // than showAndSave().
    save(&form, QStringLiteral("main_import_progress"));
    // Closed right after its picture, so it does not stay on the main window.
    progress.Close();
}
