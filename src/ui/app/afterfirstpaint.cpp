/*
 * Runs a one-off action after the window's first paint or after a fallback timer, whichever comes
 * first; run clears the action, so the later of the two triggers finds nothing to do.
 */
#include "ui/app/afterfirstpaint.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

void TAfterFirstPaint::Install(QWidget &window, int fallbackMs, std::function<void()> action)
{
    auto *filter = new TAfterFirstPaint(window, std::move(action));
    // The filter works at application level because paint events go to the window's child widgets;
    // as the window's child, the filter is deleted with it, which also drops the pending timer.
    qApp->installEventFilter(filter);
    QTimer::singleShot(fallbackMs, filter, &TAfterFirstPaint::run);
}

TAfterFirstPaint::TAfterFirstPaint(QWidget &window, std::function<void()> action)
    : QObject(&window), m_window(window), m_action(std::move(action))
{
}

bool TAfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == &m_window) {
        m_painted = true;
        // After the whole window has painted, not its first widget.
        QTimer::singleShot(0, this, &TAfterFirstPaint::run);
    }
    return false;
}

void TAfterFirstPaint::run()
{
    if (!m_action)
        return;
    qApp->removeEventFilter(this);
    const std::function<void()> action = std::move(m_action);
    m_action = nullptr;
    action();
}
