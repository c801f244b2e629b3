#pragma once
// A scripted device on loopback TCP, on a thread of its own (the engine and tvk-cli block
// while they wait, so the peer cannot share their event loop). It splits what it receives
// into requests (Modbus TCP by the MBAP length, RTU by the function's own length) and
// answers each with the pieces its script returns, each piece sent alone, 20 ms apart.
// For replies the simulated device would never give: the largest frames, late answers.
#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/raw_socket.h"

namespace linktest {

class ScriptedPeer {
public:
    // request: the whole request frame as received (MBAP header or CRC included).
    using Script = std::function<std::vector<QByteArray>(const QByteArray &request)>;

    ScriptedPeer(bool mbap, Script script) : m_mbap(mbap), m_script(std::move(script))
    {
        m_listen = platform::listenTcp("127.0.0.1", 0, &m_port, nullptr);
        if (m_listen == platform::kNoSocket)
            return;
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedPeer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        platform::closeSocket(m_listen);
    }
    quint16 port() const { return m_port; }
    int requests() const { return m_requests; }

    // Frame helpers for scripts.
    static int mbapId(const QByteArray &req) { return quint8(req[0]) << 8 | quint8(req[1]); }
    static QByteArray mbap(int id, const QByteArray &pdu) // pdu from the unit byte on
    {
        QByteArray f;
        f.append(char(id >> 8)).append(char(id & 0xFF)).append(2, '\0');
        f.append(char(pdu.size() >> 8)).append(char(pdu.size() & 0xFF));
        return f + pdu;
    }
    static QByteArray rtu(const QByteArray &frame) // appends the CRC
    {
        quint16 crc = 0xFFFF;
        for (char c : frame) {
            crc ^= quint8(c);
            for (int b = 0; b < 8; ++b)
                crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        }
        return frame + char(crc & 0xFF) + char(crc >> 8);
    }

private:
    // Length of the request at the start of buf, 0 while unknown.
    int requestLength(const QByteArray &buf) const
    {
        if (m_mbap)
            return buf.size() < 6 ? 0 : 6 + (quint8(buf[4]) << 8 | quint8(buf[5]));
        if (buf.size() < 7)
            return 0;
        return quint8(buf[1]) == 16 ? 9 + quint8(buf[6]) : 8;
    }

    void run()
    {
        testsupport::RawSocket client;
        QByteArray buf;
        while (!m_stop) {
            if (!client.connected()) {
                if (platform::waitSocket(m_listen, platform::Readable, 20)) {
                    client = testsupport::RawSocket(platform::acceptConnection(m_listen));
                    if (client.connected())
                        platform::setNoDelay(client.handle());
                }
                continue;
            }
            if (!client.readable(20))
                continue;
            char chunk[1024];
            const qint64 n = client.receive(chunk, sizeof chunk);
            if (n < 0 && !testsupport::RawSocket::reset())
                continue; // woken for nothing
            if (n <= 0) {
                client.close();
                buf.clear();
                continue;
            }
            buf.append(chunk, qsizetype(n));
            for (int len = requestLength(buf); len > 0 && buf.size() >= len;
                 len = requestLength(buf)) {
                const QByteArray request = buf.left(len);
                buf.remove(0, len);
                ++m_requests;
                bool first = true;
                for (const QByteArray &piece : m_script(request)) {
                    if (!first)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    first = false;
                    client.sendAll(piece);
                }
            }
        }
    }

    bool m_mbap;
    Script m_script;
    platform::SocketHandle m_listen = platform::kNoSocket;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

} // namespace linktest
