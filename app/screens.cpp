// The screens the main window opens, and demo mode.
#include "app/shell.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include "screens/monitoring/monitoring.h"
#include "screens/config/config.h"
#include "screens/relays/relays.h"
#include "screens/passwords/passwords.h"
#include "sim/sim.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

bool tvk_demo = false;

namespace {
std::unique_ptr<sim::Simulator> g_demoDevice;
}

void tvk_register_screens()
{
    monitoring_register();
    passwords_register();
    config_register();
    relays_register();
}

// Demo mode: a simulated device on a free loopback port, the link settings pointing at it.
// Its configuration is kept beside the settings, so it survives between runs.
void tvk_after_start(int panel)
{
    if (!tvk_demo)
        return;
    sim::Options o;
    o.imagePath = QFileInfo(store::filePath()).dir().filePath("demo-device.txt");
    // It serves this program alone: a connection left idle on the main window stays open.
    o.idleTimeoutMs = 0;
    g_demoDevice = std::make_unique<sim::Simulator>(o);
    const quint16 port = g_demoDevice->listenTcp(sim::Framing::Mbap);
    if (!port) {
        MessagePopup("TCP Client", "The simulated device could not be started.");
        return;
    }
    SetCtrlVal(panel, "PRINCIPAL_PUERTO", 100);
    SetCtrlVal(panel, "PRINCIPAL_IP", "127.0.0.1");
    SetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO", int(port));
    SetCtrlVal(panel, "PRINCIPAL_IDENTIDAD", int(o.id));
}
