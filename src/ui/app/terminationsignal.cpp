/*
 * Turns SIGTERM and SIGHUP into a Qt signal. Install creates a socket pair, points the handler at
 * one end and watches the other end with a QSocketNotifier. The notifier's slot runs on the event
 * loop: it reads the byte, sets m_received and emits received. The handler itself only loads an
 * atomic and calls write. The destructor restores the default actions before closing the pair.
 */
#include "ui/app/terminationsignal.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The end the signal handler writes to; -1 while nobody listens.
std::atomic<int> g_writeEnd{-1};

void onTerminate(int)
{
    const int fd = g_writeEnd.load();
    if (fd < 0)
        return;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
}
} // namespace

TTerminationSignal::TTerminationSignal(QObject *parent) : QObject(parent) {}

TTerminationSignal::~TTerminationSignal()
{
    if (m_pair[0] < 0)
        return;
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    g_writeEnd.store(-1);
    delete m_notifier;
    ::close(m_pair[0]);
    ::close(m_pair[1]);
}

bool TTerminationSignal::Install()
{
    // Calling Install a second time returns true without creating a new pair.
    if (m_pair[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_pair) != 0)
        return false;
    m_notifier = new QSocketNotifier(m_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // Disabling the notifier leaves the bytes of later signals unread, so received is emitted
        // only once.
        m_notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] const auto got = ::read(m_pair[1], &byte, 1);
        m_received = true;
        emit received();
    });
    g_writeEnd.store(m_pair[0]);
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    return true;
}
