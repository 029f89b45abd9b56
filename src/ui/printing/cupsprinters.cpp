/*
 * Builds the printer list from CUPS destinations. Each queue, skipping instances, becomes a
 * TPrinterEntry with status text, model, location, comment and whether it collates copies, all
 * read from the destination's options. The destination array is freed before the list is returned.
 */
#include "core/printing/printerstatus.h"
#include "ui/printing/printerentry.h"

#include <cups/cups.h>

namespace {

QString option(const cups_dest_t &dest, const char *name)
{
    // A missing option reads as an empty string.
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

} // namespace

std::vector<TPrinterEntry> CupsPrinterEntries()
{
    std::vector<TPrinterEntry> entries;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &dest = dests[i];
        if (dest.instance)
            continue; // instances share their queue's state
        TPrinterEntry e;
        e.name = QString::fromUtf8(dest.name);
        const int state = option(dest, "printer-state").toInt();
        const QStringList reasons = option(dest, "printer-state-reasons").split(QLatin1Char(','));
        e.status = PrinterStatusText(CupsPrinterStatus(state, reasons));
        e.type = option(dest, "printer-make-and-model");
        e.where = option(dest, "printer-location");
        if (e.where.isEmpty())
            e.where = option(dest, "device-uri");
        e.comment = option(dest, "printer-info");
        const QString collate = option(dest, "Collate");
        // Collation is on when Collate is "true" in any letter case, or when copies are handled as
        // separate collated documents.
        e.collate = collate.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                    || option(dest, "multiple-document-handling")
                           == QLatin1String("separate-documents-collated-copies");
        entries.push_back(std::move(e));
    }
    cupsFreeDests(count, dests);
    return entries;
}
