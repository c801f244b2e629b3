#pragma once
// A set of sockets (and, on POSIX systems, other descriptors such as a pseudo-terminal's)
// watched for readiness by one thread, with a wake-up any thread may ring. Linux keeps the
// set in the kernel (epoll), so a wait does not walk the idle members; Windows polls the set
// (WSAPoll) with a loopback socket as the bell.
#include "platform/socket.h"

#include <memory>

namespace platform {

class ReadinessSet {
public:
    // What a member is watched for, and what a wait found.
    enum : short { Read = 1, Write = 2, Urgent = 4, Broken = 8 /* hung up or failed */ };
    struct Event {
        SocketHandle handle;
        short ready;
    };

    ReadinessSet(); // a set the system cannot give ends the program with a message
    ~ReadinessSet();
    ReadinessSet(const ReadinessSet &) = delete;
    ReadinessSet &operator=(const ReadinessSet &) = delete;

    // Watches handle for events (Read, Write, Urgent) from now on; 0 drops it. A handle
    // closed and reopened under the same value is taken as new.
    void watch(SocketHandle handle, short events);
    // Waits up to ms milliseconds (-1: no limit, 0: just looks) for members to be ready, or
    // for the bell (members false: only the bell counts). Fills up to max events; the bell
    // is not one of them. Returns how many.
    int wait(Event *events, int max, int ms, bool members = true);
    // Rings the bell: a wait in progress, or the next one, returns. Any thread.
    void ring();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
