#pragma once
// Frame log: every frame the engine sends and receives, in hex, under the logging category
// "tvk.link.frames" (debug level, off by default; QT_LOGGING_RULES="tvk.link.frames=true"
// turns it on). Password values never reach the log: the data of a write that covers
// register 802 or 803, and the reply data of a read that covers them, are shown as "**".
#include <QByteArray>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLinkFrames)

// The hex text of one frame ("01 03 00 06 ..."). request is the request in RTU form
// (address, function, ...) that the frame belongs to; pduOffset is where the address byte
// stands in frame (6 behind a Modbus TCP header, otherwise 0); isReply tells which side
// the frame is.
QByteArray Brix_Texto_Trama(const unsigned char *request, const unsigned char *frame,
                            int length, int pduOffset, bool isReply);

// Logs one frame when the category is on (direction "tx" or "rx").
void Brix_Registrar_Trama(const char *direction, const char *path,
                          const unsigned char *request, const unsigned char *frame,
                          int length, int pduOffset, bool isReply);
