#pragma once

#include "core/printing/pageengine.h"

#include <QString>
#include <QStringList>

class QPrinter;

// Print jobs on the application's printer. A printer that writes PDF files
// puts the second and further jobs beside the first ("name-2.pdf", ...);
// the chosen file name is given back when the target goes.
class TPrinterPrintTarget : public TPrintTarget
{
public:
    explicit TPrinterPrintTarget(QPrinter &printer);
    ~TPrinterPrintTarget() override;
    TPrinterPrintTarget(const TPrinterPrintTarget &) = delete;
    TPrinterPrintTarget &operator=(const TPrinterPrintTarget &) = delete;

    QPagedPaintDevice *BeginJob(const QString &title) override;
    bool EndJob() override;

    // The printer writes PDF files rather than printing.
    bool IsPdf() const { return m_pdf; }
    // The PDF files of the jobs that ended well, in order.
    const QStringList &files() const { return m_files; }
    // The PDF file of the job begun last: where a failure happened.
    const QString &currentFile() const { return m_current; }

private:
    QPrinter &m_printer;
    bool m_pdf = false;
    QString m_firstFile;
    QString m_current;
    QStringList m_files;
    int m_jobs = 0;
};
