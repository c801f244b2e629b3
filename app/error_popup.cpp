/*
 * Shows a link failure in a popup that is built in code and sized to its message, and that goes
 * away when OK is pressed or when error_popup_seconds have passed. valida_error_COM, the OK
 * button's callback, sets a flag that the wait loop in link_error_popup checks between event
 * passes.
 */
#include "app/error_popup.h"

#include "link/timing.h"
#include "ui/runtime.h"

#include <QElapsedTimer>
#include <QThread>

namespace {
bool g_okPressed = false;
}

double error_popup_seconds() { return linktiming::errorPopupSeconds(); }

int valida_error_COM(int, const char *, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        g_okPressed = true;
    return 0;
}

void link_error_popup(const char *title, const char *message)
{
    const int panel = NewPanel(0, QString::fromUtf8(title), 0, 0, 95, 300);
    CenterPanel(panel);
    NewCtrl(panel, CTRL_COMMAND_BUTTON, "ERROR_OK", "OK", 55, 87);
    NewCtrl(panel, CTRL_TEXT_MSG, "ERROR_TEXTO", QString::fromUtf8(message), 18, 20);
    const int textWidth = std::max(90, GetCtrlAttribute(panel, "ERROR_TEXTO", ATTR_WIDTH).toInt());
    const int width = textWidth + 40;
    SetPanelAttribute(panel, ATTR_WIDTH, width);
    SetCtrlAttribute(panel, "ERROR_OK", ATTR_WIDTH, 75);
    SetCtrlAttribute(panel, "ERROR_OK", ATTR_HEIGHT, 25);
    // Centres the 75-wide button: a 240-wide panel gives left 82 (120 − 37.5, truncated).
    SetCtrlAttribute(panel, "ERROR_OK", ATTR_LEFT, int(width / 2 - 37.5));
    CenterPanel(panel);
    InstallCtrlCallback(panel, "ERROR_OK", valida_error_COM, nullptr);
    SetPanelCloseControl(panel, "ERROR_OK");
    SetMouseCursor(-1);
    // Cleared before the popup is installed, so an OK pressed on an earlier popup does not end
    // this one.
    g_okPressed = false;
    InstallPopup(panel);

    // Other callbacks, timer ticks included, run while the popup waits.
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = qint64(error_popup_seconds() * 1000.0);
    while (!g_okPressed && clock.elapsed() < limit) {
        ProcessSystemEvents();
        QThread::msleep(5);
    }
    RemovePopup(panel);
    DiscardPanel(panel);
}
