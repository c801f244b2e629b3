// Serial ports on POSIX systems.
#include "platform/serial.h"

#include <QSerialPort>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace platform {

// Loops until everything is taken, a write returns 0, or it fails with anything but EINTR, for
// example EAGAIN on a full non-blocking port. The count taken so far is returned.
qint64 writeSerialDirect(QSerialPort &port, const unsigned char *data, qint64 size)
{
    const int handle = port.handle();
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(handle, data + done, size_t(size - done));
        if (n > 0)
            done += n;
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    return done;
}

bool serialHungUp(QSerialPort &port)
{
    pollfd p{port.handle(), POLLIN, 0};
    // A zero timeout only looks. Readable data alone does not count: only POLLHUP or POLLNVAL, a
    // closed or invalid descriptor, mean the device has gone.
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLNVAL));
}

} // namespace platform
