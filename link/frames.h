#pragma once
// Modbus request frames, CRC-16 and reply completeness. Pure functions on byte
// buffers: no I/O, no globals. Callers own every buffer.
//
// RTU frame:        address, function, ..., CRC low, CRC high
// Modbus TCP frame: MBAP header (transaction id, protocol id 0, length), address,
//                   function, ... (no CRC). "length" counts the bytes after the header.

// Writes the 6-byte read request (address, function, start hi/lo, 0, count) into buffer.
void Brix_Comando_Lectura(unsigned char slave, unsigned char function, int start,
                          unsigned char count, unsigned char *buffer);

// Writes the 7-byte function-16 header and copies *length data bytes after it; on return
// *length is the request length without CRC (data bytes + 7).
void Brix_Comando_16(unsigned char slave, int start, unsigned char count,
                     const unsigned char *data, unsigned char *buffer, int *length);

// CRC-16/MODBUS over the first length bytes, computed bit by bit, stored in the two bytes
// after them (low byte first). Run over an intact frame with its CRC, it stores 00 00.
void Brix_CalculoCRC_2(unsigned char *buffer, int length);

// True when buffer[0..length) ends in a correct CRC (length counts the CRC bytes).
// Unlike Brix_CalculoCRC_2 it writes nothing.
bool rtu_crc_ok(const unsigned char *buffer, int length);

// RTU reply: bytes that follow its first three (address, function, third byte), judged
// from the function byte as the serial engine does: exception (0x80 or more) 2; functions
// 16, 5 and 6: 5; anything else (function 3): third byte (the byte count) + 2.
int rtu_remaining_length(const unsigned char *head);

// RTU reply: the whole frame's length (CRC included) once at least 3 bytes are known,
// 0 while fewer than 3 bytes have arrived.
int rtu_frame_length(const unsigned char *reply, int have);

// Modbus TCP reply: the whole frame's length (6 + the header's length field) once the
// 6-byte header is known, 0 while fewer than 6 bytes have arrived, -1 when the header is
// not a Modbus TCP header this link can take (protocol id not 0, length below 2 - no room
// for address and function - or a frame longer than maxFrame, by default the standard's
// largest: 260 bytes, a read of 125 registers).
int mbap_frame_length(const unsigned char *reply, int have, int maxFrame = 260);

// Whether a non-exception reply (RTU form: address, function, ...; CRC not considered)
// answers the request it follows: same slave address and function; function 3: byte count = 2 x the
// requested register count and the frame long enough for it; function 16: start and
// count echoed. Other functions: same function only.
bool reply_matches_request(const unsigned char *request, const unsigned char *reply,
                             int replyLength);

// The two TCP framings told apart by a reply's bytes, for a link whose device answers in the
// framing the link does not speak. request: the request in RTU form without CRC (address,
// function, ...); bytes: everything that arrived, length bytes.
// A whole Modbus TCP reply to this request's function: protocol id 0, the header's length
// field counting exactly the bytes after it, function (exception bit aside) echoed.
bool looksLikeMbapReply(const unsigned char *request, const unsigned char *bytes, int length);
// A whole RTU reply: its length (rtu_frame_length) is exactly what arrived, its CRC is
// correct, and the address and function (exception bit aside) are the request's.
bool looksLikeRtuReply(const unsigned char *request, const unsigned char *bytes, int length);
