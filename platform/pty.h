#pragma once
// A pseudo-terminal: a serial port made by the program itself, whose other end a program
// opens by its path as it would open a real port. POSIX systems only; on Windows open()
// says there is none.
#include <QByteArray>
#include <QString>

namespace platform {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { close(); }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Opens one in raw mode with the character format (0 8N1, 1 8O1, 2 8E1, 3 8N2; the baud
    // rate is kept for the looks: a pseudo-terminal does not enforce it). The path of the
    // end for the other program in *path; false when the system gives none.
    bool open(int baud, int format, QString *path);
    // This end, for a read notifier (-1 when closed).
    qintptr handle() const { return m_master; }
    // What the other program wrote, up to max bytes without waiting; 0 when nothing waits.
    qint64 read(char *to, qint64 max);
    // Writes all of data, waiting a little while the other program does not take it.
    void write(const QByteArray &data);
    void close();

private:
    int m_master = -1;
    int m_slave = -1; // kept open: with no slave open, reads on the master fail at once
};

} // namespace platform
