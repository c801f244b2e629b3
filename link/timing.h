#pragma once
// Time constants of the device link, in the settings store's [Link] group (ui/store.h).
// Every value is read when it is used, so a test (or a technician) can shorten them by
// writing the store; a missing or non-numeric value takes the default below, which is the
// device's documented value.
//
//   [Link] name          default  meaning
//   PortTimeout           8.0 s   serial: port time-out set before the first attempt (write)
//   ReplyTimeout          2.0 s   serial: time-out for reading a reply (head and rest)
//   RetryTimeout          1.0 s   serial: port time-out after a failed reply (next write)
//   Pause                 0.15 s  after every exchange, after a Modbus TCP send, and the
//                                 failure blink of the traffic light
//   TcpPollStep           0.01 s  TCP: one polling step while a reply is awaited
//   MbapPolls             1000    TCP, Modbus TCP framing: polling steps before -4 (~10 s)
//   RtuTcpPolls           1500    TCP, RTU frames: polling steps before -4 (~15 s)
//   TcpWriteTimeout       10.0 s  TCP: time allowed to hand the request to the network
//   ConnectTimeout        5.0 s   TCP: time allowed to connect (Brix_Abrir_Puerto)
//   DigitalInputPause     1.0 s   TVK_new_Brix_Leer_In_Digital: pause between its requests
//   FinderReplyTimeout    0.25 s  device finder (device/finder.h): while it probes, the serial
//                                 reply, port and retry time-outs and the TCP polling window
//                                 are this value and the pauses 0, so a silent address
//                                 costs about 3 x this on a serial port and 1 x on TCP
namespace linktiming {

double portTimeout();
double replyTimeout();
double retryTimeout();
double pause();
double tcpPollStep();
int mbapPolls();
int rtuTcpPolls();
double tcpWriteTimeout();
double connectTimeout();
double digitalInputPause();

double finderReplyTimeout();
// Between these two calls (the device finder's probes) the values above follow
// FinderReplyTimeout as described there; nested calls count.
void beginFinder();
void endFinder();

// Milliseconds of a number of seconds, rounded, never negative.
int ms(double seconds);
// Blocks the calling thread, letting the link host's idle hook run between short slices.
void delay(double seconds);

} // namespace linktiming
