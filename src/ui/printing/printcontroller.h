#pragma once

#include "ui/printing/printdlgform.h"

#include <QObject>
#include <functional>

class Clock;
class TOpenCalendar;
class TPrompt;
class QStatusBar;
class QWidget;
class SettingsStore;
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

    // Asks where a PDF goes, `suggested` first; "" when the user cancels.
    using SaveFileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
    // The settings value holding the folder of the last PDF.
    static constexpr char PdfFolderSetting[] = "PrintToPdfFolder";

    TPrintDlgForm *dialog() const { return m_dialog; }
    // Where a print to PDF says where it went.
    void setStatusBar(QStatusBar *statusBar) { m_statusBar = statusBar; }
    // Where the folder of the last PDF is remembered (none: not remembered).
    void setSettings(SettingsStore *settings) { m_settings = settings; }
    void setSaveFileChooser(SaveFileChooser chooser) { m_chooseFile = std::move(chooser); }

    void PrintNotesTasksExecute();
    // On "Print to PDF": asks for the file (the standard save dialog, which
    // asks before replacing a file) and sets the printer to it. False when
    // the user cancelled.
    bool ChoosePdfFile();
    // The steps after the dialog closed with "Print".
    void PrintChosen();

private:
    TOpenCalendar &m_calendar;
    TPrompt &m_prompt;
    const TFormatSettings &m_formats;
    TPrintDlgForm *m_dialog = nullptr;
    QStatusBar *m_statusBar = nullptr;
    SettingsStore *m_settings = nullptr;
    SaveFileChooser m_chooseFile;
};
