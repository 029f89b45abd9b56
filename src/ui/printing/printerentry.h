#pragma once

#include <QString>
#include <vector>

// One printer as the print dialog lists it.
struct TPrinterEntry
{
    QString name;
    QString status;  // "Ready", "Out of paper", ...
    QString type;    // make and model
    QString where;   // location, else the device
    QString comment;
    bool collate = false; // the printer's defaults ask for collated copies
    bool isPdf = false;   // our own "Print to PDF" entry: `where` is the file
};

// The printers the system knows (local queues and connections), read from
// CUPS; empty when CUPS cannot be reached.
std::vector<TPrinterEntry> CupsPrinterEntries();

// The name of the entry offered when the system has no printer.
inline QString PrintToPdfName()
{
    return QStringLiteral("Print to PDF");
}
