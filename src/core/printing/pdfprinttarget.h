#pragma once

#include "core/printing/pageengine.h"

#include <QStringList>
#include <memory>

class QPdfWriter;

// Print jobs written as PDF files: the first job to `path`, further jobs to
// the same name with "-2", "-3", ... before the suffix.
class TPdfPrintTarget : public TPrintTarget
{
public:
    explicit TPdfPrintTarget(const QString &path, int resolution = 600);
    ~TPdfPrintTarget() override;

    QPagedPaintDevice *BeginJob(const QString &title) override;
    bool EndJob() override;

    // The files of the jobs that ended, in order.
    const QStringList &files() const { return m_files; }

private:
    QString m_path;
    int m_resolution;
    std::unique_ptr<QPdfWriter> m_writer;
    QString m_current;
    QStringList m_files;
};
