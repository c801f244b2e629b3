#pragma once
// Time constants of the device link, in the settings store's [Link] group (platform/store.h).
// Every value is read when it is used, so a test (or a technician) can shorten them by
// writing the store; a missing or non-numeric value takes the default below, which is the
// device's documented value. A value outside its range is taken as the nearest end of the
// range (zero or a negative time-out would fail every exchange at once, inf or a huge pause
// would hang the program): kSettings holds the ranges.
//
//   [Link] name          default  range        meaning
//   PortTimeout           8.0 s   0.05..600    serial: port time-out set before the first
//                                              attempt (write)
//   ReplyTimeout          2.0 s   0.05..600    serial: time-out for reading a reply (head and rest)
//   RetryTimeout          1.0 s   0.05..600    serial: port time-out after a failed reply (next write)
//   Pause                 0.15 s  0..10        after every exchange, after a Modbus TCP send, and
//                                              the failure blink of the traffic light
//   TcpPollStep           0.01 s  0.001..1     TCP: one polling step while a reply is awaited
//   MbapPolls             1000    1..100000    TCP, Modbus TCP framing: polling steps before -4 (~10 s)
//   RtuTcpPolls           1500    1..100000    TCP, RTU frames: polling steps before -4 (~15 s)
//                                              (either window, steps x step, within 0.05..600 s)
//   TcpWriteTimeout       10.0 s  0.05..600    TCP: time allowed to hand the request to the network
//   ConnectTimeout        5.0 s   0.05..600    TCP: time allowed to connect (Brix_Abrir_Puerto)
//   DigitalInputPause     1.0 s   0..10        TVK_new_Brix_Leer_In_Digital: pause between its requests
//   FinderReplyTimeout    0.25 s  0.02..60     device finder (device/finder.h): while it probes, the
//                                              serial reply, port and retry time-outs and the TCP
//                                              polling window are this value and the pauses 0, so
//                                              a silent address costs about 3 x this on a serial
//                                              port and 1 x on TCP
//   ErrorPopupSeconds     2.0 s   0..60        how long the link's error popup stays (app/error_popup.h)
namespace linktiming {

struct Setting {
    const char *name;
    double def, min, max;
};
extern const Setting kSettings[]; // the table above
extern const int kSettingCount;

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
double errorPopupSeconds();

double finderReplyTimeout();
// Between these two calls (the device finder's probes) the values above follow
// FinderReplyTimeout as described there; nested calls count.
void beginFinder();
void endFinder();

// How many times the engine sends a request before it gives up: the path's own number
// (serial 3, TCP 1) unless a run asked for another (tvk-cli --retries N: N + 1 attempts).
int attempts(int pathAttempts);
// 0: the paths' own numbers again; otherwise the attempts of every path, 1..100.
void setAttempts(int attempts);

// Milliseconds of a number of seconds, rounded, never negative, at most INT_MAX.
int ms(double seconds);
// Blocks the calling thread, letting the link host's idle hook run between short slices.
void delay(double seconds);
// The same for a pause between two exchanges of one caller (not inside an exchange): it
// ends at once when the host calls the work off (LinkHost::calledOff).
void pauseBetweenExchanges(double seconds);

} // namespace linktiming
