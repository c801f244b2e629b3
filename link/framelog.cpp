/*
 * Writes one frame's masked hex to the frame log through exchangetext::frameHex.
 */
#include "link/framelog.h"

#include "link/exchange_text.h"

// The QtWarningMsg threshold keeps debug output off until logging rules enable this category.
Q_LOGGING_CATEGORY(lcLinkFrames, "tvk.link.frames", QtWarningMsg)

void link_log_frame(const char *direction, const char *path,
                          const unsigned char *request, const unsigned char *frame,
                          int length, int pduOffset, bool isReply)
{
    if (!lcLinkFrames().isDebugEnabled() || length <= 0)
        return;
    qCDebug(lcLinkFrames, "%s %s %s", path, direction,
            exchangetext::frameHex(request, frame, length, pduOffset, isReply).constData());
}
