/*
 * Checks how printer status becomes one display text. The first test hands PrinterStatusText a
 * bitmask of PrinterStatusBit flags and expects a single text even when several flags are set
 * together. The second first maps a numeric CUPS printer state and a list of printer-state-reason
 * keywords through CupsPrinterStatus into such a mask, then reads its text.
 */
#include "core/printing/printerstatus.h"

#include <gtest/gtest.h>

using namespace PrinterStatusBit;

TEST(PrinterStatus, HighestBitWins)
{
    const std::pair<std::uint32_t, const char *> cases[] = {
        {0, "Ready"},
        {Paused, "Paused"},
        {Paused | Error, "Error"},
        {Error | PaperOut, "Out of paper"},
        {Offline | Paused, "Offline"},
        {Printing | TonerLow, "Low on toner"},
        {DoorOpen | PaperJam, "Door opened"},
        {PowerSave, "Power save mode"},
        {0x4000000, "Power save mode"},
        {OutputBinFull | Printing, "Output bin is full"},
    };
    for (const auto &[status, text] : cases)
        EXPECT_EQ(PrinterStatusText(status), text) << status;
}

TEST(PrinterStatus, CupsStateAndReasons)
{
    struct Case
    {
        int state;
        QStringList reasons;
        const char *text;
    };
    // Unknown reason keywords count by their ending: one ending in -error gives Error, one ending
    // in -report leaves the printer Ready, and an error reason also outranks the paused state.
    const Case cases[] = {
        {3, {"none"}, "Ready"},
        {3, {}, "Ready"},
        {4, {"none"}, "Printing"},
        {5, {"paused"}, "Paused"},
        {3, {"media-empty-error"}, "Out of paper"},
        {3, {"toner-low-report"}, "Low on toner"},
        {4, {"toner-low-warning", "media-jam-error"}, "Low on toner"},
        {3, {"door-open-error", "toner-empty"}, "Door opened"},
        {5, {"offline-report"}, "Offline"},
        {3, {"some-new-fault-error"}, "Error"},
        {3, {"some-new-notice-report"}, "Ready"},
        {5, {"paused", "other-error"}, "Error"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrinterStatusText(CupsPrinterStatus(c.state, c.reasons)), c.text)
            << c.reasons.join(',').toStdString();
}
