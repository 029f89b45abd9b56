/*
 * Checks the print dialog form on its own, built with a fixed clock and a printer source that
 * returns either two made-up printers or none. Each test first calls FormShow, with true for a
 * calendar of signs and false for one of months. It then reads or drives the widgets through the
 * form's accessors and checks the printer details, the PDF fallback, which controls are enabled,
 * the sign/month toggle, and the choices and period the form returns.
 */
#include "core/calendar/zodiacdefinition.h"
#include "support/dates.h"
#include "ui/controls/mnemonics.h"
#include "ui/printing/printdlgform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPrinter>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using C = TPrintRangeChoice;

// The two entries differ in their first bool, and the test below expects the "Collate" page for
// Laser and "NoCollate" for Inkjet.
std::vector<TPrinterEntry> twoPrinters()
{
    TPrinterEntry laser{"Laser", "Out of paper", "Acme LaserJet 5", "Room 101", "upstairs", true, false};
    TPrinterEntry inkjet{"Inkjet", "Ready", "Acme Inkjet", "usb://acme/inkjet", "", false, false};
    return {laser, inkjet};
}

class PrintDlgTest : public ::testing::Test
{
protected:
    // Sunday 28 December 2025.
    FixedClock clock{D(2025, 12, 28, 15)};
};

} // namespace

TEST_F(PrintDlgTest, PrinterChoiceShowsItsState)
{
    TPrintDlgForm form(clock, nullptr, twoPrinters);
    form.FormShow(false);
    QComboBox *printers = form.printersCombo();
    // The system's printers, then a PDF file.
    ASSERT_EQ(printers->count(), 3);
    EXPECT_EQ(printers->itemText(2), "Print to PDF");
    // Value labels 0 to 3 show an entry's second to fifth strings, and an empty fifth string
    // leaves label 3 empty.
    printers->setCurrentIndex(printers->findText("Laser"));
    EXPECT_EQ(form.valueLabel(0)->text(), "Out of paper");
    EXPECT_EQ(form.valueLabel(1)->text(), "Acme LaserJet 5");
    EXPECT_EQ(form.valueLabel(2)->text(), "Room 101");
    EXPECT_EQ(form.valueLabel(3)->text(), "upstairs");
    EXPECT_EQ(form.collatePages()->currentWidget()->objectName(), "Collate");

    printers->setCurrentIndex(printers->findText("Inkjet"));
    EXPECT_EQ(form.valueLabel(0)->text(), "Ready");
    EXPECT_EQ(form.valueLabel(2)->text(), "usb://acme/inkjet");
    EXPECT_TRUE(form.valueLabel(3)->text().isEmpty());
    EXPECT_EQ(form.collatePages()->currentWidget()->objectName(), "NoCollate");
}

