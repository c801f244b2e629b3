// Frames, CRC and reply completeness against rows of hex.
#include "link/frames.h"
#include "tests/support/register_bytes.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {
using testsupport::hexBytes;
QByteArray bytes(const unsigned char *p, int n) { return QByteArray(reinterpret_cast<const char *>(p), n); }
unsigned char *u(QByteArray &b) { return reinterpret_cast<unsigned char *>(b.data()); }

struct CrcRow {
    const char *data;  // frame without CRC
    const char *crc;   // the two bytes Brix_CalculoCRC_2 stores (low, high)
};

const CrcRow kCrcRows[] = {
    {"", "ffff"},                                    // empty buffer leaves FF FF
    {"010300 06003c", "a5da"},                       // worked example: read 60 from 6
    {"0110032f0001020001", "530f"},                  // worked example: write 815
    {"110300 6b0003", "7687"},                       // the standard's example (slave 17)
    {"010300000001", "840a"},
    {"01830 2", "c0f1"},                             // exception 2 to function 3
};

TEST(Crc, Rows)
{
    for (const CrcRow &row : kCrcRows) {
        QByteArray b = hexBytes(row.data);
        const int n = b.size();
        b.append(2, '\0');
        Brix_CalculoCRC_2(u(b), n);
        EXPECT_EQ(b.mid(n).toHex(), QByteArray(row.crc)) << row.data;
        // Any intact frame, CRC included, checks to 00 00.
        QByteArray whole = b;
        whole.append(2, '\x55');
        Brix_CalculoCRC_2(u(whole), n + 2);
        EXPECT_EQ(whole.mid(n + 2).toHex(), QByteArray("0000")) << row.data;
        EXPECT_TRUE(rtu_crc_ok(u(b), n + 2));
        b[n] = char(b[n] ^ 1);
        EXPECT_FALSE(rtu_crc_ok(u(b), n + 2));
    }
}

TEST(Requests, ReadWorkedExample)
{
    unsigned char buf[304] = {};
    Brix_Comando_Lectura(1, 3, 6, 60, buf);
    Brix_CalculoCRC_2(buf, 6);
    EXPECT_EQ(bytes(buf, 8).toHex(), QByteArray("010300060 03ca5da").replace(" ", ""));
}

TEST(Requests, WriteWorkedExample)
{
    unsigned char buf[304] = {};
    const unsigned char data[] = {0x00, 0x01};
    int length = 2;
    Brix_Comando_16(1, 815, 1, data, buf, &length);
    EXPECT_EQ(length, 9);
    Brix_CalculoCRC_2(buf, length);
    EXPECT_EQ(bytes(buf, 11).toHex(), QByteArray("0110032f0001020001530f"));
}

TEST(Requests, Rows)
{
    struct Row {
        int slave, start, count;
        const char *expect;
    } rows[] = {
        {1, 0x20E4, 8, "010320e40008"},
        {247, 1000, 1, "f70303e80001"},
        {0, 0, 0, "000300000000"},
        {1, 0x1234, 255, "0103123400ff"},
    };
    for (const Row &r : rows) {
        unsigned char buf[8];
        Brix_Comando_Lectura((unsigned char)r.slave, 3, r.start, (unsigned char)r.count, buf);
        EXPECT_EQ(bytes(buf, 6).toHex(), QByteArray(r.expect));
    }
    unsigned char buf[304];
    const unsigned char data[] = {0x41, 0x20, 0x00, 0x00};
    int length = 4;
    Brix_Comando_16(2, 0x20E4, 2, data, buf, &length);
    EXPECT_EQ(length, 11);
    EXPECT_EQ(bytes(buf, length).toHex(), QByteArray("021020e400020441200000"));
}

TEST(Completeness, RtuRest)
{
    struct Row {
        const char *head;
        int rest;
    } rows[] = {
        {"010378", 122},  // function 3, 120 data bytes + CRC
        {"010300", 2},
        {"0103ff", 257},
        {"011003", 5},    // function 16 echo: start lo, count hi/lo, CRC
        {"010500", 5},
        {"010600", 5},
        {"018302", 2},    // exception: code already in, CRC follows
        {"019004", 2},
        {"0104 04", 6},   // any other function: byte count + 2
    };
    for (const Row &r : rows) {
        QByteArray b = hexBytes(r.head);
        EXPECT_EQ(rtu_remaining_length(u(b)), r.rest) << r.head;
        EXPECT_EQ(rtu_frame_length(u(b), 3), 3 + r.rest) << r.head;
        EXPECT_EQ(rtu_frame_length(u(b), 2), 0) << r.head;
    }
}

