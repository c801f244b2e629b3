#pragma once
// Fixture of the monitoring screens' tests: the device fixture (a frozen simulated device on
// loopback Modbus TCP, the link open, popups and link errors recorded, a window standing for
// the main window) with the shipped language file, the monitoring screens registered, and
// the registers and controls these screens need.
#include "tests/support/device_fixture.h"

#include <QByteArray>

namespace montest {

using Request = testsupport::DeviceRequest;

class MonFixture : public testsupport::DeviceFixture {
protected:
    void SetUp() override;
    void registerArea() override;
    testsupport::DeviceSetup setup() const override;

    // Register helpers.
    void setRelay(int relay, int mode, int function, int alarm = 0, int option = 0);

    // Controls.
    static double attr(int panel, const char *id, int attr);
    static int page(int panel, int index); // analog-output tab page of the status screen
};

} // namespace montest