TEST_F(PrintDlgTest, WithoutPrintersAPdfFileIsOffered)
{
    TPrintDlgForm form(clock, nullptr, [] { return std::vector<TPrinterEntry>{}; });
    form.FormShow(false);
    ASSERT_EQ(form.printersCombo()->count(), 1);
    EXPECT_EQ(form.printersCombo()->currentText(), "Print to PDF");
    ASSERT_NE(form.ChosenPrinter(), nullptr);
    EXPECT_TRUE(form.ChosenPrinter()->isPdf);
    // The PDF entry's third label holds a file name, and the form's QPrinter is set to PDF output
    // with that same name.
    EXPECT_TRUE(form.valueLabel(2)->text().endsWith(".pdf"));
    EXPECT_EQ(form.printer().outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(form.printer().outputFileName(), form.valueLabel(2)->text());
}

TEST_F(PrintDlgTest, EnablingFollowsTheChecksAndTheRangeButton)
{
    TPrintDlgForm form(clock, nullptr, twoPrinters);
    form.FormShow(false);
    // This Week is the default range and uses neither the rest-of-week box nor the pickers.
    EXPECT_TRUE(form.rangeButton(C::ThisWeek)->isChecked());
    EXPECT_FALSE(form.restOfWeekBox()->isEnabled());
    EXPECT_FALSE(form.startPicker()->isEnabled());

    // The clicks go through the buttons' signals, so the enabling code runs as it would for the
    // user.
    QTest::mouseClick(form.rangeButton(C::NextWeek), Qt::LeftButton);
    EXPECT_TRUE(form.restOfWeekBox()->isEnabled());
    EXPECT_FALSE(form.restOfMonthBox()->isEnabled());
    QTest::mouseClick(form.rangeButton(C::Custom), Qt::LeftButton);
    EXPECT_TRUE(form.startPicker()->isEnabled());
    EXPECT_TRUE(form.endPicker()->isEnabled());
    EXPECT_FALSE(form.restOfWeekBox()->isEnabled());

    // Unchecking notes turns off every range control, even with Custom chosen.
    form.notesBox()->click();
    EXPECT_FALSE(form.bodyBox()->isEnabled());
    EXPECT_FALSE(form.startPicker()->isEnabled());
    // C(i) for 0 to 5 walks the range choices by their enum values.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(form.rangeButton(C(i))->isEnabled()) << i;
    EXPECT_FALSE(form.restOfMonthBox()->isEnabled());

    EXPECT_TRUE(form.doneTasksBox()->isEnabled());
    form.tasksBox()->click();
    EXPECT_FALSE(form.doneTasksBox()->isEnabled());
}

TEST_F(PrintDlgTest, SignCalendarOpensWithSignsAndTheToggleSwaps)
{
    TPrintDlgForm form(clock, nullptr, twoPrinters);
    form.FormShow(true);
    EXPECT_EQ(form.RangeMode(), TPrintRangeMode::Sign);
    EXPECT_EQ(Mnemonics::Stripped(form.rangeButton(C::ThisMonth)->text()), "This sign");
    EXPECT_EQ(Mnemonics::Stripped(form.rangeButton(C::NextMonth)->text()), "Next sign");
    EXPECT_EQ(Mnemonics::Stripped(form.restOfMonthBox()->text()), "including the rest of this sign");
    EXPECT_TRUE(form.toggleButton()->isEnabled());
    EXPECT_EQ(form.toggleButton()->toolTip(), "Toggle:  Sign to Month");

    // The toggle switches the range texts to months and its tip to the way back.
    form.toggleButton()->click();
    EXPECT_EQ(Mnemonics::Stripped(form.rangeButton(C::ThisMonth)->text()), "This month");
    EXPECT_EQ(form.toggleButton()->toolTip(), "Toggle:  Month to Sign");

    // A calendar of months: the toggle stays off.
    form.FormShow(false);
    EXPECT_FALSE(form.toggleButton()->isEnabled());
    // click() does nothing on a disabled button, so the texts stay as months.
    form.toggleButton()->click();
    EXPECT_EQ(Mnemonics::Stripped(form.rangeButton(C::ThisMonth)->text()), "This month");
}

TEST_F(PrintDlgTest, ChoicesCarryTheBoxesAndTheRange)
{
    TPrintDlgForm form(clock, nullptr, twoPrinters);
    form.FormShow(false);
    // The pickers start at now and a week later.
    EXPECT_EQ(form.startPicker()->date(), QDate(2025, 12, 28));
    // 28 December 2025 plus seven days is 4 January 2026.
    EXPECT_EQ(form.endPicker()->date(), QDate(2026, 1, 4));

    form.doneTasksBox()->setChecked(false);
    form.bodyBox()->setChecked(false);
    // From 28 December 2025, Next Month without the rest of this month is 1 to 31 January 2026.
    QTest::mouseClick(form.rangeButton(C::NextMonth), Qt::LeftButton);
    form.restOfMonthBox()->setChecked(false);
    // Tasks and notes were never unchecked, so only done tasks and body come back false.
    const TPrintChoices c = form.Choices(true, TZodiacDefinition::BuiltIn());
    EXPECT_TRUE(c.tasks);
    EXPECT_FALSE(c.doneTasks);
    EXPECT_TRUE(c.notes);
    EXPECT_FALSE(c.body);
    EXPECT_EQ(c.range, (TPeriod{D(2026, 1, 1), D(2026, 1, 31)}));

    QTest::mouseClick(form.rangeButton(C::Custom), Qt::LeftButton);
    // With Custom, the period is taken from the pickers as set.
    form.startPicker()->setDate(QDate(2025, 3, 1));
    form.endPicker()->setDate(QDate(2025, 3, 9));
    EXPECT_EQ(form.GetPrintRange(true, TZodiacDefinition::BuiltIn()), (TPeriod{D(2025, 3, 1), D(2025, 3, 9)}));
}
