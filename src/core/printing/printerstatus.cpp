/*
 * Turns printer conditions into a word of PrinterStatusBit flags and that word into a display
 * text. CupsPrinterStatus builds the word from a CUPS printer state and its reason keywords
 * through the reasonBits table, and PrinterStatusText scans StatusTexts from the highest bit down
 * so the highest set bit chooses the text.
 */
#include "core/printing/printerstatus.h"

#include <QHash>
#include <array>
#include <utility>

namespace {

using namespace PrinterStatusBit;

// From the highest bit down.
const std::array<std::pair<std::uint32_t, const char *>, 25> StatusTexts = {{
    {PowerSave, "Power save mode"},
    {ServerUnknown, "Unknown"},
    {DoorOpen, "Door opened"},
    {OutOfMemory, "Out of memory"},
    {UserIntervention, "Check printer"},
    {PagePunt, "Cannot print"},
    {NoToner, "Out of toner"},
    {TonerLow, "Low on toner"},
    {WarmingUp, "Warming up"},
    {Initializing, "Initializing"},
    {Processing, "Processing"},
    {Waiting, "Waiting"},
    {NotAvailable, "Not available"},
    {OutputBinFull, "Output bin is full"},
    {Printing, "Printing"},
    {Busy, "Busy"},
    {IoActive, "Active I/O state"},
    {Offline, "Offline"},
    {PaperProblem, "Paper problem"},
    {ManualFeed, "Manual feed"},
    {PaperOut, "Out of paper"},
    {PaperJam, "Paper is jammed"},
    {PendingDeletion, "Deleting"},
    {Error, "Error"},
    {Paused, "Paused"},
}};

// Maps each reason keyword, with its suffix already removed, to one bit; several keywords share a
// bit, as "door-open", "cover-open" and "interlock-open" all give DoorOpen. Built once on first
// use.
const QHash<QString, std::uint32_t> &reasonBits()
{
    static const QHash<QString, std::uint32_t> bits = {
        {QStringLiteral("power-save"), PowerSave},
        {QStringLiteral("door-open"), DoorOpen},
        {QStringLiteral("cover-open"), DoorOpen},
        {QStringLiteral("interlock-open"), DoorOpen},
        {QStringLiteral("spool-area-full"), OutOfMemory},
        {QStringLiteral("interpreter-resource-unavailable"), OutOfMemory},
        {QStringLiteral("marker-waste-full"), UserIntervention},
        {QStringLiteral("marker-waste-almost-full"), UserIntervention},
        {QStringLiteral("developer-empty"), UserIntervention},
        {QStringLiteral("opc-life-over"), UserIntervention},
        {QStringLiteral("toner-empty"), NoToner},
        {QStringLiteral("marker-supply-empty"), NoToner},
        {QStringLiteral("toner-low"), TonerLow},
        {QStringLiteral("marker-supply-low"), TonerLow},
        {QStringLiteral("developer-low"), TonerLow},
        {QStringLiteral("fuser-under-temperature"), WarmingUp},
        {QStringLiteral("fuser-over-temperature"), WarmingUp},
        {QStringLiteral("connecting-to-device"), Initializing},
        {QStringLiteral("cups-waiting-for-job-completed"), Waiting},
        {QStringLiteral("deactivated"), NotAvailable},
        {QStringLiteral("shutdown"), NotAvailable},
        {QStringLiteral("output-area-full"), OutputBinFull},
        {QStringLiteral("output-area-almost-full"), OutputBinFull},
        {QStringLiteral("offline"), Offline},
        {QStringLiteral("timed-out"), Offline},
        {QStringLiteral("input-tray-missing"), PaperProblem},
        {QStringLiteral("media-low"), PaperProblem},
        {QStringLiteral("media-needed"), PaperOut},
        {QStringLiteral("media-empty"), PaperOut},
        {QStringLiteral("media-jam"), PaperJam},
        {QStringLiteral("paused"), Paused},
        {QStringLiteral("moving-to-paused"), Paused},
        {QStringLiteral("stopped-partly"), Paused},
    };
    return bits;
}

} // namespace

QString PrinterStatusText(std::uint32_t status)
{
    // The first matching entry gives the text, so Printing plus TonerLow (0x20400) yields "Low on
    // toner" because TonerLow is tested first.
    for (const auto &[bit, text] : StatusTexts) {
        // Everything at or above the power-save bit is power save.
        if (bit == PowerSave ? status >= PowerSave : (status & bit) != 0)
            return QString::fromLatin1(text);
    }
    return QStringLiteral("Ready");
}

std::uint32_t CupsPrinterStatus(int state, const QStringList &reasons)
{
    std::uint32_t status = 0;
    // Processing adds Printing and Stopped adds Paused; Idle or any other state adds no bit.
    if (state == int(TCupsPrinterState::Processing))
        status |= Printing;
    else if (state == int(TCupsPrinterState::Stopped))
        status |= Paused;
    for (const QString &raw : reasons) {
        // Keywords are compared trimmed and in lower case, so "Media-Empty-Error" and
        // "media-empty" both give PaperOut.
        QString reason = raw.trimmed().toLower();
        bool isError = false;
        // At most one suffix is removed, and only "-error" marks the keyword for the fallback
        // Error bit.
        for (const char *suffix : {"-report", "-warning", "-error"}) {
            if (reason.endsWith(QLatin1String(suffix))) {
                isError = QLatin1String(suffix) == QLatin1String("-error");
                reason.chop(qsizetype(qstrlen(suffix)));
                break;
            }
        }
        // A keyword that is empty after trimming or stripping, or is "none", adds nothing.
        if (reason.isEmpty() || reason == QLatin1String("none"))
            continue;
        const auto it = reasonBits().constFind(reason);
        if (it != reasonBits().constEnd())
            status |= it.value();
        else if (isError)
            status |= Error;
    }
    return status;
}
