#include "link/framelog.h"

Q_LOGGING_CATEGORY(lcLinkFrames, "tvk.link.frames", QtWarningMsg)

namespace {
constexpr int kPasswordFirst = 802;
constexpr int kPasswordLast = 803;
}

QByteArray Brix_Texto_Trama(const unsigned char *request, const unsigned char *frame,
                            int length, int pduOffset, bool isReply)
{
    // Which bytes of frame hold password register values: [maskFrom + 2(r - start), +2).
    int start = -1, count = 0, dataAt = -1;
    const int function = request[1];
    if (function == 16 && !isReply) {
        start = (request[2] << 8) | request[3];
        count = request[5];
        dataAt = pduOffset + 7;
    } else if (function == 3 && isReply && length > pduOffset + 1 && frame[pduOffset + 1] == 3) {
        start = (request[2] << 8) | request[3];
        count = request[5];
        dataAt = pduOffset + 3;
    }
    QByteArray text;
    text.reserve(length * 3);
    for (int i = 0; i < length; ++i) {
        bool masked = false;
        if (dataAt >= 0 && i >= dataAt) {
            const int reg = start + (i - dataAt) / 2;
            masked = (i - dataAt) / 2 < count && reg >= kPasswordFirst && reg <= kPasswordLast;
        }
        if (i)
            text += ' ';
        text += masked ? QByteArray("**") : QByteArray::number(frame[i], 16).rightJustified(2, '0');
    }
    return text;
}

void Brix_Registrar_Trama(const char *direction, const char *path,
                          const unsigned char *request, const unsigned char *frame,
                          int length, int pduOffset, bool isReply)
{
    if (!lcLinkFrames().isDebugEnabled() || length <= 0)
        return;
    qCDebug(lcLinkFrames, "%s %s %s", path, direction,
            Brix_Texto_Trama(request, frame, length, pduOffset, isReply).constData());
}
