#pragma once

#include "core/printing/pageengine.h"

class QPrinter;

// Print jobs on the application's printer. A printer that writes PDF files
// puts the second and further jobs beside the first ("name-2.pdf", ...).
class TPrinterPrintTarget : public TPrintTarget
{
public:
    explicit TPrinterPrintTarget(QPrinter &printer) : m_printer(printer) {}

    QPagedPaintDevice *BeginJob(const QString &title) override;
    bool EndJob() override;

private:
    QPrinter &m_printer;
    QString m_firstFile;
    int m_jobs = 0;
};
