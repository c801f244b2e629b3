// Serial ports on Windows: Qt's port does all of it (an adapter pulled out shows as its
// resource error).
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros of <windows.h>
#endif
#include "platform/serial.h"

namespace platform {

qint64 writeSerialDirect(QSerialPort &, const unsigned char *, qint64) { return 0; }
bool serialHungUp(QSerialPort &) { return false; }

} // namespace platform
