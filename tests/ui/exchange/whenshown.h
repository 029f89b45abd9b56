#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>

// Runs `f` once the modal dialog is up: exec() blocks the test, so the
// dialog is driven from a timer in its own event loop.
inline void whenShown(QDialog *dialog, std::function<void()> f)
{
    auto *timer = new QTimer(dialog);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, f] {
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        f();
    });
    timer->start();
}
