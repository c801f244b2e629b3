/*
 * Builds read and function-16 requests, adds and checks the Modbus CRC, and judges from a reply's
 * head how long the whole frame is and whether it answers its request. The builders leave the
 * frame without a CRC; Brix_CalculoCRC_2 then appends the CRC in the two bytes after it.
 */
#include "link/frames.h"

#include <cstring>

void Brix_Comando_Lectura(unsigned char slave, unsigned char function, int start,
                          unsigned char count, unsigned char *buffer)
{
    buffer[0] = slave;
    buffer[1] = function;
    buffer[2] = (unsigned char)((start >> 8) & 0xFF);
    buffer[3] = (unsigned char)(start & 0xFF);
    buffer[4] = 0; // counts above 255 cannot be expressed (never needed: at most 60)
    buffer[5] = count;
}

void Brix_Comando_16(unsigned char slave, int start, unsigned char count,
                     const unsigned char *data, unsigned char *buffer, int *length)
{
    buffer[0] = slave;
    buffer[1] = 16;
    buffer[2] = (unsigned char)((start >> 8) & 0xFF);
    buffer[3] = (unsigned char)(start & 0xFF);
    buffer[4] = 0;
    buffer[5] = count;
    buffer[6] = (unsigned char)(2 * count);
    // On entry *length is the data byte count. Example: 2 registers with 4 data bytes returns 11;
    // zero or less copies nothing and still adds 7.
    if (*length > 0)
        std::memcpy(buffer + 7, data, size_t(*length));
    *length += 7;
}

// The reflected CRC-16 with polynomial 0xA001, starting at 0xFFFF and with no final XOR.
static unsigned short crc16(const unsigned char *buffer, int length)
{
    unsigned short crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= buffer[i];
        for (int b = 0; b < 8; ++b) {
            const bool lsb = crc & 1;
            crc >>= 1;
            if (lsb)
                crc ^= 0xA001;
        }
    }
    return crc;
}

void Brix_CalculoCRC_2(unsigned char *buffer, int length)
{
    const unsigned short crc = crc16(buffer, length);
    buffer[length] = (unsigned char)(crc & 0xFF);
    buffer[length + 1] = (unsigned char)(crc >> 8);
}

bool rtu_crc_ok(const unsigned char *buffer, int length)
{
    // Run over a frame that has its CRC appended low byte first, this CRC leaves 0, so no
    // comparison of the stored bytes is needed.
    return length >= 2 && crc16(buffer, length) == 0;
}

int rtu_remaining_length(const unsigned char *head)
{
    const unsigned char function = head[1];
    if (function >= 0x80)
        return 2;
    if (function == 16 || function == 5 || function == 6)
        return 5;
    // Example: the head 01 03 04 gives 4 + 2 = 6 more bytes (4 data bytes, 2 CRC bytes), 9 in all.
    // An exception head 01 83 02 gives 2, 5 in all. A function-16 reply gives 5: start, count and
    // CRC.
    return head[2] + 2;
}

int rtu_frame_length(const unsigned char *reply, int have)
{
    return have < 3 ? 0 : 3 + rtu_remaining_length(reply);
}

int mbap_frame_length(const unsigned char *reply, int have, int maxFrame)
{
    if (have < 6)
        return 0;
    const int protocol = (reply[2] << 8) | reply[3];
    const int length = (reply[4] << 8) | reply[5];
    if (protocol != 0 || length < 2 || 6 + length > maxFrame)
        return -1;
    // Example: the header 00 01 00 00 00 06 gives 12, the 6 header bytes plus address, function
    // and 4 more.
    return 6 + length;
}

bool reply_matches_request(const unsigned char *request, const unsigned char *reply,
                             int replyLength)
{
    // An exception reply fails here, since its function byte has 0x80 set.
    if (replyLength < 2 || reply[0] != request[0] || reply[1] != request[1])
        return false;
    switch (request[1]) {
    case 3: {
        const int bytes = 2 * request[5];
        // A read of 2 registers needs byte count 4 and at least 7 bytes.
        return replyLength >= 3 + bytes && reply[2] == bytes;
    }
    case 16:
        // Compares start high/low and count high/low with the request.
        return replyLength >= 6 && std::memcmp(reply + 2, request + 2, 4) == 0;
    default:
        return true;
    }
}

bool looksLikeMbapReply(const unsigned char *request, const unsigned char *bytes, int length)
{
    // At least 8 bytes: the 6-byte header, then address and function; bytes[7] is the function.
    if (length < 8 || bytes[2] != 0 || bytes[3] != 0)
        return false;
    const int rest = (bytes[4] << 8) | bytes[5];
    return rest >= 2 && 6 + rest == length && (bytes[7] & 0x7F) == request[1];
}

bool looksLikeRtuReply(const unsigned char *request, const unsigned char *bytes, int length)
{
    // 5 bytes is the shortest RTU reply, an exception frame.
    return length >= 5 && rtu_frame_length(bytes, length) == length
           && rtu_crc_ok(bytes, length) && bytes[0] == request[0]
           && (bytes[1] & 0x7F) == request[1];
}
