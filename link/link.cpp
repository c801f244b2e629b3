#include "link/link.h"
#include "link/observer.h"

#include "link/ports.h"
#include "link/report.h"
#include "link/tcp_client.h"
#include "link/timing.h"
#include "platform/serial.h"

#include <QByteArray>
#include <QMetaObject>
#include <QSerialPort>
#include <cstring>
#include <memory>

int Puerto = 0;
int Velocidad = 9600;
int Modo = 0;
int Bits = 8;
int Paridad = 0;
int Stops = 1;
unsigned char Identidad = 1;
char IP[kHostMax + 1] = "";
int TCP_Puerto = 0;
char Telefono[24] = "";

unsigned int TCP_handle = 0;
int Contador_TCP = 1;
int TCP_Rx_Status = 0;
int TCP_Bytes_Rx = 0;
unsigned char TCP_Buffer_Rx[kTcpFrameMax + 1];

namespace {
std::unique_ptr<QSerialPort> g_serial;
int g_serialNumber = 0;
std::unique_ptr<TcpClient> g_socket;
unsigned int g_lastHandle = 0;

// More bytes waiting than this is no device's traffic (a reply is at most kTcpFrameMax).
constexpr qint64 kTcpBacklogMax = 64 * 1024;

int g_lastOpenError = 0;
QByteArray g_lastOpenText;

// What the program opened the link with, to open it again after a drop.
struct Opening {
    int port = 0, baud = 0, bits = 8, parity = 0, stops = 1, tcpPort = 0;
    QByteArray address;
};
Opening g_opening;
bool g_inUse = false;   // opened by the program, not closed by it and not given up since
bool g_dropped = false; // in use, but the device closed the connection or the port went away
int g_keepers = 0;      // link_keep_begin not yet ended
bool g_away = false;    // dropped, and an opening has failed since while the link was kept
int g_awayCode = 0;     // that opening's result

int tcpError(TcpClient::Error e) { return -(100 + int(e)); }

void tellHost(LinkEvent event, int code = 0)
{
    const LinkHost &host = link_host();
    if (host.linkChanged)
        host.linkChanged(event, code);
}

// The device closed the link, or its port went away: told once per drop.
void markDropped()
{
    if (!g_inUse || g_dropped)
        return;
    g_dropped = true;
    tellHost(LinkEvent::Dropped);
}

// A serial device that has gone (a USB adapter pulled out, the far side of a pseudo-terminal
// closed) hangs its descriptor up; Qt reports that as a read or resource error.
bool serialHungUp(QSerialPort *sp)
{
    if (!sp || !sp->isOpen() || sp->error() == QSerialPort::ResourceError)
        return true;
    return platform::serialHungUp(*sp);
}

void closeSerial()
{
    if (g_serial) {
        g_serial->close();
        g_serial.reset();
    }
    g_serialNumber = 0;
}

void closeTcp()
{
    if (g_socket) {
        // Our own close is not the server closing: no callback, no notice.
        g_socket->onData = nullptr;
        g_socket->onError = nullptr;
        g_socket->onClosed = nullptr;
        g_socket->abort();
        g_socket.reset();
    }
    TCP_handle = 0;
}

int openSerial(int port, int baud, int bits, int parity, int stops)
{
    const QString path = link_port_path(port);
    if (path.isEmpty()) {
        g_lastOpenError = -int(QSerialPort::DeviceNotFoundError);
        g_lastOpenText = QStringLiteral("Port %1: no serial device has this number").arg(port).toUtf8();
        return g_lastOpenError;
    }
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(path);
    serial->setReadBufferSize(4096);
    bool ok = serial->open(QIODevice::ReadWrite);
    ok = ok && serial->setBaudRate(baud);
    ok = ok && serial->setDataBits(QSerialPort::DataBits(bits));
    ok = ok && serial->setParity(parity == 1 ? QSerialPort::OddParity
                                 : parity == 2 ? QSerialPort::EvenParity
                                               : QSerialPort::NoParity);
    ok = ok && serial->setStopBits(stops == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    ok = ok && serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        const int err = serial->error() == QSerialPort::NoError ? int(QSerialPort::OpenError)
                                                                : int(serial->error());
        g_lastOpenError = -err;
        g_lastOpenText = QStringLiteral("Port %1 (%2): %3")
                             .arg(port).arg(path, serial->errorString()).toUtf8();
        return g_lastOpenError;
    }
    QSerialPort *sp = serial.get();
    QObject::connect(sp, &QSerialPort::errorOccurred, sp, [sp](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError || g_serial.get() != sp
            || g_dropped || !serialHungUp(sp))
            return;
        markDropped();
        // A hung-up port keeps waking the event loop with errors until it is closed; it is
        // closed from the event loop, never inside a wait of the port's own.
        QMetaObject::invokeMethod(sp, [sp] { sp->close(); }, Qt::QueuedConnection);
    });
    g_serial = std::move(serial);
    g_serialNumber = port;
    return 0;
}

