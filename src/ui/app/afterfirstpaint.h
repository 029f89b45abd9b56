#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Runs an action once, as soon as the window has painted for the first
// time, or after `fallbackMs` when it is not shown (a start in the tray):
// work that would only slow the first paint waits for it.
class TAfterFirstPaint : public QObject
{
public:
    static void Install(QWidget &window, int fallbackMs, std::function<void()> action);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TAfterFirstPaint(QWidget &window, std::function<void()> action);
    void run();

    QWidget &m_window;
    std::function<void()> m_action;
    bool m_painted = false;
};
