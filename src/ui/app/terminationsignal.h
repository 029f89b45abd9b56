#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP (the desktop session ending, a shutdown) reach the
// event loop through a socket pair, so the program ends like Exit instead
// of dying with unsaved settings. One object at a time catches them; its
// destruction gives the signals their default action back.
class TTerminationSignal : public QObject
{
    Q_OBJECT
public:
    explicit TTerminationSignal(QObject *parent = nullptr);
    ~TTerminationSignal() override;

    // False when the signals could not be caught.
    bool Install();

    // True once a signal arrived on the event loop (also when nothing was
    // connected yet: the program may still be starting).
    bool Received() const { return m_received; }

signals:
    // Emitted once, on the event loop, for the first signal that arrives.
    void received();

private:
    QSocketNotifier *m_notifier = nullptr;
    int m_pair[2] = {-1, -1};
    bool m_received = false;
};
