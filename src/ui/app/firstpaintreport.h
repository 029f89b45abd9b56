#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Start-up as seen from outside the process: when SELVANE_FIRST_PAINT_REPORT
// names a file, the first time the main window has painted the program
// writes one line there (monotonic clock in ns, process CPU time in ns, peak
// and current resident memory in kB) and quits. The start-up benchmark reads
// it; without the variable nothing is installed.
class TFirstPaintReport : public QObject
{
public:
    static void InstallIfWanted(QWidget &window);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFirstPaintReport(QWidget &window, const QString &file);
    void report();

    QWidget &m_window;
    QString m_file;
    bool m_seen = false;
};