int openTcp(int tcpPort, const char *address)
{
    Contador_TCP = 1;
    TCP_Rx_Status = 0;
    TCP_Bytes_Rx = 0;
    auto socket = std::make_unique<TcpClient>();
    if (!socket->connectTo(QString::fromLatin1(address ? address : ""), quint16(tcpPort),
                           linktiming::ms(linktiming::connectTimeout()))) {
        const TcpClient::Error e = socket->error();
        g_lastOpenError = tcpError(e == TcpClient::UnknownSocketError ? TcpClient::SocketTimeoutError : e);
        g_lastOpenText = socket->errorText().toUtf8();
        return g_lastOpenError;
    }
    const unsigned int handle = ++g_lastHandle;
    socket->onData = [handle] { Brix_TCP_Cliente(handle, TCP_DATAREADY, 0, nullptr); };
    socket->onClosed = [handle] { Brix_TCP_Cliente(handle, TCP_DISCONNECT, 0, nullptr); };
    socket->onError = [](TcpClient::Error e) {
        // The close itself is reported by the disconnect event; other errors end the
        // exchange that waits (unless the close was already seen).
        if (e != TcpClient::RemoteHostClosedError && e != TcpClient::SocketTimeoutError
            && TCP_Rx_Status != 2)
            TCP_Rx_Status = tcpError(e);
    };
    g_socket = std::move(socket);
    TCP_handle = handle;
    return 0;
}
} // namespace

bool link_set_address(const QByteArray &host)
{
    if (host.size() > kHostMax || host.contains('\0'))
        return false;
    std::memcpy(IP, host.constData(), size_t(host.size()));
    IP[host.size()] = 0;
    return true;
}

bool link_apply_format(int modo)
{
    static const int table[4][3] = {{8, 0, 1}, {8, 1, 1}, {8, 2, 1}, {8, 0, 2}};
    if (modo < 0 || modo > 3)
        return false;
    Bits = table[modo][0];
    Paridad = table[modo][1];
    Stops = table[modo][2];
    return true;
}

int Brix_Abrir_Puerto(int port, int baud, int bits, int parity, int stops, int tcpPort,
                      const char *address)
{
    closeSerial();
    closeTcp();
    g_inUse = g_dropped = g_away = false;
    const int result = port < 99 ? openSerial(port, baud, bits, parity, stops)
                                 : openTcp(tcpPort, address);
    if (result >= 0) {
        g_opening = {port, baud, bits, parity, stops, tcpPort, QByteArray(address ? address : "")};
        g_inUse = true;
        link_notify_opened(port);
    }
    return result;
}

int Brix_Cerrar_Puerto(int port)
{
    if (port < 99)
        closeSerial();
    else
        closeTcp();
    if ((port < 99) == (g_opening.port < 99))
        g_inUse = g_dropped = g_away = false;
    return 0;
}

bool link_is_open()
{
    if (!g_inUse || g_dropped)
        return false;
    return g_opening.port < 99 ? g_serial && g_serial->isOpen() : link_tcp_socket() != nullptr;
}

bool link_in_use() { return g_inUse; }

void link_reopen_if_dropped(int port)
{
    const Opening o = g_opening;
    if (!g_inUse || (port < 99) != (o.port < 99) || (port < 99 && port != o.port))
        return;
    if (!g_dropped) {
        if (o.port < 99) {
            if (serialHungUp(g_serial.get()))
                markDropped();
        } else {
            // A close that arrived since the last exchange is taken now (the request's own
            // send would take it too, and then fail).
            if (g_socket && g_socket->state() == TcpClient::ConnectedState)
                g_socket->waitForReadyRead(0);
            if (!link_tcp_socket())
                markDropped();
        }
        if (!g_dropped)
            return;
    }
    closeSerial();
    closeTcp();
    const int result = o.port < 99 ? openSerial(o.port, o.baud, o.bits, o.parity, o.stops)
                                   : openTcp(o.tcpPort, o.address.constData());
    if (result >= 0) {
        g_dropped = g_away = false;
        link_notify_opened(o.port);
        tellHost(LinkEvent::Reopened);
    } else if (g_keepers > 0) {
        // Still the program's: the next exchange tries again.
        g_away = true;
        g_awayCode = result;
        tellHost(LinkEvent::StillAway, result);
    } else {
        g_inUse = g_dropped = g_away = false;
        tellHost(LinkEvent::Lost, result);
    }
}

