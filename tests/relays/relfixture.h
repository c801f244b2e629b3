#pragma once
// Fixture of the relay screens' tests: the device fixture (a frozen simulated device on
// loopback Modbus TCP with the link opened to it, a language file whose label N reads
// "<section>:N", popup and error recorders, a window standing for the main window) with the
// relay registers unlocked as after the gate, the relay screens registered, a recorder of the
// documents handed to the system's viewer, and helpers that set the relay registers.
#include "tests/support/device_fixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace reltest {

using Request = testsupport::DeviceRequest;

using testsupport::be16;
using testsupport::f32;

// One relay's registers as the tests set them (relay block values 0..8).
struct RelayRegs {
    int mode = 2;
    int v1 = 0, v2 = 0; // hundredths
    int function = 0;
    int state = 0, alarm = 0, option = 0;
    float v7 = 0, v8 = 0;
};

class RelFixture : public testsupport::DeviceFixture {
protected:
    testsupport::DeviceSetup setup() const override;
    void registerArea() override;
    void resetArea() override;
    void SetUp() override;

    // Screens, opened the way the program opens them.
    int openHub();              // through the gate's opener, from `origin`
    int openScreen();           // the hub, then its software-configuration button
    void readScreen(int panel); // the screen's one tick
    void readHub(int panel);    // the hub's one tick

    void setRelay(int relay, const RelayRegs &r);
    void setSlots(int relay, const std::vector<int> &selections, const std::vector<float> &values);

    static QString picture(int panel, const char *id);

    QStringList opened; // documents handed to the viewer
    bool viewerTakes = true;
};

} // namespace reltest
