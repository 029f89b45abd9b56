#include "ui/printing/printerprinttarget.h"

#include <QFileInfo>
#include <QPrinter>

QPagedPaintDevice *TPrinterPrintTarget::BeginJob(const QString &title)
{
    ++m_jobs;
    m_printer.setDocName(title);
    if (m_printer.outputFormat() == QPrinter::PdfFormat) {
        if (m_jobs == 1) {
            m_firstFile = m_printer.outputFileName();
        } else {
            const QFileInfo info(m_firstFile);
            m_printer.setOutputFileName(info.path() + QLatin1Char('/') + info.completeBaseName()
                                        + QLatin1Char('-') + QString::number(m_jobs) + QLatin1Char('.')
                                        + info.suffix());
        }
    }
    return &m_printer;
}

bool TPrinterPrintTarget::EndJob()
{
    const bool ok = m_printer.printerState() != QPrinter::Error && m_printer.printerState() != QPrinter::Aborted;
    if (m_jobs > 1 && m_printer.outputFormat() == QPrinter::PdfFormat)
        m_printer.setOutputFileName(m_firstFile); // the next printing starts from the chosen file again
    return ok;
}
