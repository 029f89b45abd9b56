#pragma once

#include "core/printing/pageengine.h"

#include <QString>

class QPrinter;

// Print jobs on the application's printer. A printer that writes a PDF file
// keeps every list of one printing in that one file, and writes it beside
// the chosen name first: the chosen file is replaced only by Commit, once
// the new one is complete, so a failure leaves an older file as it was.
class TPrinterPrintTarget : public TPrintTarget
{
public:
    explicit TPrinterPrintTarget(QPrinter &printer);
    ~TPrinterPrintTarget() override;
    TPrinterPrintTarget(const TPrinterPrintTarget &) = delete;
    TPrinterPrintTarget &operator=(const TPrinterPrintTarget &) = delete;

    QPagedPaintDevice *BeginJob(const QString &title) override;
    bool EndJob() override;
    bool OneDocument() const override { return m_pdf; }

    // The printer writes a PDF file rather than printing.
    bool IsPdf() const { return m_pdf; }
    // The chosen PDF file.
    const QString &file() const { return m_file; }
    // Puts the completed PDF in the chosen file's place; false when there
    // is none or it cannot be moved there.
    bool Commit();

private:
    void removePartial();

    QPrinter &m_printer;
    bool m_pdf = false;
    QString m_file;
    QString m_partial;
    bool m_complete = false;
};
