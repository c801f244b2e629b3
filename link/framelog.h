#pragma once
// Frame log: every frame the engine sends and receives, in hex, under the logging category
// "tvk.link.frames" (debug level, off by default; QT_LOGGING_RULES="tvk.link.frames=true"
// turns it on). Frames are written as link/exchange_text.h shows them: password values
// never reach the log.
#include <QByteArray>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLinkFrames)

// Logs one frame when the category is on (direction "tx" or "rx"). request is the request
// in RTU form that the frame belongs to; pduOffset is where the address byte stands in
// frame (6 behind a Modbus TCP header, otherwise 0); isReply tells which side it is.
void link_log_frame(const char *direction, const char *path,
                          const unsigned char *request, const unsigned char *frame,
                          int length, int pduOffset, bool isReply);
