#pragma once
#include <QByteArray>
// Link settings and port management: the link globals, opening and closing the
// serial port or the TCP client connection, and the TCP connection's event callback.
//
// Port numbers: below 99 a serial port (see link/ports.h for how a number becomes a
// device), 99 or more TCP; 100 additionally forces Modbus TCP framing.
//
// All of it runs on the calling (user-interface) thread. The serial port is used blocking;
// the TCP socket's events run from the caller's event loop and, while the engine awaits a
// reply, from the socket's own waitForReadyRead (which processes that socket only).

// Link settings (written by the connect switch, read by every device access) -------------
extern int Puerto;             // port number (below 99 serial, 99 or more TCP)
extern int Velocidad;          // baud rate
extern int Modo;               // character format 0..3 (link_apply_format)
extern int Bits;               // data bits (always 8)
extern int Paridad;            // 0 none, 1 odd, 2 even
extern int Stops;              // 1 or 2
extern unsigned char Identidad;// slave address
// TCP server address (a name, an IPv4 or an IPv6 address); empty while a serial port is in
// use. Room for any host name (at most 253 characters) or IPv6 address with its zone; set it
// with link_set_address, which refuses what does not fit instead of cutting it.
inline constexpr int kHostMax = 255;
extern char IP[kHostMax + 1];
extern int TCP_Puerto;         // TCP server port; 0 while a serial port is in use
extern char Telefono[24];      // modem number: always empty, passed along, never used

// TCP connection state -------------------------------------------------------------------
extern unsigned int TCP_handle;   // handle of the open connection (0: none)
extern int Contador_TCP;          // next Modbus TCP transaction id; 1 after connecting
// 0 waiting; 1 reply bytes arrived; 2 the server closed the connection; negative: socket
// error -(100 + QAbstractSocket::SocketError; TcpClient::Error gives the same numbers).
extern int TCP_Rx_Status;
// Room for the largest frame of either TCP framing: Modbus TCP 260 bytes (MBAP header 7,
// function, byte count, 250 data bytes for 125 registers), RTU 256 bytes.
inline constexpr int kTcpFrameMax = 260;
extern int TCP_Bytes_Rx;          // bytes of the reply assembled so far (at most kTcpFrameMax)
extern unsigned char TCP_Buffer_Rx[kTcpFrameMax + 1]; // the reply, assembled over data events

// TCP callback events (as the TCP library numbers them).
enum { TCP_DISCONNECT = 2, TCP_DATAREADY = 3 };

// Sets Bits, Paridad and Stops from a character format code :
// 0 8N1, 1 8O1, 2 8E1, 3 8N2. A code outside 0..3 leaves them as they were; returns
// whether the code was known.
bool link_apply_format(int modo);

// Opens the link. Serial (port < 99): the device of that number (link/ports.h) with the
// baud rate, data bits, parity (0/1/2) and stop bits, 4096-byte queues; returns 0 or a
// negative serial error (link_port_error_text gives its text). TCP (port >= 99):
// Contador_TCP = 1, connects to address:tcpPort within the ConnectTimeout setting; returns
// 0 or -(100 + QAbstractSocket::SocketError). Any link already open is closed first.
int Brix_Abrir_Puerto(int port, int baud, int bits, int parity, int stops, int tcpPort,
                      const char *address);

// Closes the serial port (port < 99) or the TCP connection (silently: no "server has
// closed" notice for a close we asked for). Returns 0.
int Brix_Cerrar_Puerto(int port);

// Whether the link is open now: opened with Brix_Abrir_Puerto, not closed since, and not
// dropped by the device (the server closed the connection, the serial port went away).
bool link_is_open();

// Whether the program holds the link: opened with Brix_Abrir_Puerto and neither closed by the
// program nor given up since. A link the device dropped is still held until the next
// exchange has tried to open it again (link_reopen_if_dropped), and while it is kept
// (link_keep_begin) until it is open again or given up; while the link is not held
// every exchange fails without anything going on the wire.
bool link_in_use();

// For the engine, before each exchange on `port`. When the link the program opened has
// dropped since (the device closed the connection, a socket error, the serial port went
// away: it hangs up or reports a resource error), it is opened once more with the same
// settings (TCP within ConnectTimeout). If that fails the link is closed for good: no later
// exchange tries again until the program opens the link anew; unless the link is kept
// (link_keep_begin), when it stays the program's and the next exchange tries once more.
// Every outcome, and the drop itself, is told to the host (LinkHost::linkChanged). On a
// healthy link it only looks at the port's state: nothing is sent and nothing waits.
void link_reopen_if_dropped(int port);

// Keeping the link through an outage. While somebody keeps it (an open polling screen, which
// asks the device again on every tick of its own), a failed opening after a drop does not give
// the link up: it stays held (link_in_use), closed, and each later exchange tries once to open
// it (LinkEvent::StillAway when that fails too). Keeps nest. When the last keeper lets go while
// the link is still away (an opening has failed since the drop), the link is given up there
// (LinkEvent::Lost with that failure's code); a drop not yet tried again is left to the next
// exchange, which tries once. Keeping costs nothing while the link is up.
void link_keep_begin();
void link_keep_end();

// The TCP connection's callback, bound to the socket's signals. TCP_DATAREADY appends the
// bytes that arrived to TCP_Buffer_Rx (up to kTcpFrameMax; the engine empties it before each
// request), sets TCP_Bytes_Rx and TCP_Rx_Status = 1. Bytes beyond the buffer's room wait in
// the socket for the engine (which takes a frame out and calls again), unless far more
// than any reply is waiting, which a device never sends: that is dropped. TCP_DISCONNECT
// sets TCP_Rx_Status = 2, marks the link dropped (link_reopen_if_dropped) and calls the
// host's message("TCP Client", "Server has closed connection!"). Returns 0.
int Brix_TCP_Cliente(unsigned int handle, int event, int error, void *callbackData);

// Copies a server address into IP; false (IP untouched) when it is longer than kHostMax.
bool link_set_address(const QByteArray &host);

// Text for a failed Brix_Abrir_Puerto on a serial port, for the "Apertura del Puerto"
// popup (the RS-232 library's GetRS232ErrorString). For the code of the last failed open
// it names the port, its device and the system's reason; for the last failed TCP open, the
// system's reason (connection refused, host not found, no route to the host, time-out).
const char *link_port_error_text(int code);

// For the engine: the open serial port if it has this number (and has not gone away), and
// the TCP socket if a connection is open; null otherwise.
class QSerialPort;
class TcpClient;
QSerialPort *link_serial_port(int port);
TcpClient *link_tcp_socket();

// Back to the start state (link closed, settings at their defaults). For tests.
void link_reset();