void link_keep_begin() { ++g_keepers; }

void link_keep_end()
{
    if (g_keepers == 0 || --g_keepers > 0)
        return;
    if (!g_inUse || !g_away)
        return;
    closeSerial();
    closeTcp();
    g_inUse = g_dropped = g_away = false;
    tellHost(LinkEvent::Lost, g_awayCode);
}

int Brix_TCP_Cliente(unsigned int handle, int event, int /*error*/, void * /*callbackData*/)
{
    if (handle != TCP_handle || !g_socket)
        return 0;
    switch (event) {
    case TCP_DISCONNECT: {
        TCP_Rx_Status = 2;
        markDropped();
        const LinkHost &host = link_host();
        if (host.message)
            host.message("TCP Client", "Server has closed connection!");
        break;
    }
    case TCP_DATAREADY: {
        // Mended: the bytes of every data event are appended, so a reply that comes in
        // pieces is assembled (the engine empties the buffer before each request).
        const int room = kTcpFrameMax - TCP_Bytes_Rx;
        if (room > 0) {
            const qint64 got = g_socket->read(reinterpret_cast<char *>(TCP_Buffer_Rx) + TCP_Bytes_Rx, room);
            if (got < 0) {
                TCP_Rx_Status = tcpError(g_socket->error());
                break;
            }
            TCP_Bytes_Rx += int(got);
        }
        // What does not fit waits in the socket for the engine; a flood is dropped so that
        // a hostile peer cannot grow the socket's buffer without bound.
        if (g_socket->bytesAvailable() > kTcpBacklogMax)
            g_socket->readAll();
        TCP_Buffer_Rx[TCP_Bytes_Rx] = 0;
        if (TCP_Rx_Status == 0)
            TCP_Rx_Status = 1;
        break;
    }
    default:
        break;
    }
    return 0;
}

const char *link_port_error_text(int code)
{
    static QByteArray text;
    if (code == g_lastOpenError && !g_lastOpenText.isEmpty())
        return g_lastOpenText.constData();
    switch (-code) {
    case QSerialPort::DeviceNotFoundError: text = "Serial port not found"; break;
    case QSerialPort::PermissionError: text = "Serial port in use or access denied"; break;
    case QSerialPort::OpenError: text = "Serial port could not be opened"; break;
    case QSerialPort::NotOpenError: text = "Serial port not open"; break;
    case QSerialPort::UnsupportedOperationError: text = "Serial port setting not supported"; break;
    case QSerialPort::TimeoutError: text = "Serial port time-out"; break;
    case QSerialPort::WriteError: text = "Serial port write error"; break;
    case QSerialPort::ReadError: text = "Serial port read error"; break;
    case QSerialPort::ResourceError: text = "Serial port removed or unavailable"; break;
    default: text = "Serial port error " + QByteArray::number(code); break;
    }
    return text.constData();
}

QSerialPort *link_serial_port(int port)
{
    return g_serial && g_serialNumber == port && !(g_dropped && g_opening.port < 99)
               ? g_serial.get() : nullptr;
}

TcpClient *link_tcp_socket()
{
    return g_socket && g_socket->state() == TcpClient::ConnectedState ? g_socket.get() : nullptr;
}

void link_reset()
{
    closeSerial();
    closeTcp();
    Puerto = 0; Velocidad = 9600; Modo = 0; Bits = 8; Paridad = 0; Stops = 1;
    Identidad = 1; IP[0] = 0; TCP_Puerto = 0; Telefono[0] = 0;
    Contador_TCP = 1; TCP_Rx_Status = 0; TCP_Bytes_Rx = 0;
    std::memset(TCP_Buffer_Rx, 0, sizeof TCP_Buffer_Rx);
    g_lastOpenError = 0;
    g_lastOpenText.clear();
    g_opening = {};
    g_inUse = g_dropped = g_away = false;
    g_keepers = 0;
    g_awayCode = 0;
}
