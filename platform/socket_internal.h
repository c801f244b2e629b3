#pragma once
// Shared by the socket files of this folder.
#include "platform/socket.h"

namespace platform {
// Makes the system's socket library ready for use in this process (once; nothing to do on
// POSIX systems).
void startSockets();

// The address a server listens on: host empty or "*" for any (IPv4), "localhost" for the
// loopback, else an IPv4 or IPv6 address written as such. False with the reason in *why.
bool listenAddress(const QString &host, quint16 port, SocketAddress *out, QString *why);
} // namespace platform
