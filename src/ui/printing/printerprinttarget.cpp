#include "ui/printing/printerprinttarget.h"

#include <QFileInfo>
#include <QPrinter>

TPrinterPrintTarget::TPrinterPrintTarget(QPrinter &printer)
    : m_printer(printer), m_pdf(printer.outputFormat() == QPrinter::PdfFormat), m_firstFile(printer.outputFileName())
{}

TPrinterPrintTarget::~TPrinterPrintTarget()
{
    // The next printing starts from the chosen file again, also after a job
    // that could not begin.
    if (m_pdf)
        m_printer.setOutputFileName(m_firstFile);
}

QPagedPaintDevice *TPrinterPrintTarget::BeginJob(const QString &title)
{
    ++m_jobs;
    m_printer.setDocName(title);
    if (m_pdf) {
        m_current = m_firstFile;
        if (m_jobs > 1) {
            const QFileInfo info(m_firstFile);
            m_current = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-')
                        + QString::number(m_jobs) + QLatin1Char('.') + info.suffix();
        }
        m_printer.setOutputFileName(m_current);
    }
    return &m_printer;
}

bool TPrinterPrintTarget::EndJob()
{
    bool ok = m_printer.printerState() != QPrinter::Error && m_printer.printerState() != QPrinter::Aborted;
    if (m_pdf) {
        // The PDF writer does not report a file it could not complete.
        ok = ok && QFileInfo(m_current).size() > 0;
        if (ok)
            m_files << m_current;
    }
    return ok;
}
