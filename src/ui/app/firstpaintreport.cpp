/*
 * Writes one start-up report line and ends the event loop, but only when the
 * SELVANE_FIRST_PAINT_REPORT variable names a file. The filter is installed on the whole
 * application and parented to the main window. It watches for the first paint of any widget inside
 * that window. It then queues the report, which reads two clocks and two memory figures from
 * /proc/self/status and writes them as one line to that file.
 */
#include "ui/app/firstpaintreport.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <ctime>

namespace {

std::int64_t nanoseconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    // Seconds are scaled to nanoseconds in 64 bits. For example, 3 s and 250 ns give 3000000250.
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A "Name:  1234 kB" line of /proc/self/status, in kB.
qint64 statusKb(const QByteArray &status, const char *name)
{
    // A name that is not found gives 0, so the report still writes a line when the status file
    // could not be read.
    const qsizetype at = status.indexOf(name);
    if (at < 0)
        return 0;
    const qsizetype end = status.indexOf('\n', at);
    // The value is whatever lies between the name and the end of the line. For "VmRSS:\t 1234 kB"
    // the "kB" is removed and the blanks are trimmed, which leaves 1234.
    return status.mid(at + qsizetype(qstrlen(name)), end - at - qsizetype(qstrlen(name)))
        .replace("kB", "")
        .trimmed()
        .toLongLong();
}

} // namespace

void TFirstPaintReport::InstallIfWanted(QWidget &window)
{
    const QString file = qEnvironmentVariable("SELVANE_FIRST_PAINT_REPORT");
    if (!file.isEmpty())
        qApp->installEventFilter(new TFirstPaintReport(window, file));
}

// Parenting the filter to the window ties the filter's lifetime to the window.
TFirstPaintReport::TFirstPaintReport(QWidget &window, const QString &file)
    : QObject(&window), m_window(window), m_file(file)
{
}

bool TFirstPaintReport::eventFilter(QObject *watched, QEvent *event)
{
    // m_seen makes only the first matching paint count, whichever widget of the window it reaches.
    if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == &m_window) {
        m_seen = true;
        // Reported once the whole window has painted, not its first widget.
        QTimer::singleShot(0, this, [this] { report(); });
    }
    // The filter only watches, so every event goes on to its receiver.
    return false;
}

void TFirstPaintReport::report()
{
    // Both clocks are read before the status and output files are touched, so that file work is
    // not part of the figures.
    const std::int64_t wall = nanoseconds(CLOCK_MONOTONIC);
    const std::int64_t cpu = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    QFile statusFile(QStringLiteral("/proc/self/status"));
    const QByteArray status = statusFile.open(QIODevice::ReadOnly) ? statusFile.readAll() : QByteArray();
    QFile out(m_file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(QByteArray::number(wall) + ' ' + QByteArray::number(cpu) + ' '
                  + QByteArray::number(statusKb(status, "VmHWM:")) + ' '
                  + QByteArray::number(statusKb(status, "VmRSS:")) + '\n');
    out.close();
    // exit, not quit: quit asks the windows to close, and this one goes to the tray.
    QCoreApplication::exit(0);
}
