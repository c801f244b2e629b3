// Pseudo-terminals on POSIX systems.
#include "platform/pty.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {
// Rates outside the list, such as 300 or 230400, fall back to 9600.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
    }
}
} // namespace

bool PseudoTerminal::open(int baud, int format, QString *path)
{
    // Any earlier pair is closed first, so reopening does not leak descriptors.
    close();
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
        // Reset, since openpty may have written one of them before failing.
        m_master = m_slave = -1;
        return false;
    }
    *path = QString::fromLocal8Bit(::ttyname(m_slave));
    // Raw mode on the slave side: no echo of our replies back to us, no line editing.
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, speedOf(baud));
    // Parity and stop bits are cleared first, so format 0 and any unlisted format give no parity
    // and one stop bit. cfmakeraw already chose 8 data bits.
    tio.c_cflag &= ~(PARENB | PARODD | CSTOPB);
    if (format == 1)
        tio.c_cflag |= PARENB | PARODD;
    else if (format == 2)
        tio.c_cflag |= PARENB;
    else if (format == 3)
        tio.c_cflag |= CSTOPB;
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    return true;
}

qint64 PseudoTerminal::read(char *to, qint64 max)
{
    if (m_master < 0)
        return 0;
    const ssize_t n = ::read(m_master, to, size_t(max));
    // Nothing waiting (EAGAIN), the end, and errors all come back as 0.
    return n > 0 ? n : 0;
}

void PseudoTerminal::write(const QByteArray &data)
{
    qsizetype done = 0;
    int waits = 0;
    while (m_master >= 0 && done < data.size()) {
        const ssize_t n = ::write(m_master, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && waits++ < 50) {
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else {
            // A zero write or any other error also drops the rest.
            break;
        }
    }
}

void PseudoTerminal::close()
{
    // Both ends go back to -1, so a second close, as the destructor makes, does nothing.
    for (int *fd : {&m_master, &m_slave})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

} // namespace platform
