#pragma once
// Shared by the file services of this folder.
#include <QByteArray>
#include <algorithm>

namespace platform {

// Reads with readSome(to, room) -> bytes read, 0 at the end, -1 on failure, until the end or
// until maxBytes + 1 bytes are in *out. The size the file claims (claimed) only sets the first
// allocation: the limit is what is read. False when readSome failed.
template<typename ReadSome>
bool readBounded(qint64 claimed, qint64 maxBytes, QByteArray *out, ReadSome readSome)
{
    const qint64 want = maxBytes + 1;
    QByteArray data(qsizetype(std::min<qint64>(want, std::max<qint64>(claimed, 0) + 1)), Qt::Uninitialized);
    qint64 have = 0;
    for (;;) {
        if (have == data.size()) {
            if (have >= want)
                break;
            data.resize(qsizetype(std::min<qint64>(want, std::max<qint64>(2 * have, 4096))));
        }
        const qint64 n = readSome(data.data() + have, data.size() - have);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        have += n;
    }
    data.truncate(qsizetype(have));
    *out = std::move(data);
    return true;
}

} // namespace platform
