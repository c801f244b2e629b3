#pragma once
// Shared by the socket files of this folder.
#include "platform/socket.h"

namespace platform {
// Makes the system's socket library ready for use in this process (once; nothing to do on
// POSIX systems).
void startSockets();

// A listening socket on address (dualStack: an IPv6 "any" address that takes IPv4 clients
// too); kNoSocket with the system's reason in *why.
SocketHandle listenOn(const SocketAddress &address, bool dualStack, quint16 *boundPort, QString *why);
} // namespace platform
