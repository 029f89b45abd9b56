#include "ui/printing/printerprinttarget.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>
#include <cstdio>
#include <sys/stat.h>

TPrinterPrintTarget::TPrinterPrintTarget(QPrinter &printer)
    : m_printer(printer), m_pdf(printer.outputFormat() == QPrinter::PdfFormat), m_file(printer.outputFileName())
{}

TPrinterPrintTarget::~TPrinterPrintTarget()
{
    removePartial();
    // The next printing starts from the chosen file again.
    if (m_pdf)
        m_printer.setOutputFileName(m_file);
}

void TPrinterPrintTarget::removePartial()
{
    if (!m_partial.isEmpty())
        QFile::remove(m_partial);
    m_partial.clear();
    m_complete = false;
}

QPagedPaintDevice *TPrinterPrintTarget::BeginJob(const QString &title)
{
    m_printer.setDocName(title);
    if (m_pdf) {
        removePartial();
        // A name of our own in the same folder, so the move is a rename on
        // one file system. An unwritable folder fails here.
        const QFileInfo info(m_file);
        QTemporaryFile partial(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                               + QStringLiteral(".XXXXXX"));
        partial.setAutoRemove(false);
        if (!partial.open())
            return nullptr;
        m_partial = partial.fileName();
        partial.close();
        m_printer.setOutputFileName(m_partial);
    }
    return &m_printer;
}

bool TPrinterPrintTarget::EndJob()
{
    bool ok = m_printer.printerState() != QPrinter::Error && m_printer.printerState() != QPrinter::Aborted;
    if (m_pdf) {
        // The PDF writer does not report a file it could not complete.
        ok = ok && !m_partial.isEmpty() && QFileInfo(m_partial).size() > 0;
        m_complete = ok;
    }
    return ok;
}

bool TPrinterPrintTarget::Commit()
{
    if (!m_pdf || !m_complete || m_partial.isEmpty())
        return false;
    const QByteArray partial = QFile::encodeName(m_partial);
    // The temporary file is the owner's alone; the PDF gets what a new file
    // gets here.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(partial.constData(), 0666 & ~mask);
    // rename() puts the new file in place in one step, over an older one.
    if (std::rename(partial.constData(), QFile::encodeName(m_file).constData()) != 0)
        return false;
    m_partial.clear();
    m_complete = false;
    return true;
}
