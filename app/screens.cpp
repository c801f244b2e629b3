// The screens the main window opens, and demo mode.
#include "app/shell.h"
#include "ui/runtime.h"
#include "ui/store.h"

#ifdef TVK_HAVE_MONITORING
#include "screens/monitoring/monitoring.h"
#endif
#ifdef TVK_HAVE_CONFIG
#include "screens/config/config.h"
#endif
#ifdef TVK_HAVE_RELAYS
#include "screens/relays/relays.h"
#endif
#ifdef TVK_HAVE_PASSWORDS
#include "screens/passwords/passwords.h"
#endif
#ifdef TVK_HAVE_SIM
#include "sim/sim.h"
#endif

#include <QDir>
#include <QFileInfo>
#include <memory>

bool tvk_demo = false;

#ifdef TVK_HAVE_SIM
namespace {
std::unique_ptr<sim::Simulator> g_demoDevice;
}
#endif

void tvk_register_screens()
{
#ifdef TVK_HAVE_MONITORING
    monitoring_register();
#endif
#ifdef TVK_HAVE_PASSWORDS
    passwords_register();
#endif
#ifdef TVK_HAVE_CONFIG
    config_register();
#endif
#ifdef TVK_HAVE_RELAYS
    relays_register();
#endif
}

// Demo mode: a simulated device on a free loopback port, the link settings pointing at it.
// Its configuration is kept beside the settings, so it survives between runs.
void tvk_after_start(int panel)
{
#ifdef TVK_HAVE_SIM
    if (!tvk_demo)
        return;
    sim::Options o;
    o.imagePath = QFileInfo(store::filePath()).dir().filePath("demo-device.txt");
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
#else
    (void)panel;
#endif
}
