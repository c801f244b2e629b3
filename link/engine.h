#pragma once
// The Modbus transaction engine: one complete exchange with the device.
//
//   caller           engine                                  device
//   request  ----->  + CRC or MBAP header, icon "sending" --> indication
//                    wait for the reply, icon "receiving" <-- response
//   1 / < 0  <-----  checks (CRC, exception, match), pause, icon idle
//
// The sequence lives in one function; the three paths (RTU on a serial port, Modbus TCP,
// RTU frames over TCP) differ only in a small table in engine.cpp: header, trailer, how to
// send, how to receive and know a reply is complete.

// Performs one exchange. request: the request in RTU form without CRC with two
// spare bytes after it; reply: receives the reply from its address byte on (no MBAP
// header), with two spare bytes (304 bytes in every caller). expectedLength is the
// caller's bookkeeping only (the length comes from the reply). reportErrors 1 passes named
// failures to Brix_Visualiza_mensaje_de_error. telephone is not used. port < 99: serial;
// >= 99: TCP, Modbus TCP framing when tcpPort is 502 or port is 100, RTU frames otherwise
// (link/tcp_framing.h). A link the device has dropped since the last exchange is first
// opened again, once (link_reopen_if_dropped); when that fails the exchange fails as on a
// closed link.
//
// Results:
//   1   a valid reply (CRC correct on RTU paths, not an exception, matching the request)
//  -1   serial: three attempts without a reply head, or the request not written;
//       TCP: the request not sent whole
//  -2   the reply is damaged: CRC wrong (serial and RTU over TCP), short (stopped before its
//       length), or not an answer to this request (other function, byte count, echo, MBAP
//       transaction id or a malformed MBAP header)
//  -3   exception reply; also TCP with an empty server address (nothing sent)
//  -4   TCP: no reply byte within the polling window
//  -5   TCP: the server closed the connection while the reply was awaited
//  -6   not started: the host called the work off (LinkHost::calledOff); nothing was sent,
//       the light and the observer were not touched
//  -100 - QAbstractSocket::SocketError: TCP socket error while the reply was awaited
int Brix_Transmitir_Modbus(int port, unsigned char *request, int requestLength,
                           unsigned char *reply, int expectedLength, int reportErrors,
                           const char *telephone, int tcpPort, const char *address);

inline constexpr int link_called_off_result = -6;

// Result and reply length (RTU form, CRC included on RTU paths) of the last exchange.
extern int link_last_result;
extern int link_last_reply_length;
// The device's exception code when the last exchange ended in an exception reply (-3 with
// its code byte), else -1. Kept here because callers' reply buffers are their own.
extern int link_last_exception_code;

// A short English description of an engine result, for logs and tvk-cli.
const char *link_result_text(int code);

// When the last exchange failed on a TCP link because its reply came whole in the framing the
// link does not speak (a Modbus TCP reply to RTU frames, or an RTU frame with a correct CRC
// to Modbus TCP): the framing the device seems to speak. The -2 failure's message carries
// otherFramingText() on a line of its own.
enum class OtherFraming { None, ModbusTcp, Rtu };
OtherFraming lastOtherFraming();
const char *otherFramingText(OtherFraming f); // English; "" for None
