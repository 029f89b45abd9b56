#pragma once

#include "ui/printing/printdlgform.h"

#include <QObject>

class Clock;
class TOpenCalendar;
class TPrompt;
class QStatusBar;
class QWidget;
struct TFormatSettings;

// "Print Notes/Tasks": the print dialog, then the task list and the notes
// list of the chosen range on the chosen printer.
class TPrintController : public QObject
{
    Q_OBJECT
public:
    TPrintController(TOpenCalendar &calendar, TPrompt &prompt, const TFormatSettings &formats, QWidget *window,
                     TPrintDlgForm::PrinterSource printers = CupsPrinterEntries);
    ~TPrintController() override;

    TPrintDlgForm *dialog() const { return m_dialog; }
    // Where a print to PDF files says where they went.
    void setStatusBar(QStatusBar *statusBar) { m_statusBar = statusBar; }

    void PrintNotesTasksExecute();
    // The steps after the dialog closed with "Print".
    void PrintChosen();

private:
    TOpenCalendar &m_calendar;
    TPrompt &m_prompt;
    const TFormatSettings &m_formats;
    TPrintDlgForm *m_dialog = nullptr;
    QStatusBar *m_statusBar = nullptr;
};
