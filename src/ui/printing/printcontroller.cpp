/*
 * Runs the Print Notes/Tasks command. After the print dialog is accepted, a PDF destination first
 * asks for a file, and the chosen notes and tasks are then printed through a QPrinter target. When
 * a settings store is set, the PDF folder is remembered there and suggested next time. The user
 * then sees an information message when there was nothing to print, a warning when the printer or
 * the PDF file failed, or a status bar message for a written PDF.
 */
#include "ui/printing/printcontroller.h"

#include "core/app/opencalendar.h"
#include "core/printing/listprinting.h"
#include "core/store/userprompt.h"
#include "ui/app/prompt.h"
#include "ui/printing/printdlgform.h"
#include "ui/printing/printerprinttarget.h"

#include "core/settings/settingsstore.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QStatusBar>

namespace {

// The standard save dialog; it asks itself before a file is replaced.
QString askForPdfFile(QWidget *parent, const QString &suggested)
{
    QFileDialog dialog(parent, QStringLiteral("Print to PDF"));
    dialog.setObjectName(QStringLiteral("dlgPrintToPdf"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // The folder of the suggestion opens the dialog, and its file name is preselected.
    dialog.setDirectory(QFileInfo(suggested).absolutePath());
    dialog.selectFile(QFileInfo(suggested).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

TPrintController::TPrintController(TOpenCalendar &calendar, TPrompt &prompt, const TFormatSettings &formats,
                                   QWidget *window, TPrintDlgForm::PrinterSource printers)
    : QObject(window), m_calendar(calendar), m_prompt(prompt), m_formats(formats),
      m_dialog(new TPrintDlgForm(calendar.clock(), window, std::move(printers))), m_chooseFile(askForPdfFile)
{
}

TPrintController::~TPrintController() = default;

void TPrintController::PrintNotesTasksExecute()
{
    if (m_dialog->Execute(m_calendar.definition().IsSignCalendar()) != QDialog::Accepted)
        return;
    const TPrinterEntry *chosen = m_dialog->ChosenPrinter();
    // A PDF destination needs a file, and cancelling that choice cancels the print. With no chosen
    // entry, the printer is used as the dialog left it.
    if (chosen && chosen->isPdf && !ChoosePdfFile())
        return;
    PrintChosen();
}

bool TPrintController::ChoosePdfFile()
{
    QPrinter &printer = m_dialog->printer();
    const QFileInfo entry(printer.outputFileName());
    // The printer's current output folder is used unless a remembered folder still exists. For
    // example, output "/tmp/x.pdf" with an existing remembered "/home/u/pdf" suggests
    // "/home/u/pdf/x.pdf".
    QString folder = entry.absolutePath();
    if (m_settings) {
        const QString remembered = m_settings->ReadText(QString::fromLatin1(PdfFolderSetting), QString());
        if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
            folder = remembered;
    }
    const QString suggested = QDir(folder).filePath(entry.fileName());
    // Without a chooser the file stays empty and the print is cancelled.
    const QString file = m_chooseFile ? m_chooseFile(m_dialog->parentWidget(), suggested) : QString();
    if (file.isEmpty())
        return false;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // The folder is remembered before printing, whether or not the file is later written.
    if (m_settings)
        m_settings->WriteText(QString::fromLatin1(PdfFolderSetting), QFileInfo(absolute).absolutePath());
    printer.setOutputFileName(absolute);
    return true;
}

void TPrintController::PrintChosen()
{
    // With no open calendar, nothing is printed and no message is shown.
    if (!m_calendar.IsOpen())
        return;
    const TPrintChoices choices =
        m_dialog->Choices(m_calendar.days().WeekStartsOnMonday(), m_calendar.definition());
    QPrinter &printer = m_dialog->printer();
    printer.setCopyCount(m_dialog->Copies());
    TPrinterPrintTarget target(printer);
    const TPrintOutcome outcome =
        PrintNotesTasks(target, choices, m_calendar.database().connection(), *m_calendar.layers(),
                        *m_calendar.calendarData(), m_calendar.clock().now(), m_formats);
    auto quoted = [](const QString &file) {
        return QLatin1Char('"') + QDir::toNativeSeparators(file) + QLatin1Char('"');
    };
    // For a PDF, Commit must also succeed for the file to count as written, and it is tried only
    // after a successful print. For a printer, Printed alone counts.
    const bool written =
        outcome == TPrintOutcome::Printed && (!target.IsPdf() || target.Commit());
    // NothingToPrint is checked first, so it never produces the failure warning.
    if (outcome == TPrintOutcome::NothingToPrint) {
        m_prompt.Information(UserPrompt::ApplicationTitle(), QStringLiteral("Nothing to print."));
    } else if (!written) {
        const QString text =
            target.IsPdf()
                ? QStringLiteral("The PDF file %1 could not be written.").arg(quoted(target.file()))
                : QStringLiteral("The printer \"%1\" did not take the print job.").arg(printer.printerName());
        m_prompt.Warning(UserPrompt::ApplicationTitle(), text);
    } else if (target.IsPdf() && m_statusBar) {
        m_statusBar->showMessage(QStringLiteral("Printed to ") + quoted(target.file()));
    }
}
