/*
 * Writes each print job to its own A4 PDF file: BeginJob chooses the file name and creates a
 * writer, and EndJob destroys it and records the file when it is not empty.
 */
#include "core/printing/pdfprinttarget.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

TPdfPrintTarget::TPdfPrintTarget(const QString &path, int resolution)
    : m_path(path), m_resolution(resolution)
{
}

TPdfPrintTarget::~TPdfPrintTarget() = default;

QPagedPaintDevice *TPdfPrintTarget::BeginJob(const QString &title)
{
    m_current = m_path;
    // Later names take a counter from the files already recorded: with "out.pdf" and one file
    // ended, the next job writes "out-2.pdf". Only jobs that ended with a non-empty file are
    // counted.
    if (!m_files.isEmpty()) {
        const QFileInfo info(m_path);
        m_current = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-')
                    + QString::number(m_files.size() + 1) + QLatin1Char('.') + info.suffix();
    }
    m_writer = std::make_unique<QPdfWriter>(m_current);
    m_writer->setTitle(title);
    m_writer->setCreator(title);
    m_writer->setResolution(m_resolution);
    // A sheet with a printable area a little inside its edges, as printers have.
    m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                        QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    return m_writer.get();
}

bool TPdfPrintTarget::EndJob()
{
    if (!m_writer)
        return false;
    m_writer.reset(); // the file is complete once the writer goes
    // A missing or empty file counts as a failed job and is not recorded.
    const bool ok = QFileInfo(m_current).size() > 0;
    if (ok)
        m_files << m_current;
    return ok;
}
