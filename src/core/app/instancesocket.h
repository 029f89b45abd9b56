#pragma once

#include <QString>

// The client side of the running window's local socket, in plain AF_UNIX so
// that a command (export, import, agenda) can reach the window without
// loading QtNetwork. The window listens with QLocalServer (TSingleInstance);
// both sides must agree on the socket's path and on the protocol: one short
// request line, then the client hangs up.
namespace InstanceSocket {

inline constexpr char ShowRequest[] = "show";
inline constexpr char ReloadRequest[] = "reload";

// The socket name of this user's instance: "SelvaneMutex-<uid>".
QString DefaultName();

// Where QLocalServer puts the socket of `name`: the name itself when it is
// an absolute path, otherwise that name inside QDir::tempPath() ($TMPDIR or
// /tmp).
QString PathOf(const QString &name);

// Sends one request line to the instance listening on `name`. True when the
// line was handed over; false when nobody listens or `timeoutMs` ran out
// while connecting or while writing.
bool Send(const QString &name, const char *request, int timeoutMs = 1000);

} // namespace InstanceSocket
