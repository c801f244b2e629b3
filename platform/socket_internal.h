#pragma once
// Shared by the socket files of this folder.
namespace platform {
// Makes the system's socket library ready for use in this process (once; nothing to do on
// POSIX systems).
void startSockets();
} // namespace platform