TEST(Completeness, MbapLength)
{
    struct Row {
        const char *bytes;
        int total;
    } rows[] = {
        {"", 0},
        {"0001000000", 0},                  // 5 bytes: header not complete
        {"000100000007", 13},               // length 7: address, function, count, 4 data
        {"000100000003", 9},                // exception reply: 6 + 3
        {"000100000006011003 2f0001", 12},  // write echo
        {"000100010003", -1},               // protocol id not 0
        {"000100000001", -1},               // length 1: no room for address and function
        {"000100000000", -1},
        {"0001000000fe", 260},              // the largest: a read of 125 registers
        {"0001000000ff", -1},               // 6 + 255 > 260
        {"000100000100", -1},
    };
    for (const Row &r : rows) {
        QByteArray b = hexBytes(r.bytes);
        b.append(8, '\0');
        EXPECT_EQ(mbap_frame_length(u(b), hexBytes(r.bytes).size()), r.total) << r.bytes;
    }
}

TEST(Completeness, ReplyMatchesRequest)
{
    struct Row {
        const char *request;
        const char *reply;
        bool match;
    } rows[] = {
        {"010300060002", "01030400000000", true},
        {"010300060002", "010302 0000", false},          // byte count 2, asked 4
        {"010300060002", "01030400 00", false},          // too short for its byte count
        {"010300060002", "01100006000 2", false},        // other function
        {"0110032f0001020001", "0110032f0001", true},
        {"0110032f0001020001", "0110032e0001", false},   // start not echoed
        {"0110032f0001020001", "0110032f0002", false},   // count not echoed
        {"0110032f0001020001", "0110032f", false},       // short
        {"010300060002", "01", false},
        {"010300060002", "02030400000000", false},       // another slave answered
    };
    for (const Row &r : rows) {
        QByteArray q = hexBytes(r.request), a = hexBytes(r.reply);
        EXPECT_EQ(reply_matches_request(u(q), u(a), a.size()), r.match) << r.request << " / " << r.reply;
    }
}

// Which framing a reply that failed its checks is in, for a device that speaks the other one.
TEST(Completeness, TheOtherFramingToldByItsBytes)
{
    struct Row {
        const char *request; // RTU form, no CRC
        const char *bytes;   // everything that arrived
        bool mbap, rtu;
    } rows[] = {
        {"010300060002", "000100000007 01030400010002", true, false},  // Modbus TCP read reply
        {"010300060002", "000700000003 018302", true, false},          // Modbus TCP exception
        {"010300060002", "00070000000301 8302 00", false, false},      // a byte more than its length
        {"010300060002", "000100000007 01030400010002"
                         "000200000003 018302", false, false},         // two frames: not one reply
        {"010300060002", "000100010007 01030400010002", false, false}, // protocol id 1
        {"010300060002", "000100000007 01100400010002", false, false}, // another function
        {"010300060002", "000100000001 01", false, false},              // length below 2
        {"010300060002", "01030400010002 2a32", false, true},           // RTU read reply, CRC good
        {"010300060002", "01830 2c0f1", false, true},                   // RTU exception
        {"010300060002", "01030400010002 2a33", false, false},          // CRC wrong
        {"010300060002", "02030400010002 1932", false, false},          // another slave's
        {"010300060002", "01030400010002 2a3200", false, false},        // a byte too many
        {"010300060002", "", false, false},
    };
    for (const Row &r : rows) {
        QByteArray q = hexBytes(r.request), a = hexBytes(r.bytes);
        EXPECT_EQ(looksLikeMbapReply(u(q), u(a), a.size()), r.mbap) << r.bytes;
        EXPECT_EQ(looksLikeRtuReply(u(q), u(a), a.size()), r.rtu) << r.bytes;
    }
}

} // namespace
