#pragma once
// Fixture of the potentiometer relay screen's tests: the device fixture (a frozen simulated
// device on loopback Modbus TCP with the link opened to it, the label table, popup and error
// recorders) with the relay registers unlocked as after the gate, the screen registered, and
// a window standing for the relay hub the screen is opened from.
#include "tests/support/device_fixture.h"

#include <QByteArray>
#include <QString>

namespace pottest {

using Request = testsupport::DeviceRequest;

class PotFixture : public testsupport::DeviceFixture {
protected:
    testsupport::DeviceSetup setup() const override;
    void registerArea() override;
    void SetUp() override;

    // Opens the screen from the hub window and runs its one tick; returns the panel.
    int openAndRead();


    static QString picture(int panel, const char *id);

    int hub = 0; // the window the screen is opened from
};

} // namespace pottest
