// Windows has no pseudo-terminal a serial-port program could open: a virtual COM port pair
// (a driver) takes its place there, opened with tvk-sim --serial.
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros of <windows.h>
#endif
#include "platform/pty.h"

namespace platform {

bool PseudoTerminal::open(int, int, QString *) { return false; }
qint64 PseudoTerminal::read(char *, qint64) { return 0; }
void PseudoTerminal::write(const QByteArray &) {}
void PseudoTerminal::close() {}

} // namespace platform
