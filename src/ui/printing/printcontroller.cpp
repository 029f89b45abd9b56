#include "ui/printing/printcontroller.h"

#include "core/app/opencalendar.h"
#include "core/printing/listprinting.h"
#include "core/store/userprompt.h"
#include "ui/app/prompt.h"
#include "ui/printing/printdlgform.h"
#include "ui/printing/printerprinttarget.h"

#include <QDir>
#include <QPrinter>
#include <QStatusBar>

TPrintController::TPrintController(TOpenCalendar &calendar, TPrompt &prompt, const TFormatSettings &formats,
                                   QWidget *window, TPrintDlgForm::PrinterSource printers)
    : QObject(window), m_calendar(calendar), m_prompt(prompt), m_formats(formats),
      m_dialog(new TPrintDlgForm(calendar.clock(), window, std::move(printers)))
{
}

TPrintController::~TPrintController() = default;

void TPrintController::PrintNotesTasksExecute()
{
    if (m_dialog->Execute(m_calendar.definition().IsSignCalendar()) != QDialog::Accepted)
        return;
    PrintChosen();
}

void TPrintController::PrintChosen()
{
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
    if (outcome == TPrintOutcome::NothingToPrint) {
        m_prompt.Information(UserPrompt::ApplicationTitle(), QStringLiteral("Nothing to print."));
    } else if (outcome == TPrintOutcome::Failed) {
        QString text =
            target.IsPdf()
                ? QStringLiteral("The PDF file %1 could not be written.").arg(quoted(target.currentFile()))
                : QStringLiteral("The printer \"%1\" did not take the print job.").arg(printer.printerName());
        // A first job that went through is not lost from sight.
        if (!target.files().isEmpty())
            text += QStringLiteral("\nWritten before the failure: %1.").arg(quoted(target.files().first()));
        m_prompt.Warning(UserPrompt::ApplicationTitle(), text);
    } else if (target.IsPdf() && m_statusBar && !target.files().isEmpty()) {
        QStringList files;
        for (const QString &file : target.files())
            files << quoted(file);
        const QString last = files.takeLast();
        m_statusBar->showMessage(
            QStringLiteral("Printed to ")
            + (files.isEmpty() ? last : files.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last));
    }
}
