#pragma once
// The one road of every configuration write (function 16) to the device, and the seam a
// change journal hangs on. The block writers, the raw range writer and the relay contact
// switch all send through writeRegisters(); the block readers and the raw range reader tell
// the seam what they read. While no recorder is installed the seam costs one null check and
// sends exactly what it was given; with one installed, the only added request is one
// function-3 read of the block just before the write, and only when the recorder holds no
// image of the block's present bytes (it says which registers it needs).
//
// Nothing here knows of screens or files: the recorder (journal/) is installed from above.

namespace writeseam {

// The link a request went over: the link globals of link/link.h as every accessor gets them.
struct Target {
    int port = 0;
    int slave = 0;
    const char *telephone = "";
    int tcpPort = 0;
    const char *ip = "";
};

// One write as it ended.
struct Write {
    Target link;
    int start = 0;                         // first register written
    int count = 0;                         // registers written
    const unsigned char *before = nullptr; // 2*count bytes the block held, null when unknown
    const unsigned char *written = nullptr; // the 2*count bytes sent
    int result = 0;                        // the engine's result (1 taken, -3 with an
    int exceptionCode = -1;                //   exception code: refused, else no valid reply)
};

class Recorder {
public:
    virtual ~Recorder() = default;
    // Whether a write of these registers is recorded at all.
    virtual bool records(int start, int count) const = 0;
    // Whether its record needs the bytes the block held before (a password write does not).
    virtual bool needsBefore(int start, int count) const = 0;
    // Where the present bytes of a written block are read from (a block may be written at
    // one address and read at another).
    virtual int readStartOf(int writeStart, int count) const
    {
        (void)count;
        return writeStart;
    }
    // Whether a record can be kept at all now (checked before the write, without writing):
    // when not, the read the record would have needed is not made.
    virtual bool canRecordNow() { return true; }
    // The block's present bytes when the recorder already holds them (what the screen read).
    virtual bool heldBefore(const Target &link, int readStart, int count, unsigned char *out) = 0;
    // A successful read (function 3) of count registers from start.
    virtual void readSeen(const Target &link, int start, int count, const unsigned char *bytes) = 0;
    virtual void written(const Write &w) = 0;
};

// The installed recorder (null: none). Returns the previous one.
Recorder *install(Recorder *r);
Recorder *recorder();

// Sends one function-16 request of count registers from start with the given bytes (report
// errors on), in the caller's request and reply buffers, and returns the engine's result.
// With a recorder that wants the block's present bytes, can keep a record now and does not
// hold them, reads them first (report errors off, buffers of its own).
int writeRegisters(const Target &link, int start, int count, const unsigned char *bytes,
                   unsigned char *request, unsigned char *reply);

// What readers call after a successful read: the recorder, then the read watcher hear of it.
void notifyRead(const Target &link, int start, int count, const unsigned char *bytes);

// Told of every successful read besides the recorder (the program learns the model and
// version of the devices it reaches from it). Null: none. Returns the previous one.
using ReadWatcher = void (*)(const Target &link, int start, int count, const unsigned char *bytes);
ReadWatcher watchReads(ReadWatcher watcher);

} // namespace writeseam
