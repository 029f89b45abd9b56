/*
 * Sends one newline-terminated request over a Unix stream socket opened non-blocking, giving up
 * when a deadline passes. Send builds the address from PathOf, then runs connectWithin and
 * writeWithin, each against its own deadline. Both wait through waitWritable, which repeats poll
 * after signal interruptions. FileDescriptor closes the socket on every return path of Send.
 */
#include "core/app/instancesocket.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Owns one descriptor and closes it on destruction; copying is deleted so it is closed only once.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Waits until `fd` is writable; false when the deadline passed first.
bool waitWritable(int fd, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd entry = {fd, POLLOUT, 0};
        // Each retry polls with only the time still left, so interruptions do not stretch the
        // total wait.
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        // errno is read only when poll failed; a zero result means the deadline passed.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool connectWithin(int fd, const sockaddr_un &address, const QDeadlineTimer &deadline)
{
    const auto *raw = reinterpret_cast<const sockaddr *>(&address);
    for (;;) {
        if (::connect(fd, raw, sizeof address) == 0)
            return true;
        switch (errno) {
        case EINTR:
            continue;
        // Example: with 4 ms left on the deadline the pause is 4 ms instead of 10; an expired
        // deadline ends the attempt.
        case EAGAIN:
            // The server's backlog is full: it is alive but busy, so try
            // again shortly, as QLocalSocket does.
            if (deadline.hasExpired())
                return false;
            ::usleep(unsigned(std::min<qint64>(10, deadline.remainingTime())) * 1000);
            continue;
        // The connection completes in the background; once the socket is writable, SO_ERROR tells
        // whether it succeeded.
        case EINPROGRESS: {
            if (!waitWritable(fd, deadline))
                return false;
            int error = 0;
            socklen_t size = sizeof error;
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        default:
            return false;   // no socket file, or nobody listening on it
        }
    }
}

bool writeWithin(int fd, const QByteArray &data, const QDeadlineTimer &deadline)
{
    qsizetype written = 0;
    while (written < data.size()) {
        // MSG_NOSIGNAL: a server that went away must not kill the command.
        const ssize_t n = ::send(fd, data.constData() + written, size_t(data.size() - written),
                                 MSG_NOSIGNAL);
        // A partial send advances the offset and the loop sends the rest; a zero result falls
        // through to the final branch and fails.
        if (n > 0)
            written += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN) {
            if (!waitWritable(fd, deadline))
                return false;
        } else
            return false;
    }
    return true;
}

} // namespace

QString InstanceSocket::DefaultName()
{
    // The user id keeps the sockets of different users on one machine apart.
    return QStringLiteral("SelvaneMutex-") + QString::number(::getuid());
}

QString InstanceSocket::PathOf(const QString &name)
{
    // Example: a relative name with a temp folder of /tmp gives /tmp/<name>; the slash is added
    // only when the folder lacks one.
    if (name.startsWith(QLatin1Char('/')))
        return name;
    QString folder = QDir::tempPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

bool InstanceSocket::Send(const QString &name, const char *request, int timeoutMs)
{
    const QByteArray path = QFile::encodeName(PathOf(name));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path also needs room for the terminating zero, which the zeroed address supplies after
    // the copied bytes.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;   // QLocalServer refuses such a name too
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    // Non-blocking so connect and send return instead of hanging past the deadline; close-on-exec
    // keeps the descriptor out of child processes.
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return false;
    // Connecting and writing each have the whole timeout, as with QLocalSocket's waits.
    if (!connectWithin(socket.get(), address, QDeadlineTimer(timeoutMs)))
        return false;
    // The newline ends the request line; with two separate deadlines the whole call can take up to
    // twice timeoutMs.
    return writeWithin(socket.get(), QByteArray(request) + '\n', QDeadlineTimer(timeoutMs));
}
