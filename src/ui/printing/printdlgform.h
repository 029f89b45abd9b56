#pragma once

#include "core/calendar/signperiods.h"
#include "core/printing/listprinting.h"
#include "core/printing/printrange.h"
#include "ui/printing/printerentry.h"

#include <QDialog>
#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TZodiacDefinition;
class Clock;

// The program's print dialog for "Print Notes/Tasks": the printer with its
// state, what is printed and the range of days of the notes list. Created
// once; its choices stay from one printing to the next.
class TPrintDlgForm : public QDialog
{
    Q_OBJECT
public:
    using PrinterSource = std::function<std::vector<TPrinterEntry>()>;

    TPrintDlgForm(const Clock &clock, QWidget *parent = nullptr, PrinterSource printers = CupsPrinterEntries);
    ~TPrintDlgForm() override;

    // Fills the printer list and the range mode, then shows the dialog
    // modally. The showing steps alone (FormShow) are there for tests.
    int Execute(bool signCalendar);
    void FormShow(bool signCalendar);

    // The days of the notes list for the chosen button.
    TPeriod GetPrintRange(bool weekStartsOnMonday, const TZodiacDefinition &definition) const;
    TPrintChoices Choices(bool weekStartsOnMonday, const TZodiacDefinition &definition) const;
    TPrintRangeMode RangeMode() const { return m_mode; }

    // The chosen printer; nullptr when there is none.
    const TPrinterEntry *ChosenPrinter() const;
    // The application's printer, set up for the chosen entry and copies.
    QPrinter &printer() const { return *m_printer; }
    int Copies() const;

    // The controls, for tests.
    QComboBox *printersCombo() const { return cmbPrinters; }
    QLabel *valueLabel(int index) const; // 0 status, 1 type, 2 where, 3 comment
    QCheckBox *tasksBox() const { return ckboxTasks; }
    QCheckBox *doneTasksBox() const { return ckboxDoneTasks; }
    QCheckBox *notesBox() const { return ckboxNotes; }
    QCheckBox *bodyBox() const { return ckboxBody; }
    QCheckBox *restOfWeekBox() const { return ckboxRestOfWeek; }
    QCheckBox *restOfMonthBox() const { return ckboxRestOfMonth; }
    QRadioButton *rangeButton(TPrintRangeChoice choice) const { return m_range[size_t(choice)]; }
    QToolButton *toggleButton() const { return btnToggleMonthSign; }
    QDateEdit *startPicker() const { return pickStartDate; }
    QDateEdit *endPicker() const { return pickEndDate; }
    QStackedWidget *collatePages() const { return ntCopies; }

    void cmbPrintersChange();
    void btnPropertiesClick();
    void btnToggleMonthSignClick();
    void EnableControls();

private:
    void build();
    void applyMode();

    const Clock &m_clock;
    PrinterSource m_source;
    std::vector<TPrinterEntry> m_printers;
    std::unique_ptr<QPrinter> m_printer;
    TPrintRangeMode m_mode = TPrintRangeMode::MonthOnly;

    QComboBox *cmbPrinters = nullptr;
    QPushButton *btnProperties = nullptr;
    QLabel *labStatus = nullptr;
    QLabel *labType = nullptr;
    QLabel *labWhere = nullptr;
    QLabel *labComment = nullptr;
    QCheckBox *ckboxTasks = nullptr;
    QCheckBox *ckboxDoneTasks = nullptr;
    QCheckBox *ckboxNotes = nullptr;
    std::array<QRadioButton *, 6> m_range{};
    QCheckBox *ckboxRestOfWeek = nullptr;
    QCheckBox *ckboxRestOfMonth = nullptr;
    QToolButton *btnToggleMonthSign = nullptr;
    QLabel *labFrom = nullptr;
    QDateEdit *pickStartDate = nullptr;
    QLabel *labTo = nullptr;
    QDateEdit *pickEndDate = nullptr;
    QCheckBox *ckboxBody = nullptr;
    QLabel *labCopies = nullptr;
    QSpinBox *spinCopies = nullptr;
    QStackedWidget *ntCopies = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnCancel = nullptr;
};
