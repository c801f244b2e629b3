/*
 * Routes register traffic through an optional process-wide recorder and read watcher; install and
 * watchReads swap a hook in and return the previous one for restoring. writeRegisters sends a
 * Modbus function 16 write and, when the recorder claims the block, reports it with the block's
 * prior bytes, known to the recorder or read silently just before.
 */
#include "device/write_seam.h"

#include "link/engine.h"
#include "link/frames.h"

#include <cstddef>
#include <vector>

namespace writeseam {

namespace {
Recorder *g_recorder = nullptr;
ReadWatcher g_readWatcher = nullptr;
}

ReadWatcher watchReads(ReadWatcher watcher)
{
    const ReadWatcher previous = g_readWatcher;
    g_readWatcher = watcher;
    return previous;
}

Recorder *install(Recorder *r)
{
    Recorder *previous = g_recorder;
    g_recorder = r;
    return previous;
}

Recorder *recorder() { return g_recorder; }

void notifyRead(const Target &link, int start, int count, const unsigned char *bytes)
{
    if (g_recorder)
        g_recorder->readSeen(link, start, count, bytes);
    if (g_readWatcher)
        g_readWatcher(link, start, count, bytes);
}

int writeRegisters(const Target &link, int start, int count, const unsigned char *bytes,
                   unsigned char *request, unsigned char *reply)
{
    Recorder *rec = g_recorder;
    const bool recorded = rec && rec->records(start, count);
    std::vector<unsigned char> before;
    bool haveBefore = false;
    // 125 registers is the Modbus limit for one read, so larger blocks get no before-bytes.
    if (recorded && rec->needsBefore(start, count) && count >= 1 && count <= 125) {
        before.resize(std::size_t(2 * count));
        const int readStart = rec->readStartOf(start, count);
        haveBefore = rec->heldBefore(link, readStart, count, before.data());
        if (!haveBefore && rec->canRecordNow()) {
            // The block's present bytes, read just before it is written: silent, and a
            // failure only means the record will not know them.
            unsigned char rq[304], rp[304];
            Brix_Comando_Lectura((unsigned char)link.slave, 3, readStart, (unsigned char)count, rq);
            if (Brix_Transmitir_Modbus(link.port, rq, 6, rp, 2 * count, 0, link.telephone,
                                       link.tcpPort, link.ip) == 1) {
                // The reply's data follows the slave address, function code and byte count, hence
                // the offset of 3.
                for (int i = 0; i < 2 * count; ++i)
                    before[std::size_t(i)] = rp[3 + i];
                haveBefore = true;
            }
        }
    }
    int length = 2 * count;
    Brix_Comando_16((unsigned char)link.slave, start, (unsigned char)count, bytes, request, &length);
    const int result = Brix_Transmitir_Modbus(link.port, request, length, reply, 8, 1,
                                              link.telephone, link.tcpPort, link.ip);
    if (recorded) {
        Write w;
        w.link = link;
        w.start = start;
        w.count = count;
        w.before = haveBefore ? before.data() : nullptr;
        w.written = bytes;
        w.result = result;
        // The exception code is taken from the link only for a result of -3; every other result
        // records -1.
        w.exceptionCode = result == -3 ? link_last_exception_code : -1;
        // The recorder is asked again: it may have been removed while the link waited.
        if (Recorder *now = g_recorder)
            now->written(w);
    }
    return result;
}

} // namespace writeseam
